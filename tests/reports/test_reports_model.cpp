// Report ranges loaded for real from stored days: the bounds and halves of weekly, monthly and
// custom ranges (across a month, a year and a clock change), what a range loads and leaves out,
// today's entry, the empty range, the cache after changes, and the values derived for exports.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/analytics.h"
#include "core/categorizer.h"
#include "core/coaching.h"
#include "core/format.h"
#include "core/past_days.h"
#include "core/summary_builder.h"
#include "reports/csv_report.h"
#include "reports/report_range.h"
#include "reports/reports_model.h"
#include "tests/support/stored_days.h"
#include "tests/support/records.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using namespace screentest;

// Dates in failure messages as "2025-03-07".
void PrintTo(const QDate& date, std::ostream* os) { *os << date.toString(Qt::ISODate).toStdString(); }

namespace {

Date at(int year, int month, int dayOfMonth, int hour = 0, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, dayOfMonth), QTime(hour, minute), Qt::LocalTime));
}

void waitFor(const QFuture<void>& future) {
  ASSERT_TRUE(QTest::qWaitFor([&future] { return future.isFinished(); }, 20000)) << "the range did not load";
}

std::vector<QDate> datesOf(const DayList& days) {
  std::vector<QDate> dates;
  for (const DailySummary& d : days) dates.push_back(calendar::localDate(d.date));
  return dates;
}

// Ids are made afresh at every rebuild; everything else is compared.
template <typename T>
T withoutId(T value) {
  value.id = QUuid();
  return value;
}

class ReportsModelTest : public ScreenTest {
 protected:
  ReportsModel& makeModel() {
    if (!dataStore) makeStore();
    model = std::make_unique<ReportsModel>(*dataStore, store->standard(), store->suite());
    return *model;
  }
  void reload() { waitFor(model->reloadRange()); }

  // A day stored on an arbitrary date, as the tracker stores it.
  void storeOn(Date date, const std::vector<AppUsageRecord>& records) {
    const DailySummary summary = SummaryBuilder::buildDailySummary(records, date, store->standard());
    ASSERT_TRUE(SharedStore::saveDailySummary(store->suite(), summary));
    ASSERT_TRUE(store->standard().set(calendar::trackerDayKey(date), codec::encode(records)));
  }
  // Work sessions from 9:00 on that date.
  static std::vector<AppUsageRecord> workOn(Date date, double editorMinutes = 60) {
    return sessions(calendar::startOfDay(date) + 9 * 3600.0,
                    {{"com.example.editor", editorMinutes}, {"com.example.social", 12}, {"com.example.docs", 25}});
  }

  void TearDown() override {
    model.reset();
    ScreenTest::TearDown();
  }

  std::unique_ptr<ReportsModel> model;
};

