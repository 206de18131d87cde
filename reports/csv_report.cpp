#include "reports/csv_report.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

#include "core/analytics.h"
#include "core/format.h"
#include "core/local_clock.h"
#include "core/records.h"
#include "core/work_pools.h"
#include "reports/report_range.h"

namespace tamsindor::reports {

namespace {

constexpr double kDeepWorkSeconds = 1200.0;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool isHexDigit(QChar c) {
  return isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Reads a run of digits from `i`; how many there were.
template <typename IsDigit>
qsizetype digits(QStringView text, qsizetype& i, IsDigit isDigitOf) {
  const qsizetype start = i;
  while (i < text.size() && isDigitOf(text[i])) ++i;
  return i - start;
}

// Digits with an optional point, at least one digit in all.
template <typename IsDigit>
bool mantissa(QStringView text, qsizetype& i, IsDigit isDigitOf) {
  const qsizetype before = digits(text, i, isDigitOf);
  qsizetype after = 0;
  if (i < text.size() && text[i] == QLatin1Char('.')) {
    ++i;
    after = digits(text, i, isDigitOf);
  }
  return before + after > 0;
}

// An exponent letter, an optional sign and at least one decimal digit, when the letter is there.
bool exponent(QStringView text, qsizetype& i, QChar lower, QChar upper) {
  if (i >= text.size() || (text[i] != lower && text[i] != upper)) return true;
  ++i;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  return digits(text, i, isDigit) > 0;
}

// The number of rows' minutes: seconds / 60, halves away from zero.
int64_t minutes(double seconds) { return roundHalfAway(seconds / 60.0); }

// Where the document goes: UTF-16 text for buildCSV, UTF-8 bytes for the file. The document
// is written once, through a template over the two, so that the file holds exactly the bytes of
// the text: each piece of text is encoded as a whole, and no field ends or starts inside a
// surrogate pair, so encoding piece by piece gives what encoding the whole text would.
class TextSink {
 public:
  explicit TextSink(QString& out) : out_(out) {}
  void ascii(char c) { out_.append(QLatin1Char(c)); }
  void ascii(const char* text, qsizetype size) { out_.append(QLatin1String(text, size)); }
  void text(QStringView text) { out_.append(text); }
  bool endRow() { return true; }

 private:
  QString& out_;
};

// Collects a few hundred kilobytes of the document, then writes them to the device in one call:
// a year of sessions is about a hundred megabytes, which never has to be held whole.
class Utf8Sink {
 public:
  explicit Utf8Sink(QIODevice& device) : device_(device) { buffer_.reserve(kChunk + 64 * 1024); }
  void ascii(char c) { buffer_.push_back(c); }
  void ascii(const char* text, qsizetype size) { buffer_.append(text, static_cast<size_t>(size)); }
  void text(QStringView text) {
    // Names and identifiers are nearly always ASCII: copied a character at a time; the rest of
    // a field from its first other character on goes through the encoder.
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && data[i] < 0x80) ++i;
    const size_t at = buffer_.size();
    buffer_.resize(at + static_cast<size_t>(i));
    for (qsizetype k = 0; k < i; ++k) buffer_[at + static_cast<size_t>(k)] = static_cast<char>(data[k]);
    if (i < size) {
      const QByteArray rest = text.mid(i).toUtf8();
      buffer_.append(rest.constData(), static_cast<size_t>(rest.size()));
    }
  }
  // Writes what was collected once there is enough of it; false when the device failed.
  bool endRow() { return buffer_.size() < kChunk || flush(); }
  bool flush() {
    if (buffer_.empty()) return true;
    const bool written = device_.write(buffer_.data(), static_cast<qint64>(buffer_.size())) ==
                         static_cast<qint64>(buffer_.size());
    buffer_.clear();
    return written;
  }

 private:
  static constexpr size_t kChunk = 512 * 1024;
  QIODevice& device_;
  std::string buffer_;
};

template <typename Sink>
void appendNumber(Sink& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.ascii(digits, end - digits);
}

// "yyyy-MM-dd HH:mm:ss" as isoTimestampFormatter writes it, without a string per instant.
template <typename Sink>
void appendTimestamp(Sink& out, calendar::LocalReader& reader, Date date) {
  const calendar::LocalReader::Reading r = reader.read(date);
  const int year = r.date.year();
  // Years the fixed-width form cannot hold are left to the shared formatter.
  if (year < 1 || year > 9999) {
    out.text(isoTimestampFormatter().string(date));
    return;
  }
  char text[19];
  const auto put = [&text](int at, int value, int width) {
    for (int i = at + width - 1; i >= at; --i) {
      text[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  };
  put(0, year, 4);
  text[4] = '-';
  put(5, r.date.month(), 2);
  text[7] = '-';
  put(8, r.date.day(), 2);
  text[10] = ' ';
  put(11, r.hour, 2);
  text[13] = ':';
  put(14, r.minute, 2);
  text[16] = ':';
  put(17, r.second, 2);
  out.ascii(text, 19);
}

// Appends the escaped field.
template <typename Sink>
void appendField(Sink& out, QStringView field) {
  if (field.isEmpty()) return;
  const QChar first = field.front();
  const bool formula = first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('@') ||
                       first == QLatin1Char('\t') || first == QLatin1Char('\r') ||
                       (first == QLatin1Char('-') && !isFloatingPointText(field));
  bool quote = false;
  for (const QChar c : field) {
    if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      quote = true;
      break;
    }
  }
  if (quote) out.ascii('"');
  if (formula) out.ascii('\'');
  if (!quote) {
    out.text(field);
    return;
  }
  // Every inner double quote doubled.
  qsizetype from = 0;
  for (qsizetype quoteAt = field.indexOf(QLatin1Char('"')); quoteAt >= 0;
       quoteAt = field.indexOf(QLatin1Char('"'), quoteAt + 1)) {
    out.text(field.sliced(from, quoteAt + 1 - from));
    out.ascii('"');
    from = quoteAt + 1;
  }
  out.text(field.sliced(from));
  out.ascii('"');
}

// A field that is a number or a fixed word: never quoted, never a formula.
struct Plain {
  const char* text;
  qsizetype size;
};
template <size_t N>
constexpr Plain plain(const char (&text)[N]) {
  return {text, static_cast<qsizetype>(N - 1)};
}

template <typename Sink>
void appendLine(Sink& out, Plain line) {
  out.ascii(line.text, line.size);
  out.ascii("\r\n", 2);
}

template <typename Sink>
void appendLineEnd(Sink& out) {
  out.ascii("\r\n", 2);
}

// A row of fixed words (the headers): written as they stand.
template <typename Sink>
void appendHeader(Sink& out, std::initializer_list<const char*> fields) {
  bool firstField = true;
  for (const char* field : fields) {
    if (!firstField) out.ascii(',');
    firstField = false;
    out.ascii(field, static_cast<qsizetype>(std::strlen(field)));
  }
  appendLineEnd(out);
}

// "Name,value": a summary row of a fixed name and a number or a text.
template <typename Sink>
void appendSummaryRow(Sink& out, Plain name, int64_t value) {
  out.ascii(name.text, name.size);
  out.ascii(',');
  appendNumber(out, value);
  appendLineEnd(out);
}
template <typename Sink>
void appendSummaryRow(Sink& out, Plain name, QStringView value) {
  out.ascii(name.text, name.size);
  out.ascii(',');
  appendField(out, value);
  appendLineEnd(out);
}

// The records of a day in time order, as pointers: a day's records are not copied to be sorted,
// and records already in time order (as a day's nearly always are) are not sorted at all.
std::vector<const AppUsageRecord*> inTimeOrder(const std::vector<AppUsageRecord>& records) {
  std::vector<const AppUsageRecord*> ordered;
  ordered.reserve(records.size());
  for (const AppUsageRecord& record : records) ordered.push_back(&record);
  if (!isSortedByStartTime(records)) {
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const AppUsageRecord* a, const AppUsageRecord* b) { return StartTimeOrder{}(*a, *b); });
  }
  return ordered;
}

// The whole document; false as soon as the sink could not take a piece of it.
template <typename Sink>
bool writeDocument(Sink& out, const DayList& days, const std::vector<FocusScoreHistory>& history,
                   Date now, const std::function<void(size_t)>& dayDone) {
  // The range's summary.
  double scoreSum = 0.0;
  int64_t withData = 0;
  double productive = 0.0;
  int64_t switches = 0;
  double screenTime = 0.0;
  double distracting = 0.0;
  double bestStreak = 0.0;
  for (const DailySummary& day : days) {
    screenTime += day.totalScreenTime;
    distracting += day.distractingTime;
    bestStreak = std::max(bestStreak, day.longestFocusStreak);
    if (!day.hasData()) continue;
    ++withData;
    scoreSum += static_cast<double>(day.focusScore);
    productive += day.productiveTime;
    switches = saturatingAdd(switches, day.contextSwitches);
  }
  // Each day's date is written once per row of it: formatted once per day.
  std::vector<QString> dayTexts;
  dayTexts.reserve(days.size());
  for (const DailySummary& day : days) dayTexts.push_back(isoDayFormatter().string(day.date));
  const int64_t average = withData > 0 ? roundHalfAway(scoreSum / static_cast<double>(withData)) : 0;

  appendLine(out, plain("RANGE SUMMARY"));
  appendSummaryRow(out, plain("Generated"), isoTimestampFormatter().string(now));
  appendSummaryRow(out, plain("Range Start"), days.empty() ? QStringView() : QStringView(dayTexts.front()));
  appendSummaryRow(out, plain("Range End"), days.empty() ? QStringView() : QStringView(dayTexts.back()));
  appendSummaryRow(out, plain("Days With Data"), withData);
  appendSummaryRow(out, plain("Average Focus Score"), average);
  appendSummaryRow(out, plain("Total Productive Time (min)"), minutes(productive));
  appendSummaryRow(out, plain("Total Context Switches"), switches);
  appendSummaryRow(out, plain("Total Screen Time (min)"), minutes(screenTime));
  appendSummaryRow(out, plain("Total Distracting Time (min)"), minutes(distracting));
  appendSummaryRow(out, plain("Best Focus Streak (min)"), minutes(bestStreak));
  appendLineEnd(out);

  // One row per day with data; the score parts are worked out afresh beside the stored score.
  appendLine(out, plain("DAILY BREAKDOWN"));
  appendHeader(out, {"Date", "Focus Score", "Total Screen Time (min)", "Productive (min)", "Distracting (min)",
                     "Neutral (min)", "Context Switches", "Longest Streak (min)", "Deep Work Score",
                     "Context Switch Score", "Distraction Score", "Streak Score"});
  RangeScoreParts partsOf(history);
  for (size_t i = 0; i < days.size(); ++i) {
    const DailySummary& day = days[i];
    if (!day.hasData()) continue;
    const FocusScoreBreakdown parts = partsOf(day);
    appendField(out, dayTexts[i]);
    for (const int64_t value :
         {day.focusScore, minutes(day.totalScreenTime), minutes(day.productiveTime), minutes(day.distractingTime),
          minutes(day.neutralTime), day.contextSwitches, minutes(day.longestFocusStreak), parts.deepWorkScore,
          parts.contextSwitchScore, parts.distractionScore, parts.streakScore}) {
      out.ascii(',');
      appendNumber(out, value);
    }
    appendLineEnd(out);
    if (!out.endRow()) return false;
  }
  appendLineEnd(out);

  // Every session of every loaded day, each day's in time order.
  appendLine(out, plain("APP SESSIONS"));
  appendHeader(out, {"Date", "App", "Bundle ID", "Category", "Session Start", "Session End", "Duration (min)",
                     "Duration (sec)", "Is Deep Work"});
  calendar::LocalReader reader;
  for (size_t i = 0; i < days.size(); ++i) {
    for (const AppUsageRecord* record : inTimeOrder(days[i].appUsageRecords)) {
      appendField(out, dayTexts[i]);
      out.ascii(',');
      appendField(out, record->appName);
      out.ascii(',');
      appendField(out, record->bundleIdentifier);
      out.ascii(',');
      appendField(out, rawValue(record->category));
      out.ascii(',');
      appendTimestamp(out, reader, record->startTime);
      out.ascii(',');
      appendTimestamp(out, reader, record->endTime);
      out.ascii(',');
      appendNumber(out, minutes(record->sessionDuration));
      out.ascii(',');
      appendNumber(out, roundHalfAway(record->sessionDuration));
      if (isDeepWorkSession(*record)) {
        out.ascii(",Yes\r\n", 6);
      } else {
        out.ascii(",No\r\n", 5);
      }
      if (!out.endRow()) return false;
    }
    if (dayDone) dayDone(i + 1);
  }
  appendLineEnd(out);

  // One row per application over the whole range, most used first.
  appendLine(out, plain("APP TOTALS (RANGE)"));
  appendHeader(out, {"App", "Bundle ID", "Category", "Total Time (min)", "Total Time (sec)", "Sessions",
                     "Avg Session (min)", "Deep Work Sessions"});
  for (const AppTotal& total : rangeAppTotals(days)) {
    const double averageSession = total.sessions > 0 ? total.totalSeconds / static_cast<double>(total.sessions) : 0.0;
    appendField(out, total.appName);
    out.ascii(',');
    appendField(out, total.bundleIdentifier);
    out.ascii(',');
    appendField(out, rawValue(total.category));
    for (const int64_t value : {minutes(total.totalSeconds), roundHalfAway(total.totalSeconds), total.sessions,
                                minutes(averageSession), total.deepWorkSessions}) {
      out.ascii(',');
      appendNumber(out, value);
    }
    appendLineEnd(out);
    if (!out.endRow()) return false;
  }
  return true;
}

}  // namespace

