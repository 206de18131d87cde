#pragma once
// The JSON of the day the tracker stores at every flush, made again from what the last flush
// encoded: a day holds thousands of records and is written at every switch, but only the few
// records closed or changed since need encoding. The bytes are exactly what codec::encode writes
// for the same values.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/model.h"

namespace tamsindor::codec {

// A day's record list: the closed records, which only grow at their end until restart(), and
// the running session after them.
class RecordListEncoder {
 public:
  // What a list was made of: lists with equal stamps have equal bytes.
  struct Stamp {
    uint64_t closedGeneration = 0;
    size_t closedCount = 0;
    QByteArray running;
    bool operator==(const Stamp&) const = default;
  };

  // codec::encode of `closed` followed by `running` (when present). The closed records encoded
  // last time are kept; only those since are encoded. Empty when a record cannot be written.
  // The bytes are shared with the encoder, not copied, until the next call.
  QByteArray encode(const std::vector<AppUsageRecord>& closed, const std::optional<AppUsageRecord>& running);
  // The closed records changed other than by growing: the next encode() starts over.
  void restart();
  // The stamp of the list encode() made last.
  Stamp stamp() const { return {generation_, encodedCount_, runningEncoded_}; }

 private:
  // Its first closedSize_ bytes are the opening bracket and the first encodedCount_ closed
  // records, joined by commas; the running session and the closing bracket follow. The
  // generation rises whenever the encoding starts over.
  QByteArray encoded_;
  qsizetype closedSize_ = 0;
  size_t encodedCount_ = 0;
  uint64_t generation_ = 0;
  // The running session's JSON in that list.
  QByteArray runningEncoded_;
};

// A day's summary, reusing the encoded form of the records it shares with the summary encoded
// last time, found by slot or else by id (most of a day's merged sessions stay as they were).
class SummaryEncoder {
 public:
  // codec::encode(summary); empty when it cannot be written. The summary's records are lent out
  // while the rest is encoded, and put back.
  QByteArray encode(DailySummary& summary);

 private:
  std::vector<AppUsageRecord> records_;
  std::vector<QByteArray> recordsJson_;
};

}  // namespace tamsindor::codec