TEST(RangeBoundsTest, WeeklyMonthlyAndCustomRangesWithTheirHalves) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  struct Case {
    const char* name;
    ReportType type;
    Date customStart, customEnd, now;
    QDate first, last;
    int64_t days;
    QDate firstHalfEnd, midpoint;
  };
  const Date now = at(2025, 3, 12, 15);
  const Case cases[] = {
      {"weekly", ReportType::weekly, {}, {}, now, {2025, 3, 6}, {2025, 3, 12}, 7, {2025, 3, 9}, {2025, 3, 10}},
      {"monthly across a month", ReportType::monthly, {}, {}, now, {2025, 2, 11}, {2025, 3, 12}, 30, {2025, 2, 26},
       {2025, 2, 26}},
      {"weekly across a year", ReportType::weekly, {}, {}, at(2025, 1, 2, 8), {2024, 12, 27}, {2025, 1, 2}, 7,
       {2024, 12, 30}, {2024, 12, 31}},
      {"weekly across the spring clock change", ReportType::weekly, {}, {}, at(2025, 4, 2, 10), {2025, 3, 27},
       {2025, 4, 2}, 7, {2025, 3, 30}, {2025, 3, 31}},
      {"custom one day", ReportType::custom, at(2025, 3, 3, 18), at(2025, 3, 3, 9), now, {2025, 3, 3}, {2025, 3, 3}, 1,
       {2025, 3, 3}, {2025, 3, 4}},
      {"custom ending in the future ends today", ReportType::custom, at(2025, 3, 10, 12), at(2025, 4, 1), now,
       {2025, 3, 10}, {2025, 3, 12}, 3, {2025, 3, 11}, {2025, 3, 12}},
      {"custom over the autumn clock change", ReportType::custom, at(2024, 10, 26), at(2024, 10, 28, 23), now,
       {2024, 10, 26}, {2024, 10, 28}, 3, {2024, 10, 27}, {2024, 10, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RangeBounds> bounds = rangeBounds(c.type, c.customStart, c.customEnd, c.now);
    ASSERT_TRUE(bounds);
    EXPECT_EQ(bounds->firstDay, c.first);
    EXPECT_EQ(bounds->lastDay, c.last);
    EXPECT_EQ(bounds->first, calendar::startOfDay(bounds->first));
    EXPECT_EQ(bounds->dayCount, c.days);
    // Each half boundary is the start of its day, whatever the day's length.
    EXPECT_EQ(bounds->firstHalfEnd, at(c.firstHalfEnd.year(), c.firstHalfEnd.month(), c.firstHalfEnd.day()));
    EXPECT_EQ(bounds->rangeMidpoint, at(c.midpoint.year(), c.midpoint.month(), c.midpoint.day()));
  }

  // Empty: the first day after the last, or no instant at all.
  EXPECT_FALSE(rangeBounds(ReportType::custom, at(2025, 3, 13), at(2025, 3, 20), now));
  EXPECT_FALSE(rangeBounds(ReportType::custom, at(2025, 3, 8), at(2025, 3, 7, 23), now));
  EXPECT_FALSE(rangeBounds(ReportType::custom, Date(std::nan("")), now, now));
  EXPECT_FALSE(rangeBounds(ReportType::weekly, {}, {}, Date(std::numeric_limits<double>::infinity())));
}

TEST(RangeBoundsTest, TypesAndLabels) {
  EXPECT_EQ(rawValue(ReportType::monthly), QStringLiteral("Monthly"));
  for (const ReportType type : kAllReportTypes) EXPECT_EQ(reportTypeFromRaw(rawValue(type)), type);
  EXPECT_FALSE(reportTypeFromRaw(u"weekly"));
  EXPECT_EQ(rangeLabel(ReportType::weekly, {}, {}), QStringLiteral("Last 7 days"));
  EXPECT_EQ(rangeLabel(ReportType::monthly, {}, {}), QStringLiteral("Last 30 days"));
  const QString custom = rangeLabel(ReportType::custom, at(2025, 3, 3, 12), at(2025, 3, 16, 12));
  EXPECT_EQ(custom, monthDayFormatter().string(at(2025, 3, 3, 12)) + QStringLiteral(" – ") +
                        monthDayFormatter().string(at(2025, 3, 16, 12)));
}

TEST_F(ReportsModelTest, AWeekOfStoredDaysLoadsRebuiltWithTodayLive) {
  storeWeek();
  // A stored copy of a day, rebuilt with the stored overrides, is what the range holds.
  makeStore();
  load();
  ReportsModel& m = makeModel();
  EXPECT_EQ(m.selectedReport(), ReportType::weekly);
  EXPECT_EQ(calendar::localDate(m.customStart()), QDate(2025, 2, 27));
  reload();

  const auto& days = m.cachedSummaries();
  ASSERT_EQ(days.size(), 7u);
  for (int i = 0; i < 6; ++i) {
    const DailySummary expected = DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(kToday - 6 + i)));
    EXPECT_EQ(calendar::localDate(days[i].date), QDate(2025, 3, kToday - 6 + i));
    EXPECT_EQ(days[i].totalScreenTime, expected.totalScreenTime);
    EXPECT_EQ(days[i].productiveTime, expected.productiveTime);
    EXPECT_EQ(days[i].focusScore, expected.focusScore);
    EXPECT_EQ(days[i].appUsageRecords.size(), expected.appUsageRecords.size());
  }
  EXPECT_EQ(days.back(), dataStore->todaySummary());
  // The past days are held as the past days hand them out, not copied.
  for (int i = 0; i < 6; ++i) {
    const std::shared_ptr<const PastDay> kept = store->pastDays().find(day(kToday - 6 + i));
    ASSERT_NE(kept, nullptr) << i;
    EXPECT_EQ(&days[i], &kept->summary) << i;
  }

  double productive = 0.0;
  int64_t switches = 0;
  double scores = 0.0;
  for (const DailySummary& d : days) {
    productive += d.productiveTime;
    switches += d.contextSwitches;
    scores += static_cast<double>(d.focusScore);
  }
  EXPECT_DOUBLE_EQ(m.cachedTotalProductive(), productive);
  EXPECT_EQ(m.cachedTotalSwitches(), switches);
  EXPECT_DOUBLE_EQ(m.cachedAvgScore(), scores / 7.0);
  ASSERT_EQ(m.cachedScoreHistory().size(), 7u);
  for (size_t i = 0; i < days.size(); ++i) {
    EXPECT_EQ(m.cachedScoreHistory()[i].date, days[i].date);
    EXPECT_EQ(m.cachedScoreHistory()[i].score, days[i].focusScore);
    EXPECT_EQ(m.cachedScoreHistory()[i].breakdown,
              focusScoreParts(days[i].appUsageRecords, contextSwitchEvents(days[i].appUsageRecords)));
  }
  EXPECT_EQ(m.cachedFirstHalfEnd(), day(9));
  EXPECT_EQ(m.cachedRangeMidpoint(), day(10));

  // The range's tips are those of its last active day against all of its days.
  const std::vector<CoachingTip> tips = makeCoachingTips(days.back(), days);
  ASSERT_EQ(m.rangeCoachingTips().size(), tips.size());
  for (size_t i = 0; i < tips.size(); ++i) EXPECT_EQ(m.rangeCoachingTips()[i].title, tips[i].title);
  EXPECT_EQ(m.rangeTopInsight(), tips.front().body);
  EXPECT_EQ(m.dataRangeLabel(), monthDayFormatter().string(days.front().date) + QStringLiteral(" – ") +
                                    monthDayFormatter().string(days.back().date));

  // The comparison: days 6-8 against 10-12; the 9th belongs to neither half.
  const AppComparison comparison = m.appComparisonRows();
  ASSERT_FALSE(comparison.rows.empty());
  EXPECT_LE(comparison.rows.size(), 5u);
  const QHash<QString, double> second = hoursByAppName([&] {
    std::vector<AppUsageRecord> records;
    for (int i = 4; i < 7; ++i) records.insert(records.end(), days[i].appUsageRecords.begin(), days[i].appUsageRecords.end());
    return records;
  }());
  for (size_t i = 0; i < comparison.rows.size(); ++i) {
    EXPECT_DOUBLE_EQ(comparison.rows[i].thisWeek, second.value(comparison.rows[i].name));
    if (i > 0) {
      EXPECT_GE(comparison.rows[i - 1].thisWeek, comparison.rows[i].thisWeek);
    }
  }
  EXPECT_EQ(comparison.barScale, std::max(1.0, comparison.rows.front().thisWeek));
  size_t firstHalfRecords = 0;
  for (int i = 0; i < 3; ++i) firstHalfRecords += days[i].appUsageRecords.size();
  EXPECT_EQ(comparison.firstHalfRecords.size(), firstHalfRecords);
}

