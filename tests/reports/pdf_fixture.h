/*
 * Generates screen-time days from a fixed table of applications and turns them into the view that
 * a PDF export renders. fixtureDays draws the applications, session lengths and scores from one
 * generator and keeps each day's sums in step with its records. fixtureReport wraps such days in a
 * LoadedRange, adds the score history, has the totals computed and only then builds the summary
 * and the view. Dates are local, so the process's time zone has to be settled before fixtureDays
 * runs.
 */
#pragma once
// Reports for the PDF tests: a seeded run of days with sessions of a dozen applications, scored
// and summed the way the reports screen hands them to an export.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/format.h"
#include "core/model.h"
#include "reports/pdf_report.h"
#include "reports/report_range.h"

namespace tamsindor::testing {

struct FixtureApp {
  const char* name;
  AppCategory category;
};

inline const std::vector<FixtureApp>& fixtureApps() {
  // Entries are picked by index, so adding or reordering them changes the generated days.
  static const std::vector<FixtureApp> apps = {
      {"Code Editor", AppCategory::productive},   {"Terminal", AppCategory::productive},
      {"Web Browser", AppCategory::neutral},      {"Mail", AppCategory::communication},
      {"Chat", AppCategory::communication},       {"Video Player", AppCategory::entertainment},
      {"Social Feed", AppCategory::distracting},  {"Settings", AppCategory::utilities},
      {"Spreadsheet", AppCategory::productive},   {"Music", AppCategory::entertainment},
      {"Notes", AppCategory::neutral},            {"Calendar", AppCategory::utilities},
  };
  return apps;
}

// `count` days from `first` (a local midnight), each with `sessions` sessions from 9:00 on; day
// i has screen time unless `idleEvery` divides i + 1. Deterministic.
inline std::vector<DailySummary> fixtureDays(QDate first, int count, int sessions = 24, int idleEvery = 0) {
  std::vector<DailySummary> days;
  // The state starts afresh on each call, so a longer run begins with the same days as a shorter
  // one. It must not be zero: the shifts and XORs would then yield zero for good.
  uint64_t state = 0x9E3779B97F4A7C15ULL;
  const auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < count; ++i) {
    const QDate date = first.addDays(i);
    const Date midnight = Date::fromQDateTime(QDateTime(date, QTime(0, 0), Qt::LocalTime));
    DailySummary day = DailySummary::empty(midnight + 12 * 3600.0);
    // With idleEvery 7, the days at i = 6 and 13 stay empty and use up no draws. Testing for zero
    // first keeps the modulus from dividing by zero.
    if (idleEvery > 0 && (i + 1) % idleEvery == 0) {
      days.push_back(day);
      continue;
    }
    Date at = midnight + 9 * 3600.0;
    for (int s = 0; s < sessions; ++s) {
      const FixtureApp& app = fixtureApps()[next() % fixtureApps().size()];
      // Productive sessions last 600 to 2999 seconds, others 20 to 619.
      const double length = app.category == AppCategory::productive ? 600.0 + static_cast<double>(next() % 2400)
                                                                     : 20.0 + static_cast<double>(next() % 600);
      const QString name = QString::fromLatin1(app.name);
      day.appUsageRecords.push_back({newId(), QStringLiteral("org.example.") + name.toLower().remove(QLatin1Char(' ')),
                                     name, app.category, at, at + length, length});
      day.totalScreenTime += length;
      if (app.category == AppCategory::productive) day.productiveTime += length;
      if (isDistracting(app.category)) day.distractingTime += length;
      if (app.category == AppCategory::neutral) day.neutralTime += length;
      // The longest single productive session counts: 900 s followed by 1500 s gives 1500, not
      // 2400.
      day.longestFocusStreak = std::max(day.longestFocusStreak, app.category == AppCategory::productive ? length : 0.0);
      at = at + length + 15.0;
    }
    day.contextSwitches = sessions - 1;
    day.focusScore = static_cast<int64_t>(next() % 101);
    days.push_back(day);
  }
  return days;
}

// The report of the whole range of `days`, as the reports screen exports it.
inline reports::PDFReportView fixtureReport(const std::vector<DailySummary>& days, reports::ReportType type) {
  reports::LoadedRange range;
  range.summaries = DayList(days);
  for (const DailySummary& day : days) {
    if (day.hasData()) range.scoreHistory.push_back({newId(), day.date, day.focusScore, reports::scorePartsOf(day)});
  }
  reports::computeTotals(range, {});
  const reports::ExportSummary exportSummary = reports::makeExportSummary(range, nullptr, Date(0));
  return reports::makePDFReport(exportSummary, type, reports::dataRangeLabel(range.summaries, QStringLiteral("Last 30 days")),
                                nullptr);
}

}  // namespace tamsindor::testing
