#pragma once
// The CSV report: the loaded days of a range as one document of four sections (the range's
// summary, one row per day with data, one row per session, one row per application), meant
// for a spreadsheet. Every field is quoted as CSV needs and disarmed against being read as a
// formula. The export builds and writes it on the load pool, a piece at a time, so that neither
// the window's thread nor memory has to hold a year of sessions at once.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/model.h"

class QTemporaryDir;

namespace tamsindor::reports {

// A field made safe: an apostrophe before a field that a spreadsheet would read as a formula
// (first character =, +, @, tab or carriage return, or a minus sign in front of something that
// is not a number), then double quotes around a field holding a comma, a double quote or a
// line break, inner double quotes doubled.
QString csvEscape(const QString& field);
// The escaped fields joined by commas.
QString csvRow(const QStringList& fields);
// Whether the whole text reads as a floating-point number with a point as decimal mark: an
// optional sign, then decimal digits with an optional point and exponent, a 0x hexadecimal
// number with an optional p exponent, or inf, infinity or nan in any case.
bool isFloatingPointText(QStringView text);

// One application's total over a range.
struct AppTotal {
  QString appName;  // of its first record
  QString bundleIdentifier;
  AppCategory category = AppCategory::neutral;  // of its first record
  double totalSeconds = 0.0;
  int64_t sessions = 0;
  int64_t deepWorkSessions = 0;
};
// The total of one application's records; none for no records.
std::optional<AppTotal> appTotalsRow(const QString& bundleIdentifier, const std::vector<AppUsageRecord>& records);

// Every application's total over `days`, most used first; applications with equal totals keep
// the order of their first record.
std::vector<AppTotal> rangeAppTotals(const DayList& days);

// A productive session of at least 20 minutes.
bool isDeepWorkSession(const AppUsageRecord& record);

// The score parts of the days with data of a range, asked for in range order: read from the
// range's score history where it holds the day (a load scores every day it keeps with
// scorePartsOf), worked out afresh for a day it does not hold. Working them out makes every
// switch of the day an event with an id of its own, which for a year of heavy days is most of
// the time an export takes.
class RangeScoreParts {
 public:
  explicit RangeScoreParts(const std::vector<FocusScoreHistory>& history) : history_(history) {}
  FocusScoreBreakdown operator()(const DailySummary& day);

 private:
  const std::vector<FocusScoreHistory>& history_;
  size_t next_ = 0;
};

// The document of `days` (oldest first), generated at `now`: lines joined by CR LF, with a
// final CR LF, no byte-order mark.
QString buildCSV(const DayList& days, Date now);

// Writes the document to `path` as UTF-8 behind a byte-order mark, atomically: the file is
// either the whole new document or left as it was. Returns the error's description on failure.
std::optional<QString> writeCSV(const QString& path, const QString& document);

// The document of `days` written to `path` as writeCSV writes buildCSV's document, byte for
// byte, without ever holding the whole of it: it goes to the file in pieces as it is built.
// `dayDone` (optional) hears how many days' sessions are written so far.
// `scoreHistory` is the range's, in the same order as `days` (see RangeScoreParts).
std::optional<QString> writeCSVReport(const QString& path, const DayList& days,
                                      const std::vector<FocusScoreHistory>& scoreHistory, Date now,
                                      const std::function<void(size_t)>& dayDone = {});

// A finished CSV export. The file lives in a folder made for this export alone, which is removed
// with the last copy of this result: move the file out before that.
struct CsvExportResult {
  std::shared_ptr<QTemporaryDir> directory;
  QString path;                  // empty on failure
  std::optional<QString> error;  // why it failed, as the screen shows it

  bool ok() const { return !error.has_value() && !path.isEmpty(); }
};

// Writes the document of `days` (with their score history), generated at `now`, as `fileName` in a new private temporary
// folder, on the load pool. The future's progress runs from 0 to the number of days as their
// sessions are written. A failed export leaves nothing behind.
QFuture<CsvExportResult> exportCSV(DayList days, std::vector<FocusScoreHistory> scoreHistory,
                                   Date now, const QString& fileName);

// For tests: `hook` runs on the thread of every CSV export as it starts, before anything is
// written (an empty hook: nothing). Lets a test see which thread does the work and hold it there.
void setCsvExportStartHookForTesting(std::function<void()> hook);

}  // namespace tamsindor::reports