TEST_F(ReportsModelTest, TodayAloneAndADayWithoutUse) {
  storeDay(kToday, todaySoFar(kToday));
  makeStore();
  load();
  ReportsModel& m = makeModel();
  reload();
  ASSERT_EQ(m.cachedSummaries().size(), 1u);
  EXPECT_EQ(m.cachedSummaries().front(), dataStore->todaySummary());
  EXPECT_TRUE(m.appComparisonRows().firstHalfRecords.empty());
  EXPECT_EQ(m.dataRangeLabel(), monthDayFormatter().string(dataStore->todaySummary().date));
  EXPECT_EQ(m.cachedScoreHistory().size(), 1u);

  // A new day without any use: today's empty summary is still loaded.
  removeDay(kToday);
  tracker.reset();
  dataStore.reset();
  model.reset();
  makeStore();
  load();
  makeModel();
  reload();
  ASSERT_EQ(model->cachedSummaries().size(), 1u);
  EXPECT_FALSE(model->cachedSummaries().front().hasData());
  EXPECT_EQ(model->cachedAvgScore(), 0.0);
  EXPECT_TRUE(model->cachedScoreHistory().empty());
  EXPECT_TRUE(model->rangeCoachingTips().empty());
  EXPECT_EQ(model->rangeTopInsight(), QStringLiteral("Start using Tamsindor to see insights here."));
  const ExportSummary summary = model->makeExportSummary();
  EXPECT_EQ(summary.summary.weeklyFocusScore, 0);
  ASSERT_EQ(summary.summary.days.size(), 1u);
  EXPECT_FALSE(summary.summary.days.front().hasData());
  EXPECT_EQ(summary.summary.weekStartDate, summary.summary.days.front().date);
  EXPECT_EQ(summary.summary.topInsight, QStringLiteral("Start using Tamsindor to see insights here."));
}

TEST_F(ReportsModelTest, TheRangeIsTheDaysOfTheStoresTheModelIsGiven) {
  storeWeek();
  makeStore();
  load();
  // Stores of their own: the week in the program's stores is none of theirs.
  Defaults records(store->dir() + QStringLiteral("/records.sqlite3"));
  Defaults summaries(store->dir() + QStringLiteral("/summaries.sqlite3"));
  ASSERT_TRUE(records.isOpen() && summaries.isOpen());
  model = std::make_unique<ReportsModel>(*dataStore, records, summaries);
  reload();
  ASSERT_EQ(model->cachedSummaries().size(), 1u);
  EXPECT_EQ(model->cachedSummaries().back(), dataStore->todaySummary());

  // A record list in the one and a summary in the other each bring their day.
  const QString recordsKey = calendar::trackerDayKey(day(kToday - 2));
  const QString summaryKey = calendar::dailySummaryKey(day(kToday - 4));
  ASSERT_TRUE(records.set(recordsKey, *store->standard().dataValue(recordsKey)));
  ASSERT_TRUE(summaries.set(summaryKey, *store->suite().dataValue(summaryKey)));
  reload();
  std::vector<QDate> dates;
  for (const DailySummary& d : model->cachedSummaries()) dates.push_back(calendar::localDate(d.date));
  EXPECT_EQ(dates, (std::vector<QDate>{QDate(2025, 3, kToday - 4), QDate(2025, 3, kToday - 2), QDate(2025, 3, kToday)}));
  model.reset();
}

TEST_F(ReportsModelTest, DaysThatAreMissingEmptyOrUnreadableNarrowTheRange) {
  storeDay(kToday - 6, workDay(kToday - 6, 1));
  // No screen time: left out without reading its records (which do not even decode).
  DailySummary idle = DailySummary::empty(day(kToday - 5, 12));
  ASSERT_TRUE(SharedStore::saveDailySummary(store->suite(), idle));
  store->standard().set(calendar::trackerDayKey(day(kToday - 5)), QByteArray("not json"));
  // Every session shorter than the minimum session length: rebuilds to nothing.
  storeDay(kToday - 4, sessions(day(kToday - 4, 10), {{"com.example.editor", 0.1}, {"com.example.docs", 0.1}}));
  store->suite().set(calendar::dailySummaryKey(day(kToday - 4)),
                     codec::encode(DailySummary{newId(), day(kToday - 4, 12), 12, 12, 0, 0, 1, 6, 50,
                                                sessions(day(kToday - 4, 10), {{"com.example.editor", 0.1},
                                                                               {"com.example.docs", 0.1}})}));
  // A summary that does not decode, and records that do not either: left out, and left as they are.
  const QByteArray broken("{\"id\": 3}");
  store->suite().set(calendar::dailySummaryKey(day(kToday - 3)), broken);
  store->standard().set(calendar::trackerDayKey(day(kToday - 3)), QByteArray("[1]"));
  // Records that do not decode: the summary's own records stand in.
  const DailySummary own = storeDay(kToday - 2, workDay(kToday - 2, 2));
  store->standard().set(calendar::trackerDayKey(day(kToday - 2)), QByteArray("[{]"));
  makeStore();
  load();
  ReportsModel& m = makeModel();
  reload();

  EXPECT_EQ(datesOf(m.cachedSummaries()),
            (std::vector<QDate>{{2025, 3, 6}, {2025, 3, 10}, {2025, 3, 12}}));
  const DailySummary fromOwn = SummaryBuilder::buildDailySummary(
      Categorizer::recategorize(own.appUsageRecords, store->standard()), own.date, store->standard());
  EXPECT_EQ(m.cachedSummaries()[1].totalScreenTime, fromOwn.totalScreenTime);
  EXPECT_EQ(m.cachedSummaries()[1].focusScore, fromOwn.focusScore);
  EXPECT_EQ(store->suite().dataValue(calendar::dailySummaryKey(day(kToday - 3))), broken);
  EXPECT_EQ(store->standard().dataValue(calendar::trackerDayKey(day(kToday - 3))), QByteArray("[1]"));
  EXPECT_EQ(store->standard().dataValue(calendar::trackerDayKey(day(kToday - 2))), QByteArray("[{]"));
}

