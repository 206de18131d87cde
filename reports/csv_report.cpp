#include "reports/csv_report.h"

#include <QHash>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <limits>
#include <initializer_list>

#include "core/analytics.h"
#include "core/format.h"
#include "core/local_clock.h"
#include "core/records.h"
#include "reports/report_range.h"

namespace tamsindor::reports {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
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

QString number(int64_t value) { return QString::number(value); }

// Appends the escaped field.
void appendField(QString& out, QStringView field) {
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
  if (quote) out.append(QLatin1Char('"'));
  if (formula) out.append(QLatin1Char('\''));
  if (quote) {
    for (const QChar c : field) {
      if (c == QLatin1Char('"')) out.append(QLatin1Char('"'));
      out.append(c);
    }
    out.append(QLatin1Char('"'));
  } else {
    out.append(field);
  }
}

void appendRow(QString& out, std::initializer_list<QStringView> fields) {
  bool firstField = true;
  for (const QStringView field : fields) {
    if (!firstField) out.append(QLatin1Char(','));
    firstField = false;
    appendField(out, field);
  }
  out.append(kLineEnd);
}

void appendLine(QString& out, QStringView line) {
  out.append(line);
  out.append(kLineEnd);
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
  appendField(out, field);
  return out;
}

QString csvRow(const QStringList& fields) {
  QString out;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) out.append(QLatin1Char(','));
    appendField(out, fields[i]);
  }
  return out;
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

std::vector<AppTotal> rangeAppTotals(const std::vector<DailySummary>& days) {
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

QString buildCSV(const std::vector<DailySummary>& days, Date now) {
  size_t recordCount = 0;
  for (const DailySummary& day : days) recordCount += day.appUsageRecords.size();
  QString out;
  out.reserve(static_cast<qsizetype>(2048 + recordCount * 160));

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
  const QString rangeStart = days.empty() ? QString() : isoDayFormatter().string(days.front().date);
  const QString rangeEnd = days.empty() ? QString() : isoDayFormatter().string(days.back().date);
  const int64_t average = withData > 0 ? roundHalfAway(scoreSum / static_cast<double>(withData)) : 0;

  appendLine(out, u"RANGE SUMMARY");
  appendRow(out, {u"Generated", isoTimestampFormatter().string(now)});
  appendRow(out, {u"Range Start", rangeStart});
  appendRow(out, {u"Range End", rangeEnd});
  appendRow(out, {u"Days With Data", number(withData)});
  appendRow(out, {u"Average Focus Score", number(average)});
  appendRow(out, {u"Total Productive Time (min)", number(minutes(productive))});
  appendRow(out, {u"Total Context Switches", number(switches)});
  appendRow(out, {u"Total Screen Time (min)", number(minutes(screenTime))});
  appendRow(out, {u"Total Distracting Time (min)", number(minutes(distracting))});
  appendRow(out, {u"Best Focus Streak (min)", number(minutes(bestStreak))});
  out.append(kLineEnd);

  // One row per day with data; the score parts are worked out afresh beside the stored score.
  std::vector<QString> dayTexts;
  dayTexts.reserve(days.size());
  for (const DailySummary& day : days) dayTexts.push_back(isoDayFormatter().string(day.date));
  appendLine(out, u"DAILY BREAKDOWN");
  appendRow(out, {u"Date", u"Focus Score", u"Total Screen Time (min)", u"Productive (min)", u"Distracting (min)",
                  u"Neutral (min)", u"Context Switches", u"Longest Streak (min)", u"Deep Work Score",
                  u"Context Switch Score", u"Distraction Score", u"Streak Score"});
  for (size_t i = 0; i < days.size(); ++i) {
    const DailySummary& day = days[i];
    if (!day.hasData()) continue;
    const FocusScoreBreakdown parts = scorePartsOf(day);
    appendRow(out, {dayTexts[i], number(day.focusScore), number(minutes(day.totalScreenTime)),
                    number(minutes(day.productiveTime)), number(minutes(day.distractingTime)),
                    number(minutes(day.neutralTime)), number(day.contextSwitches),
                    number(minutes(day.longestFocusStreak)), number(parts.deepWorkScore),
                    number(parts.contextSwitchScore), number(parts.distractionScore), number(parts.streakScore)});
  }
  out.append(kLineEnd);

  // Every session of every loaded day, each day's in time order.
  appendLine(out, u"APP SESSIONS");
  appendRow(out, {u"Date", u"App", u"Bundle ID", u"Category", u"Session Start", u"Session End", u"Duration (min)",
                  u"Duration (sec)", u"Is Deep Work"});
  calendar::LocalReader reader;
  const QString yes = QStringLiteral("Yes");
  const QString no = QStringLiteral("No");
  for (size_t i = 0; i < days.size(); ++i) {
    std::vector<AppUsageRecord> records = days[i].appUsageRecords;
    sortRecordsByStartTime(records);
    for (const AppUsageRecord& record : records) {
      appendRow(out, {dayTexts[i], record.appName, record.bundleIdentifier, rawValue(record.category),
                      reader.timestampText(record.startTime), reader.timestampText(record.endTime),
                      number(minutes(record.sessionDuration)), number(roundHalfAway(record.sessionDuration)),
                      isDeepWorkSession(record) ? yes : no});
    }
  }
  out.append(kLineEnd);

  // One row per application over the whole range, most used first.
  appendLine(out, u"APP TOTALS (RANGE)");
  appendRow(out, {u"App", u"Bundle ID", u"Category", u"Total Time (min)", u"Total Time (sec)", u"Sessions",
                  u"Avg Session (min)", u"Deep Work Sessions"});
  const std::vector<AppTotal> totals = rangeAppTotals(days);
  for (const AppTotal& total : totals) {
    const double average = total.sessions > 0 ? total.totalSeconds / static_cast<double>(total.sessions) : 0.0;
    appendRow(out, {total.appName, total.bundleIdentifier, rawValue(total.category), number(minutes(total.totalSeconds)),
                    number(roundHalfAway(total.totalSeconds)), number(total.sessions), number(minutes(average)),
                    number(total.deepWorkSessions)});
  }
  return out;
}

std::optional<QString> writeCSV(const QString& path, const QString& document) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  static const QByteArray kByteOrderMark("\xEF\xBB\xBF", 3);
  const QByteArray text = document.toUtf8();
  if (file.write(kByteOrderMark) != kByteOrderMark.size() || file.write(text) != text.size()) {
    const QString error = file.errorString();
    file.cancelWriting();
    return error;
  }
  if (!file.commit()) return file.errorString();
  return std::nullopt;
}

}  // namespace tamsindor::reports
