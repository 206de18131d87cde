#include "core/codec_day.h"

#include <QHash>
#include <QUuid>
#include <cstring>
#include <utility>

#include "core/codec.h"

namespace tamsindor::codec {

namespace {

// Equal down to the bits of every number, so that equal records encode to equal text.
bool sameRecord(const AppUsageRecord& a, const AppUsageRecord& b) {
  const auto sameBits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return a.id == b.id && a.category == b.category && sameBits(a.startTime.secondsSinceReference, b.startTime.secondsSinceReference) &&
         sameBits(a.endTime.secondsSinceReference, b.endTime.secondsSinceReference) &&
         sameBits(a.sessionDuration, b.sessionDuration) && a.bundleIdentifier == b.bundleIdentifier &&
         a.appName == b.appName;
}

}  // namespace

void RecordListEncoder::restart() {
  encoded_.clear();
  closedSize_ = 0;
  encodedCount_ = 0;
  ++generation_;
}

QByteArray RecordListEncoder::encode(const std::vector<AppUsageRecord>& closed,
                                     const std::optional<AppUsageRecord>& running) {
  if (encodedCount_ > closed.size()) {
    restart();
  }
  // The last list's tail (the running session and the bracket) comes off; the list returned
  // last time is gone by now, so this cuts it in place rather than copying the day.
  if (closedSize_ == 0) {
    encoded_ = QByteArray(1, '[');
    closedSize_ = 1;
  }
  encoded_.truncate(closedSize_);
  for (; encodedCount_ < closed.size(); ++encodedCount_) {
    const QByteArray record = codec::encode(closed[encodedCount_]);
    if (record.isEmpty()) return {};
    if (encodedCount_ > 0) encoded_.append(',');
    encoded_.append(record);
    closedSize_ = encoded_.size();
  }
  QByteArray last;
  if (running) {
    last = codec::encode(*running);
    if (last.isEmpty()) return {};
  }
  runningEncoded_ = last;
  if (!last.isEmpty()) {
    if (encodedCount_ > 0) encoded_.append(',');
    encoded_.append(last);
  }
  encoded_.append(']');
  // Shared with the caller, not copied: a day's list is written at every switch.
  return encoded_;
}

QByteArray SummaryEncoder::encode(DailySummary& summary) {
  // The summary's JSON starts with its record list: the rest is encoded with no records (lent
  // out meanwhile rather than copied) and the list put in front of it.
  static const QByteArray head = QByteArrayLiteral("{\"appUsageRecords\":[");
  QByteArray rest;
  {
    std::vector<AppUsageRecord> lent = std::exchange(summary.appUsageRecords, {});
    rest = codec::encode(summary);
    summary.appUsageRecords = std::move(lent);
  }
  if (!rest.startsWith(head + ']')) return codec::encode(summary);

  const std::vector<AppUsageRecord>& records = summary.appUsageRecords;
  std::vector<QByteArray> json(records.size());
  // Where each record of the last summary stood, by id: built at the first record that moved
  // (a session recorded before others already kept, or one merged away, shifts the rest).
  std::optional<QHash<QUuid, size_t>> previousAt;
  const auto previous = [&](size_t i) -> const QByteArray* {
    if (i < records_.size() && sameRecord(records[i], records_[i])) return &recordsJson_[i];
    if (!previousAt) {
      previousAt.emplace();
      previousAt->reserve(static_cast<qsizetype>(records_.size()));
      for (size_t j = 0; j < records_.size(); ++j) previousAt->insert(records_[j].id, j);
    }
    const auto found = previousAt->constFind(records[i].id);
    if (found == previousAt->constEnd() || !sameRecord(records[i], records_[*found])) return nullptr;
    return &recordsJson_[*found];
  };
  qsizetype size = rest.size();
  for (size_t i = 0; i < records.size(); ++i) {
    if (const QByteArray* kept = previous(i)) {
      json[i] = *kept;
    } else {
      json[i] = codec::encode(records[i]);
      if (json[i].isEmpty()) return {};
      // Kept until the record changes: without the writer's spare room (a day holds thousands).
      json[i].squeeze();
    }
    size += json[i].size() + 1;
  }
  QByteArray data;
  data.reserve(size);
  data.append(head);
  for (size_t i = 0; i < json.size(); ++i) {
    if (i > 0) data.append(',');
    data.append(json[i]);
  }
  data.append(QByteArrayView(rest).sliced(head.size()));
  records_ = records;
  recordsJson_ = std::move(json);
  return data;
}

}  // namespace tamsindor::codec