// A week in which the summaries of some days were lost or damaged while their records survived:
// the Reports count, sum, list and export what the data store counts for the same days.
TEST_F(ReportsModelTest, DaysWithoutAReadableSummaryCountAsTheDataStoreCountsThem) {
  storeDay(kToday - 6, workDay(kToday - 6, 1));
  // Records only: the summary was never written.
  store->standard().set(calendar::trackerDayKey(day(kToday - 5)), codec::encode(distractedDay(kToday - 5)));
  // A summary that does not decode beside records that do.
  storeDay(kToday - 4, weekendDay(kToday - 4, true));
  store->suite().set(calendar::dailySummaryKey(day(kToday - 4)), QByteArray("{\"id\": 3}"));
  // The 9th: neither.
  storeDay(kToday - 2, workDay(kToday - 2, 0));
  store->standard().set(calendar::trackerDayKey(day(kToday - 1)), codec::encode(workDay(kToday - 1, 3)));
  storeDay(kToday, todaySoFar(kToday));
  makeStore();
  load();
  ReportsModel& m = makeModel();
  reload();

  // The data store's view of the same week: its past days with screen time, then today.
  DayList expected;
  for (const DailySummary& d : dataStore->weeklySummary().days) {
    if (d.hasData() && !calendar::isToday(d.date)) expected.push_back(d);
  }
  expected.push_back(dataStore->todaySummary());
  const std::vector<QDate> active{{2025, 3, 6}, {2025, 3, 7}, {2025, 3, 8}, {2025, 3, 10}, {2025, 3, 11}, {2025, 3, 12}};
  ASSERT_EQ(datesOf(expected), active);
  ASSERT_EQ(datesOf(m.cachedSummaries()), active);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(withoutId(m.cachedSummaries()[i]), withoutId(expected[i])) << i;
  }
  ASSERT_EQ(m.cachedScoreHistory().size(), dataStore->scoreHistory().size());
  for (size_t i = 0; i < dataStore->scoreHistory().size(); ++i) {
    EXPECT_EQ(m.cachedScoreHistory()[i].date, dataStore->scoreHistory()[i].date) << i;
    EXPECT_EQ(m.cachedScoreHistory()[i].score, dataStore->scoreHistory()[i].score) << i;
    EXPECT_EQ(m.cachedScoreHistory()[i].breakdown, dataStore->scoreHistory()[i].breakdown) << i;
  }
  EXPECT_DOUBLE_EQ(m.cachedTotalProductive(), dataStore->weeklySummary().totalProductiveTime);
  EXPECT_EQ(m.cachedTotalSwitches(), dataStore->weeklySummary().totalContextSwitches);
  WeeklySummary week;
  week.days = expected;
  EXPECT_DOUBLE_EQ(m.cachedAvgScore(), week.averageDailyScore());
  EXPECT_EQ(m.makeExportSummary().summary.days.size(), active.size());
  const QString csv = buildCSV(m.cachedSummaries(), clock::now());
  EXPECT_TRUE(csv.contains(QStringLiteral("\r\nDays With Data,6\r\n"))) << qPrintable(csv.left(400));
  EXPECT_EQ(csv, buildCSV(expected, clock::now()));

  // Writes of a record list reach the next load: a day that had nothing gains records, and a day
  // of records alone has them replaced.
  store->standard().set(calendar::trackerDayKey(day(kToday - 3)), codec::encode(weekendDay(kToday - 3, false)));
  store->standard().set(calendar::trackerDayKey(day(kToday - 5)), codec::encode(workDay(kToday - 5, 2)));
  reload();
  ASSERT_EQ(datesOf(m.cachedSummaries()),
            (std::vector<QDate>{{2025, 3, 6}, {2025, 3, 7}, {2025, 3, 8}, {2025, 3, 9}, {2025, 3, 10}, {2025, 3, 11},
                                {2025, 3, 12}}));
  for (const int d : {kToday - 5, kToday - 3}) {
    const std::optional<DailySummary> rebuilt = DataStore::pastDaySummary(store->pastDays(), day(d));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(withoutId(m.cachedSummaries()[static_cast<size_t>(d - (kToday - 6))]), withoutId(*rebuilt)) << d;
  }

  // Nor does a change of today stand in for a load when a past day's record list was written
  // since: the range is loaded again.
  store->standard().remove(calendar::trackerDayKey(day(kToday - 3)));
  workspace.activate(tamsindor::testing::runningApp(QStringLiteral("com.example.editor"), QStringLiteral("Code Editor")));
  setNow(day(kToday, 16));
  workspace.activate(tamsindor::testing::runningApp(QStringLiteral("com.example.notes"), QStringLiteral("Notes")));
  QSignalSpy loading(&m, &ReportsModel::isLoadingChanged);
  load();
  ASSERT_TRUE(QTest::qWaitFor([&m] { return !m.isLoading(); }, 20000));
  EXPECT_GE(loading.count(), 2);
  EXPECT_EQ(datesOf(m.cachedSummaries()), active);
  EXPECT_EQ(m.cachedSummaries().back(), dataStore->todaySummary());
}

