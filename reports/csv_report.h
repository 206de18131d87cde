#pragma once
// The CSV report: the loaded days of a range as one document of four sections (the range's
// summary, one row per day with data, one row per session, one row per application), meant
// for a spreadsheet. Every field is quoted as CSV needs and disarmed against being read as a
// formula.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/model.h"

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
std::vector<AppTotal> rangeAppTotals(const std::vector<DailySummary>& days);

// A productive session of at least 20 minutes.
bool isDeepWorkSession(const AppUsageRecord& record);

// The document of `days` (oldest first), generated at `now`: lines joined by CR LF, with a
// final CR LF, no byte-order mark.
QString buildCSV(const std::vector<DailySummary>& days, Date now);

// Writes the document to `path` as UTF-8 behind a byte-order mark, atomically: the file is
// either the whole new document or left as it was. Returns the error's description on failure.
std::optional<QString> writeCSV(const QString& path, const QString& document);

}  // namespace tamsindor::reports