bool isFloatingPointText(QStringView text) {
  qsizetype i = 0;
  if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  const QStringView rest = text.mid(i);
  for (const char* word : {"inf", "infinity", "nan"}) {
    if (rest.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
  }
  if (rest.size() >= 2 && rest[0] == QLatin1Char('0') && (rest[1] == QLatin1Char('x') || rest[1] == QLatin1Char('X'))) {
    i += 2;
    if (!mantissa(text, i, isHexDigit)) return false;
    if (!exponent(text, i, QLatin1Char('p'), QLatin1Char('P'))) return false;
    return i == text.size();
  }
  if (!mantissa(text, i, isDigit)) return false;
  if (!exponent(text, i, QLatin1Char('e'), QLatin1Char('E'))) return false;
  return i == text.size();
}

QString csvEscape(const QString& field) {
  QString out;
  TextSink sink(out);
  appendField(sink, field);
  return out;
}

QString csvRow(const QStringList& fields) {
  QString out;
  TextSink sink(out);
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) sink.ascii(',');
    appendField(sink, fields[i]);
  }
  return out;
}

FocusScoreBreakdown RangeScoreParts::operator()(const DailySummary& day) {
  // The history holds the days with data in range order, so the day asked for is the next entry
  // whenever the history has it at all.
  if (next_ < history_.size() && history_[next_].date == day.date && history_[next_].score == day.focusScore) {
    return history_[next_++].breakdown;
  }
  return scorePartsOf(day);
}