TEST_F(ReportsModelTest, RangesAcrossAYearAndAClockChange) {
  struct Case {
    const char* name;
    Date now;
    std::vector<Date> stored;
  };
  const Case cases[] = {
      {"a year", at(2025, 1, 2, 15), {at(2024, 12, 26, 12), at(2024, 12, 27, 12), at(2024, 12, 31, 12), at(2025, 1, 1, 12)}},
      {"a month", at(2025, 3, 2, 15), {at(2025, 2, 24, 12), at(2025, 2, 28, 12), at(2025, 3, 1, 12)}},
      {"the spring clock change", at(2025, 4, 2, 15), {at(2025, 3, 29, 12), at(2025, 3, 30, 12), at(2025, 3, 31, 12)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setNow(c.now);
    for (const Date d : c.stored) storeOn(d, workOn(d));
    makeStore();
    load();
    ReportsModel& m = makeModel();
    reload();
    // The 26th of December lies before a weekly range that ends on the 2nd of January.
    std::vector<QDate> expected;
    for (const Date d : c.stored) {
      if (calendar::localDate(d) >= calendar::localDate(calendar::addDays(c.now, -6).value())) {
        expected.push_back(calendar::localDate(d));
      }
    }
    expected.push_back(calendar::localDate(c.now));
    EXPECT_EQ(datesOf(m.cachedSummaries()), expected);
    for (size_t i = 0; i + 1 < m.cachedSummaries().size(); ++i) EXPECT_TRUE(m.cachedSummaries()[i].hasData());

    model.reset();
    dataStore.reset();
    tracker.reset();
    for (const Date d : c.stored) {
      store->suite().remove(calendar::dailySummaryKey(d));
      store->standard().remove(calendar::trackerDayKey(d));
    }
  }
}

TEST_F(ReportsModelTest, CustomRangesReadOnlyStoredDaysAndNeverTodayWhenTheyEndBefore) {
  storeWeek();
  storeOn(at(2016, 5, 4, 12), workOn(at(2016, 5, 4)));
  makeStore();
  load();
  ReportsModel& m = makeModel();
  m.setSelectedReport(ReportType::custom);
  // Ten years back, up to yesterday: the stored days only, without today.
  m.setCustomStart(at(2015, 3, 12, 9));
  m.setCustomEnd(day(kToday - 1, 20));
  reload();
  EXPECT_EQ(datesOf(m.cachedSummaries()),
            (std::vector<QDate>{{2016, 5, 4}, {2025, 3, 6}, {2025, 3, 7}, {2025, 3, 8}, {2025, 3, 9}, {2025, 3, 10},
                                {2025, 3, 11}}));
  EXPECT_EQ(m.rangeLabel(), monthDayFormatter().string(at(2015, 3, 12, 9)) + QStringLiteral(" – ") +
                                monthDayFormatter().string(day(kToday - 1, 20)));
}

TEST_F(ReportsModelTest, AnEmptyRangeClearsEverythingOfThePreviousOne) {
  storeWeek();
  makeStore();
  load();
  ReportsModel& m = makeModel();
  reload();
  ASSERT_FALSE(m.cachedSummaries().empty());
  QSignalSpy changed(&m, &ReportsModel::rangeChanged);
  m.setSelectedReport(ReportType::custom);
  // The clock was set back: the range starts after today.
  m.setCustomStart(day(kToday + 2));
  waitFor(m.reloadRange());
  EXPECT_TRUE(m.cachedSummaries().empty());
  EXPECT_TRUE(m.cachedScoreHistory().empty());
  EXPECT_EQ(m.cachedTotalProductive(), 0.0);
  EXPECT_EQ(m.cachedTotalSwitches(), 0);
  EXPECT_EQ(m.cachedAvgScore(), 0.0);
  EXPECT_EQ(m.cachedFirstHalfEnd(), Date::distantPast());
  EXPECT_EQ(m.cachedRangeMidpoint(), Date::distantPast());
  EXPECT_TRUE(m.rangeCoachingTips().empty());
  EXPECT_TRUE(m.appComparisonRows().rows.empty());
  EXPECT_GE(changed.count(), 1);
  const ExportSummary summary = m.makeExportSummary();
  EXPECT_TRUE(summary.summary.days.empty());
  EXPECT_TRUE(summary.scoreHistory.empty());
  EXPECT_EQ(summary.summary.weeklyFocusScore, 0);
  EXPECT_EQ(summary.summary.weekStartDate, dataStore->weeklySummary().weekStartDate);
  EXPECT_EQ(m.dataRangeLabel(), m.rangeLabel());
}

TEST_F(ReportsModelTest, RebuiltDaysFollowOverrideChangesAndWritesOfTheirStoredValues) {
  storeWeek();
  makeStore();
  load();
  ReportsModel& m = makeModel();
  reload();
  const double editorBefore = m.cachedSummaries()[0].productiveTime;

  // The editor becomes distracting: every past day is rebuilt with the new rule.
  CategoryOverrides overrides = Categorizer::loadCategoryOverrides(store->standard());
  overrides.insert(QStringLiteral("com.example.editor"), AppCategory::distracting);
  Categorizer::saveCategoryOverrides(store->standard(), overrides);
  reload();
  for (int i = 0; i < 6; ++i) {
    const DailySummary expected = DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(kToday - 6 + i)));
    EXPECT_EQ(m.cachedSummaries()[i].productiveTime, expected.productiveTime) << i;
    EXPECT_EQ(m.cachedSummaries()[i].distractingTime, expected.distractingTime) << i;
  }
  EXPECT_LT(m.cachedSummaries()[0].productiveTime, editorBefore);

  // A longer minimum session drops the short sessions of every past day.
  store->standard().set(QStringLiteral("settings.minSessionSeconds"), 600.0);
  reload();
  EXPECT_EQ(m.cachedSummaries()[1].appUsageRecords.size(),
            DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(kToday - 5))).appUsageRecords.size());

  // A past day written anew (here removed) is read again.
  removeDay(kToday - 6);
  reload();
  EXPECT_EQ(calendar::localDate(m.cachedSummaries().front().date), QDate(2025, 3, 7));
}

TEST_F(ReportsModelTest, WhenOnlyTodayChangedTodayIsReplacedWithoutALoad) {
  storeWeek();
  makeStore();
  load();
  ReportsModel& m = makeModel();
  reload();
  const DayList before = m.cachedSummaries();

  // An hour in the editor, then the data store's reload.
  workspace.activate(tamsindor::testing::runningApp(QStringLiteral("com.example.editor"), QStringLiteral("Code Editor")));
  setNow(day(kToday, 16));
  workspace.activate(tamsindor::testing::runningApp(QStringLiteral("com.example.notes"), QStringLiteral("Notes")));
  QSignalSpy loading(&m, &ReportsModel::isLoadingChanged);
  QSignalSpy changed(&m, &ReportsModel::rangeChanged);
  load();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(loading.count(), 0);
  EXPECT_GT(dataStore->todaySummary().totalScreenTime, before.back().totalScreenTime + 3000);
  ASSERT_EQ(m.cachedSummaries().size(), before.size());
  EXPECT_EQ(m.cachedSummaries().back(), dataStore->todaySummary());
  // The past days are the very same entries, not rebuilt.
  for (size_t i = 0; i + 1 < before.size(); ++i) EXPECT_EQ(m.cachedSummaries().shared(i), before.shared(i));

  // The same as a full load of the range.
  ReportsModel fresh(*dataStore, store->standard(), store->suite());
  waitFor(fresh.reloadRange());
  EXPECT_DOUBLE_EQ(m.cachedTotalProductive(), fresh.cachedTotalProductive());
  EXPECT_EQ(m.cachedTotalSwitches(), fresh.cachedTotalSwitches());
  EXPECT_DOUBLE_EQ(m.cachedAvgScore(), fresh.cachedAvgScore());
  ASSERT_EQ(m.cachedScoreHistory().size(), fresh.cachedScoreHistory().size());
  EXPECT_EQ(m.cachedScoreHistory().back().breakdown, fresh.cachedScoreHistory().back().breakdown);
  EXPECT_EQ(m.rangeTopInsight(), fresh.rangeTopInsight());
}

TEST_F(ReportsModelTest, JustAfterMidnightYesterdaysPublishedSummaryIsNotToday) {
  storeWeek();
  makeStore();
  load();
  ReportsModel& m = makeModel();
  // Five past midnight; the data store still holds the 12th as today.
  setNow(day(kToday + 1, 0, 5));
  reload();
  const auto& days = m.cachedSummaries();
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(calendar::localDate(days[5].date), QDate(2025, 3, 12));
  EXPECT_EQ(days[5].totalScreenTime,
            DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(kToday))).totalScreenTime);
  EXPECT_EQ(calendar::localDate(days.back().date), QDate(2025, 3, 13));
  EXPECT_FALSE(days.back().hasData());
}

TEST_F(ReportsModelTest, OnlyTheNewestLoadPublishes) {
  storeWeek();
  makeStore();
  load();
  ReportsModel& m = makeModel();
  const QFuture<void> weekly = m.reloadRange();
  m.setSelectedReport(ReportType::monthly);
  const QFuture<void> monthly = m.reloadRange();
  // Each future finishes on the main thread once its load has published or been passed over.
  waitFor(weekly);
  waitFor(monthly);
  EXPECT_FALSE(m.isLoading());
  EXPECT_EQ(m.cachedFirstHalfEnd(), at(2025, 2, 26));
  EXPECT_EQ(m.cachedSummaries().size(), 7u);
}

// What loading a range stands for: each past day of it as the data store reads and rebuilds it
// (DataStore::storedDaySummary(), then DataStore::summaryForPastDay()), in date order, with
// today's live summary after them.
LoadedRange eachDayAsTheDataStoreReadsIt(TempStore& store, const RangeBounds& bounds, const DailySummary& today) {
  LoadedRange range;
  ProductiveHours pastHours;
  const QDate todayDate = calendar::localDate(today.date);
  for (QDate date = bounds.firstDay; date <= bounds.lastDay; date = date.addDays(1)) {
    if (date == todayDate) continue;
    const std::optional<DailySummary> stored =
        DataStore::storedDaySummary(store.stores(), Date::fromQDateTime(date.startOfDay(Qt::LocalTime)));
    if (!stored || !stored->hasData()) continue;
    const DailySummary rebuilt = DataStore::summaryForPastDay(store.standard(), *stored);
    if (!rebuilt.hasData()) continue;
    range.summaries.push_back(rebuilt);
    range.scoreHistory.push_back({newId(), rebuilt.date, rebuilt.focusScore, scorePartsOf(rebuilt)});
    pastHours.add(productiveHours(rebuilt));
  }
  range.summaries.push_back(today);
  if (today.hasData()) range.scoreHistory.push_back({newId(), today.date, today.focusScore, scorePartsOf(today)});
  range.firstHalfEnd = bounds.firstHalfEnd;
  range.rangeMidpoint = bounds.rangeMidpoint;
  computeTotals(range, pastHours);
  return range;
}