bool isDeepWorkSession(const AppUsageRecord& record) {
  return record.category == AppCategory::productive && record.sessionDuration >= kDeepWorkSeconds;
}

std::optional<AppTotal> appTotalsRow(const QString& bundleIdentifier, const std::vector<AppUsageRecord>& records) {
  if (records.empty()) return std::nullopt;
  AppTotal total;
  total.appName = records.front().appName;
  total.bundleIdentifier = bundleIdentifier;
  total.category = records.front().category;
  for (const AppUsageRecord& record : records) {
    total.totalSeconds += record.sessionDuration;
    ++total.sessions;
    if (isDeepWorkSession(record)) ++total.deepWorkSessions;
  }
  return total;
}

std::vector<AppTotal> rangeAppTotals(const DayList& days) {
  // Grouped by bundle identifier in order of first appearance, each group in stored order.
  std::vector<AppTotal> totals;
  QHash<QString, size_t> indexByBundle;
  for (const DailySummary& day : days) {
    for (const AppUsageRecord& record : day.appUsageRecords) {
      const auto found = indexByBundle.constFind(record.bundleIdentifier);
      if (found == indexByBundle.constEnd()) {
        indexByBundle.insert(record.bundleIdentifier, totals.size());
        totals.push_back(*appTotalsRow(record.bundleIdentifier, {record}));
        continue;
      }
      AppTotal& total = totals[*found];
      total.totalSeconds += record.sessionDuration;
      ++total.sessions;
      if (isDeepWorkSession(record)) ++total.deepWorkSessions;
    }
  }
  // A total that is not a number sorts last, which keeps the ordering well defined.
  const auto key = [](const AppTotal& total) {
    return std::isnan(total.totalSeconds) ? -std::numeric_limits<double>::infinity() : total.totalSeconds;
  };
  std::stable_sort(totals.begin(), totals.end(), [&key](const AppTotal& a, const AppTotal& b) { return key(a) > key(b); });
  return totals;
}