void expectSameRange(const LoadedRange& loaded, const LoadedRange& expected) {
  ASSERT_EQ(datesOf(loaded.summaries), datesOf(expected.summaries));
  for (size_t i = 0; i < expected.summaries.size(); ++i) {
    EXPECT_EQ(withoutId(loaded.summaries[i]), withoutId(expected.summaries[i])) << i;
  }
  ASSERT_EQ(loaded.scoreHistory.size(), expected.scoreHistory.size());
  for (size_t i = 0; i < expected.scoreHistory.size(); ++i) {
    EXPECT_EQ(loaded.scoreHistory[i].date, expected.scoreHistory[i].date) << i;
    EXPECT_EQ(loaded.scoreHistory[i].score, expected.scoreHistory[i].score) << i;
    EXPECT_EQ(loaded.scoreHistory[i].breakdown, expected.scoreHistory[i].breakdown) << i;
  }
  EXPECT_EQ(loaded.totalProductive, expected.totalProductive);
  EXPECT_EQ(loaded.totalSwitches, expected.totalSwitches);
  EXPECT_EQ(loaded.avgScore, expected.avgScore);
  EXPECT_EQ(loaded.firstHalfEnd, expected.firstHalfEnd);
  EXPECT_EQ(loaded.rangeMidpoint, expected.rangeMidpoint);
  ASSERT_EQ(loaded.coachingTips.size(), expected.coachingTips.size());
  for (size_t i = 0; i < expected.coachingTips.size(); ++i) {
    EXPECT_EQ(withoutId(loaded.coachingTips[i]), withoutId(expected.coachingTips[i])) << i;
  }

  const AppComparison rows = appComparison(loaded);
  const AppComparison expectedRows = appComparison(expected);
  ASSERT_EQ(rows.rows.size(), expectedRows.rows.size());
  for (size_t i = 0; i < expectedRows.rows.size(); ++i) {
    EXPECT_EQ(rows.rows[i].name, expectedRows.rows[i].name);
    EXPECT_EQ(rows.rows[i].thisWeek, expectedRows.rows[i].thisWeek);
    EXPECT_EQ(rows.rows[i].lastWeek, expectedRows.rows[i].lastWeek);
  }
  EXPECT_EQ(rows.barScale, expectedRows.barScale);
  EXPECT_EQ(rows.firstHalfRecords, expectedRows.firstHalfRecords);

  const ExportSummary exported = makeExportSummary(loaded, nullptr, Date());
  const ExportSummary expectedExport = makeExportSummary(expected, nullptr, Date());
  EXPECT_EQ(exported.summary.weeklyFocusScore, expectedExport.summary.weeklyFocusScore);
  EXPECT_EQ(exported.summary.totalProductiveTime, expectedExport.summary.totalProductiveTime);
  EXPECT_EQ(exported.summary.totalContextSwitches, expectedExport.summary.totalContextSwitches);
  EXPECT_EQ(exported.summary.weekStartDate, expectedExport.summary.weekStartDate);
  EXPECT_EQ(exported.summary.topInsight, expectedExport.summary.topInsight);
  EXPECT_EQ(dataRangeLabel(loaded.summaries, QString()), dataRangeLabel(expected.summaries, QString()));
}

TEST_F(ReportsModelTest, ALoadedRangeIsEachStoredDayAsTheDataStoreReadsItWhateverItsStoredValues) {
  // A month of days, filed when stored by the rules of the time, some of them damaged or partial.
  storeOn(at(2025, 2, 10, 12), workOn(at(2025, 2, 10)));  // the day before the range
  storeOn(at(2025, 2, 11, 12), workOn(at(2025, 2, 11), 40));
  storeOn(at(2025, 2, 20, 12), workOn(at(2025, 2, 20), 90));
  storeDay(1, workDay(1, 0));
  storeDay(2, distractedDay(2));
  // A summary that does not decode, beside records that do.
  storeDay(3, workDay(3, 1));
  store->suite().set(calendar::dailySummaryKey(day(3)), QByteArray("{\"id\": 3}"));
  // A summary without a record list: its own records are rebuilt.
  storeDay(4, workDay(4, 2));
  store->standard().remove(calendar::trackerDayKey(day(4)));
  // A record list without a summary.
  store->standard().set(calendar::trackerDayKey(day(5)), codec::encode(workDay(5, 3)));
  // A summary that decodes but for one of its embedded records, beside a good record list: the
  // whole summary does not decode.
  {
    storeDay(6, workDay(6, 0));
    const QString key = calendar::dailySummaryKey(day(6));
    QByteArray text = *store->suite().dataValue(key);
    text.replace("\"category\":\"Distracting\"", "\"category\":\"Games\"");
    store->suite().set(key, text);
    ASSERT_FALSE(codec::decodeDailySummary(text));
  }
  // A record list that does not decode: the summary's own records stand in.
  storeDay(7, distractedDay(7));
  store->standard().set(calendar::trackerDayKey(day(7)), QByteArray("[{]"));
  // Names that need escapes, or hold a byte order mark or characters beyond Latin-1, and
  // names that differ only in case.
  {
    std::vector<AppUsageRecord> records = workDay(8, 1);
    const QString names[] = {QStringLiteral("Say \"hi\"\\ \n now"), QStringLiteral("\uFEFFMarked"),
                             QStringLiteral("Caf\u00E9 \U0001F600"), QStringLiteral("code editor")};
    for (size_t i = 0; i < records.size(); ++i) {
      if (i % 3 == 0) records[i].appName = names[i / 3 % 4];
      if (i % 4 == 1) records[i].bundleIdentifier = records[i].bundleIdentifier.toUpper();
    }
    storeDay(8, records);
  }
  // No screen time, and records that do not decode.
  ASSERT_TRUE(SharedStore::saveDailySummary(store->suite(), DailySummary::empty(day(9, 12))));
  store->standard().set(calendar::trackerDayKey(day(9)), QByteArray("not json"));
  storeDay(10, weekendDay(10, true));
  storeDay(11, workDay(11, 3));
  storeDay(kToday, todaySoFar(kToday));
  // Rules changed since the days were stored: the editor is distracting now, and an unknown
  // application is filed.
  CategoryOverrides overrides = Categorizer::loadCategoryOverrides(store->standard());
  overrides.insert(QStringLiteral("com.example.editor"), AppCategory::distracting);
  overrides.insert(QStringLiteral("com.example.notes"), AppCategory::productive);
  Categorizer::saveCategoryOverrides(store->standard(), overrides);

  makeStore();
  load();
  ReportsModel& m = makeModel();
  m.setSelectedReport(ReportType::monthly);
  reload();
  const RangeBounds bounds = *rangeBounds(ReportType::monthly, {}, {}, clock::now());
  const LoadedRange expected = eachDayAsTheDataStoreReadsIt(*store, bounds, dataStore->todaySummary());
  // Only the 9th, without screen time, is left out: a day whose summary is missing or does not
  // decode counts by its records (the 3rd, 5th and 6th).
  EXPECT_EQ(datesOf(expected.summaries),
            (std::vector<QDate>{{2025, 2, 11}, {2025, 2, 20}, {2025, 3, 1}, {2025, 3, 2}, {2025, 3, 3}, {2025, 3, 4},
                                {2025, 3, 5}, {2025, 3, 6}, {2025, 3, 7}, {2025, 3, 8}, {2025, 3, 10}, {2025, 3, 11},
                                {2025, 3, 12}}));
  expectSameRange(m.range(), expected);

  // The same once more from the kept days, and after the rules change again.
  reload();
  expectSameRange(m.range(), expected);
  overrides.insert(QStringLiteral("com.example.social"), AppCategory::productive);
  Categorizer::saveCategoryOverrides(store->standard(), overrides);
  reload();
  expectSameRange(m.range(), eachDayAsTheDataStoreReadsIt(*store, bounds, dataStore->todaySummary()));
}