QString buildCSV(const DayList& days, Date now) {
  size_t recordCount = 0;
  for (const DailySummary& day : days) recordCount += day.appUsageRecords.size();
  QString out;
  out.reserve(static_cast<qsizetype>(2048 + recordCount * 160));
  TextSink sink(out);
  writeDocument(sink, days, {}, now, {});
  return out;
}

namespace {

// Writes the byte-order mark and whatever `write` puts into the file, atomically.
std::optional<QString> saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  static const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);
  if (file.write(kByteOrderMark) != kByteOrderMark.size() || !write(file)) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  // Flushed before the commit, which can let a short write on a full disk pass unnoticed.
  if (!file.flush()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace

std::optional<QString> writeCSV(const QString& path, const QString& document) {
  return saveAtomically(path, [&document](QIODevice& file) {
    const QByteArray text = document.toUtf8();
    return file.write(text) == text.size();
  });
}

std::optional<QString> writeCSVReport(const QString& path, const DayList& days,
                                      const std::vector<FocusScoreHistory>& scoreHistory, Date now,
                                      const std::function<void(size_t)>& dayDone) {
  return saveAtomically(path, [&](QIODevice& file) {
    Utf8Sink sink(file);
    return writeDocument(sink, days, scoreHistory, now, dayDone) && sink.flush();
  });
}

namespace {

QMutex& hookMutex() {
  static QMutex mutex;
  return mutex;
}
std::function<void()>& startHook() {
  static std::function<void()> hook;
  return hook;
}

void runStartHook() {
  std::function<void()> hook;
  {
    const QMutexLocker lock(&hookMutex());
    hook = startHook();
  }
  if (hook) hook();
}

}  // namespace

void setCsvExportStartHookForTesting(std::function<void()> hook) {
  const QMutexLocker lock(&hookMutex());
  startHook() = std::move(hook);
}

QFuture<CsvExportResult> exportCSV(DayList days, std::vector<FocusScoreHistory> scoreHistory,
                                   Date now, const QString& fileName) {
  return QtConcurrent::run(
      &work::loadPool(),
      [](QPromise<CsvExportResult>& promise, const DayList& days,
         const std::vector<FocusScoreHistory>& scoreHistory, Date now, const QString& fileName) {
        runStartHook();
        CsvExportResult result;
        // An unusable temporary folder reads as an empty path: never fall back to the root folder.
        const QString temporary = QDir::tempPath();
        auto directory = temporary.isEmpty()
                             ? nullptr
                             : std::make_shared<QTemporaryDir>(temporary + QStringLiteral("/tamsindor-csv-XXXXXX"));
        if (directory == nullptr || !directory->isValid()) {
          result.error = QStringLiteral("Could not make a temporary folder for the export") +
                         (directory != nullptr ? QStringLiteral(": ") + directory->errorString() : QStringLiteral("."));
          promise.addResult(std::move(result));
          return;
        }
        promise.setProgressRange(0, static_cast<int>(std::min<size_t>(days.size(), INT_MAX)));
        const QString path = directory->filePath(fileName);
        result.error = writeCSVReport(path, days, scoreHistory, now, [&promise](size_t done) {
          promise.setProgressValue(static_cast<int>(std::min<size_t>(done, INT_MAX)));
        });
        if (result.error) {
          // Nothing half written outlives a failed export: the folder goes with everything in it.
          directory.reset();
        } else {
          result.path = path;
          result.directory = std::move(directory);
        }
        promise.addResult(std::move(result));
      },
      std::move(days), std::move(scoreHistory), now, fileName);
}

}  // namespace tamsindor::reports