TEST(ExportSummaryTest, RoundingAveragesAndOneDayExports) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const auto scored = [](int dayOfMonth, int64_t score) {
    DailySummary d = DailySummary::empty(at(2025, 3, dayOfMonth, 12));
    d.totalScreenTime = 3600;
    d.productiveTime = 1800;
    d.contextSwitches = 4;
    d.focusScore = score;
    return d;
  };
  struct Case {
    std::vector<int64_t> scores;
    double average;
    int64_t exported;
  };
  for (const Case& c : {Case{{72, 73}, 72.5, 73}, Case{{72, 72, 72, 72, 73}, 72.2, 72}, Case{{70, 71, 71, 71}, 70.75, 71}}) {
    LoadedRange range;
    for (size_t i = 0; i < c.scores.size(); ++i) {
      range.summaries.push_back(scored(3 + static_cast<int>(i), c.scores[i]));
      range.scoreHistory.push_back({newId(), range.summaries.back().date, c.scores[i], {}});
    }
    range.summaries.push_back(DailySummary::empty(at(2025, 3, 20, 12)));  // a day without use counts nowhere
    computeTotals(range, ProductiveHours());
    EXPECT_DOUBLE_EQ(range.avgScore, c.average);
    const ExportSummary all = makeExportSummary(range, nullptr, Date());
    EXPECT_EQ(all.summary.weeklyFocusScore, c.exported);
    EXPECT_EQ(all.summary.days.size(), c.scores.size() + 1);
    EXPECT_EQ(all.summary.totalContextSwitches, static_cast<int64_t>(4 * c.scores.size()));
    EXPECT_EQ(all.summary.weekStartDate, range.summaries.front().date);

    // One day: that day's history entry only.
    const ExportSummary one = makeExportSummary(range, &range.summaries[1], Date());
    ASSERT_EQ(one.scoreHistory.size(), 1u);
    EXPECT_EQ(one.scoreHistory.front().score, c.scores[1]);
    EXPECT_EQ(one.summary.weeklyFocusScore, c.scores[1]);
    EXPECT_EQ(one.summary.days.size(), 1u);
  }

  // Corrupt stored counts add up without overflowing.
  LoadedRange huge;
  DailySummary corrupt = scored(3, 50);
  corrupt.contextSwitches = std::numeric_limits<int64_t>::max();
  huge.summaries = {corrupt, scored(4, 50)};
  computeTotals(huge, ProductiveHours());
  EXPECT_EQ(huge.totalSwitches, std::numeric_limits<int64_t>::max());
}

TEST(AppComparisonTest, HalvesMergeByNameAndTheMiddleDayCountsNowhere) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  using tamsindor::testing::sessionRecord;
  const auto dayWith = [](int dayOfMonth, std::vector<AppUsageRecord> records) {
    DailySummary d = DailySummary::empty(at(2025, 3, dayOfMonth, 12));
    d.totalScreenTime = 1;
    d.appUsageRecords = std::move(records);
    return d;
  };
  const auto rec = [](const char* name, int dayOfMonth, double hours) {
    const Date start = at(2025, 3, dayOfMonth, 9);
    return sessionRecord(QString::fromLatin1(name), AppCategory::productive, start, start + hours * 3600);
  };
  LoadedRange range;
  const RangeBounds bounds = *rangeBounds(ReportType::weekly, {}, {}, at(2025, 3, 12, 15));
  range.firstHalfEnd = bounds.firstHalfEnd;
  range.rangeMidpoint = bounds.rangeMidpoint;
  AppUsageRecord renamed = rec("Editor", 11, 1.5);
  renamed.bundleIdentifier = QStringLiteral("org.other.editor");
  range.summaries = {dayWith(6, {rec("Editor", 6, 2)}),
                     dayWith(9, {rec("Mail", 9, 9)}),  // the middle day
                     dayWith(10, {rec("Editor", 10, 0.5), rec("A", 10, 0.25), rec("B", 10, 0.2), rec("C", 10, 0.1),
                                  rec("D", 10, 0.05), rec("E", 10, 0.01)}),
                     dayWith(11, {renamed})};
  const AppComparison comparison = appComparison(range);
  ASSERT_EQ(comparison.rows.size(), 5u);
  EXPECT_EQ(comparison.rows[0].name, QStringLiteral("Editor"));
  EXPECT_DOUBLE_EQ(comparison.rows[0].thisWeek, 2.0);
  EXPECT_DOUBLE_EQ(comparison.rows[0].lastWeek, 2.0);
  EXPECT_EQ(comparison.rows[4].name, QStringLiteral("D"));
  EXPECT_EQ(comparison.rows[4].lastWeek, 0.0);
  EXPECT_EQ(comparison.barScale, 2.0);
  EXPECT_EQ(comparison.firstHalfRecords.size(), 1u);
  EXPECT_TRUE(hoursByAppName({}).isEmpty());

  // Less than an hour in all: the scale stays 1.
  range.summaries = {dayWith(10, {rec("A", 10, 0.5)})};
  EXPECT_EQ(appComparison(range).barScale, 1.0);
}

}  // namespace
