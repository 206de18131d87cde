// The Timeline screen against a data store that loads stored days for real: today as the data
// store publishes it, picking past days with the arrows (quickly too), the arrows at today, the
// day changing at midnight, the empty states, the summary cards of a day stored without its
// summary, collapsing hours by mouse and keyboard; plus a screenshot of a heavy day.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <random>

#include "app/screens.h"
#include "tests/support/app_services.h"
#include "core/format.h"
#include "core/summary_builder.h"
#include "core/work_pools.h"
#include "screens/timeline/timeline_activity_log.h"
#include "screens/timeline/timeline_view.h"
#include "shell/components/widget_kit.h"
#include "shell/app_state.h"
#include "shell/main_window_view.h"
#include "tests/screens/stored_days.h"
#include "tests/support/motion.h"

using namespace tamsindor;
using namespace screentest;

namespace {

class TimelineViewTest : public ScreenTest {
 protected:
  // The screen as the main window builds it, at the size the window gives it.
  std::unique_ptr<TimelineView> showTimeline() {
    auto view = std::make_unique<TimelineView>(*dataStore, store->standard());
    view->resize(1019, 820);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
  }
  // Waits until the selected past day has been read and shown.
  static void settle(TimelineView& view) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.state().isLoading(); }, 10000)) << "the day did not load";
  }
  static QStringList summaryTexts(const TimelineView& view) {
    QStringList texts;
    for (QLabel* label : view.summaryValues()) texts << label->text();
    return texts;
  }
  static QStringList splitTexts(const TimelineView& view) {
    QStringList texts;
    for (QLabel* label : view.splitPercents()) texts << label->text();
    return texts;
  }
  static QStringList expectedSummary(const DailySummary& summary) {
    return {formatDuration(summary.totalScreenTime), formatDuration(summary.productiveTime),
            formatDuration(summary.longestFocusStreak), QString::number(summary.contextSwitches)};
  }
};

TEST_F(TimelineViewTest, TodayFollowsThePublishedSummary) {
  storeWeek();
  makeStore();
  auto view = showTimeline();
  // Before the first load: today without anything to show.
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_FALSE(view->subtitleLabel()->isVisible());
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Today"));

  load();
  const DailySummary& today = dataStore->todaySummary();
  const TimelineState& state = view->state();
  EXPECT_FALSE(view->emptyState()->isVisible());
  EXPECT_TRUE(view->activityLog()->isVisible());
  EXPECT_FALSE(state.entries().empty());
  EXPECT_EQ(view->subtitleLabel()->text(), QStringLiteral("%1 activities \u00B7 %2 total")
                                                .arg(state.entries().size())
                                                .arg(formatDuration(today.totalScreenTime)));
  EXPECT_EQ(summaryTexts(*view), expectedSummary(today));
  EXPECT_EQ(view->daySummaryCard()->width(), 210);
  EXPECT_EQ(view->categorySplitCard()->width(), 210);
  const CategorySplit split = timeline::categorySplit(today);
  EXPECT_EQ(splitTexts(*view), (QStringList{QString::number(wholePercent(split.productive)) + "%",
                                            QString::number(wholePercent(split.distracting)) + "%",
                                            QString::number(wholePercent(split.neutral)) + "%"}));
  // Groups: every hour from 8 to 14 of today, latest first.
  std::vector<int> hours;
  for (TimelineHourGroupView* group : view->activityLog()->groupViews()) hours.push_back(group->hour());
  EXPECT_EQ(hours, (std::vector<int>{14, 13, 12, 11, 10, 9, 8}));
  EXPECT_EQ(view->activityLog()->groupViews().front()->header()->label(), QStringLiteral("2:00 PM"));
}

TEST_F(TimelineViewTest, TheArrowsPickDaysAndNeverPassTheCurrentMoment) {
  storeWeek();
  makeStore();
  load();
  auto view = showTimeline();
  TimelineState& state = view->state();

  QTest::mouseClick(view->previousButton(), Qt::LeftButton);
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Mar 11"));
  settle(*view);
  EXPECT_EQ(state.selectedDate(), day(11, 15));
  const DailySummary stored = DataStore::summaryForPastDay(*SharedStore::loadDailySummary(day(11)));
  EXPECT_EQ(summaryTexts(*view), expectedSummary(stored));
  EXPECT_EQ(state.entries().size(), timeline::buildDay(workDay(11, 3)).entries.size());
  EXPECT_EQ(state.hourGroups().front().id, 15);

  // Back to today at once, without a read; the past day stays where it was read.
  QTest::mouseClick(view->nextButton(), Qt::LeftButton);
  EXPECT_FALSE(state.isLoading());
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Today"));
  EXPECT_EQ(summaryTexts(*view), expectedSummary(dataStore->todaySummary()));
  EXPECT_EQ(state.pastRecords().size(), workDay(11, 3).size());

  // "Next day" on today: the current instant, still today.
  setNow(day(kToday, 15, 30));
  view->nextButton()->click();
  EXPECT_EQ(state.selectedDate(), day(kToday, 15, 30));
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Today"));

  // From yesterday at 18:00, "Next day" at 15:30 today selects 15:30 today.
  state.setSelectedDate(day(11, 18));
  settle(*view);
  view->nextButton()->click();
  EXPECT_EQ(state.selectedDate(), day(kToday, 15, 30));

  // A year back reads as month and day only.
  state.setSelectedDate(local(3, 12, 15).operator-(365.0 * 86400));
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Mar 12"));
}

TEST_F(TimelineViewTest, SteppingQuicklyShowsOnlyTheLastDayPicked) {
  storeWeek();
  makeStore();
  load();
  auto view = showTimeline();
  QSignalSpy loaded(&view->state(), &TimelineState::pastDayLoaded);
  for (int i = 0; i < 5; ++i) view->previousButton()->click();
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Mar 7"));
  settle(*view);
  // Every read started has come back to the main thread: only the read for the 7th was taken.
  ASSERT_TRUE(work::waitForIdle(QDeadlineTimer(20000)));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(loaded.count(), 1);
  const DailySummary stored = DataStore::summaryForPastDay(*SharedStore::loadDailySummary(day(7)));
  EXPECT_EQ(summaryTexts(*view), expectedSummary(stored));
  EXPECT_EQ(view->state().entries().size(), timeline::buildDay(distractedDay(7)).entries.size());
}

TEST_F(TimelineViewTest, EmptyDaysShowTheEmptyStateWithoutCards) {
  storeWeek();
  // The 5th holds only sessions under 30 seconds.
  auto shortOnes = sessions(day(5, 10), {{"com.example.editor", 0.4}, {"com.example.chat", 0.45}});
  storeDay(5, shortOnes);
  makeStore();
  load();
  auto view = showTimeline();
  for (const Date date : {day(5, 12), day(1, 12)}) {
    view->state().setSelectedDate(date);
    settle(*view);
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(view->dayContent()->isVisible());
    EXPECT_FALSE(view->subtitleLabel()->isVisible());
    EXPECT_TRUE(view->state().entries().empty());
  }
}

TEST_F(TimelineViewTest, ADayStoredWithoutItsSummaryShowsTheSummaryOfItsRecords) {
  storeWeek();
  store->suite().remove(calendar::dailySummaryKey(day(10)));
  makeStore();
  load();
  auto view = showTimeline();
  view->state().setSelectedDate(day(10, 12));
  settle(*view);
  const DailySummary built = SummaryBuilder::buildDailySummary(workDay(10, 0), day(10, 12));
  ASSERT_TRUE(built.hasData());
  EXPECT_EQ(summaryTexts(*view), expectedSummary(built));
  EXPECT_NE(view->subtitleLabel()->text().indexOf(formatDuration(built.totalScreenTime)), -1);
  EXPECT_NE(splitTexts(*view)[0], QStringLiteral("0%"));
  // Nothing was written back.
  EXPECT_FALSE(store->suite().contains(calendar::dailySummaryKey(day(10))));
}

TEST_F(TimelineViewTest, TodayBecomingYesterdayAtMidnightIsReadFromStorageAndFollowsItsWrites) {
  storeWeek();
  makeStore();
  load();
  auto view = showTimeline();
  TimelineState& state = view->state();
  ASSERT_TRUE(state.showsToday());

  setNow(day(kToday + 1, 0, 0) + 5.0);
  state.checkDayChange();
  EXPECT_FALSE(state.showsToday());
  settle(*view);
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Mar 12"));
  EXPECT_EQ(state.records().size(), todaySoFar(kToday).size());
  const DailySummary stored = DataStore::summaryForPastDay(*SharedStore::loadDailySummary(day(kToday)));
  EXPECT_EQ(summaryTexts(*view), expectedSummary(stored));

  // The tracker writes the day it rolled over from a moment later: the day is read again. A
  // write of another day is not.
  QSignalSpy reads(&state, &TimelineState::pastDayLoaded);
  storeDay(5, weekendDay(5, true));
  // A read would start once the writes announced meanwhile are gathered, at the next turn of the
  // event loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(state.isLoading());
  EXPECT_EQ(reads.count(), 0);
  auto finalRecords = todaySoFar(kToday);
  const auto lastSession = sessions(day(kToday, 23, 50), {{"com.example.video", 9}});
  finalRecords.insert(finalRecords.end(), lastSession.begin(), lastSession.end());
  storeDay(kToday, finalRecords);
  ASSERT_TRUE(reads.wait(5000));
  EXPECT_EQ(state.records().size(), finalRecords.size());
  EXPECT_EQ(state.hourGroups().front().id, 23);

  // And the other way: a clock set back makes it today again, from the data store.
  setNow(day(kToday, 16));
  state.checkDayChange();
  EXPECT_TRUE(state.showsToday());
  EXPECT_EQ(view->dayLabel()->text(), QStringLiteral("Today"));
}

TEST_F(TimelineViewTest, HoursCollapseByMouseAndKeyboardUntilTheDayChanges) {
  storeWeek();
  makeStore();
  load();
  auto view = showTimeline();
  TimelineActivityLog* log = view->activityLog();
  TimelineHourGroupView* fourteen = log->groupView(14);
  ASSERT_NE(fourteen, nullptr);
  const int runs = static_cast<int>(fourteen->rows()->rows().size());
  EXPECT_EQ(fourteen->header()->countText(), QString::number(runs) + (runs == 1 ? " app" : " apps"));

  // A click anywhere on the header collapses it, animated.
  QTest::mouseClick(fourteen->header(), Qt::LeftButton, {}, QPoint(fourteen->header()->width() - 30, 5));
  EXPECT_TRUE(log->collapsedHours().contains(14));
  EXPECT_TRUE(fourteen->header()->isCollapsed());
  ASSERT_TRUE(fourteen->isAnimating());
  tamsindor::testing::runToEnd(*tamsindor::testing::ownAnimation(*fourteen));
  EXPECT_FALSE(fourteen->isAnimating());
  EXPECT_FALSE(fourteen->rows()->isVisible());

  // Space on the focused header of hour 13 collapses it; Return expands it again.
  TimelineHourGroupView* thirteen = log->groupView(13);
  thirteen->header()->setFocus();
  QTest::keyClick(thirteen->header(), Qt::Key_Space);
  EXPECT_TRUE(log->collapsedHours().contains(13));
  QTest::keyClick(thirteen->header(), Qt::Key_Return);
  EXPECT_FALSE(log->collapsedHours().contains(13));
  ASSERT_TRUE(thirteen->isAnimating());
  tamsindor::testing::runToEnd(*tamsindor::testing::ownAnimation(*thirteen));
  EXPECT_FALSE(thirteen->isAnimating());
  EXPECT_EQ(thirteen->rows()->height(), thirteen->rows()->fullHeight());

  // New runs of the day (a reload that adds one at 14:50) keep hour 14 collapsed, with its new
  // count.
  auto records = dataStore->todaySummary().appUsageRecords;
  const auto added = sessions(day(kToday, 14, 50), {{"com.example.mail", 5}});
  records.insert(records.end(), added.begin(), added.end());
  const TimelineDay more = timeline::buildDay(records);
  log->setDay(more.hourGroups, more.sessions.size(), more.entries.size());
  EXPECT_EQ(log->groupView(14), fourteen);
  EXPECT_TRUE(fourteen->header()->isCollapsed());
  EXPECT_FALSE(fourteen->rows()->isVisible());
  EXPECT_EQ(fourteen->rows()->rows().size(), static_cast<size_t>(runs + 1));

  // Another day and back: every hour is expanded again.
  view->previousButton()->click();
  view->nextButton()->click();
  EXPECT_TRUE(log->collapsedHours().isEmpty());
  EXPECT_TRUE(log->groupView(14)->rows()->isVisible());
}

TEST_F(TimelineViewTest, RowsShowCountsDeepWorkTimesAndDurations) {
  const Date nine = day(10, 9, 5);
  std::vector<AppUsageRecord> records = sessions(nine, {{"com.example.editor", 21}, {"com.example.editor", 12},
                                                        {"com.example.editor", 32}});
  // Three editor sessions 3 s apart: one run of three, 65 minutes, with deep work.
  const TimelineDay day = timeline::buildDay(records);
  ASSERT_EQ(day.entries.size(), 1u);
  const auto rows = TimelineHourRows::rowsFor(day.entries, QLocale(QLocale::English, QLocale::UnitedStates));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].countText, QStringLiteral("3\u00D7"));
  EXPECT_TRUE(rows[0].deepWork);
  EXPECT_EQ(rows[0].duration, QStringLiteral("1h 05m"));
  EXPECT_EQ(rows[0].categoryText, QStringLiteral("Productive"));
  EXPECT_EQ(rows[0].timeSpan, QStringLiteral("9:05\u202FAM \u2013 10:10\u202FAM").replace(QChar(0x202F), QChar(' ')));

  // The merge note beside the title shows only when something merged.
  storeWeek();
  storeDay(10, records);
  makeStore();
  load();
  auto view = showTimeline();
  view->state().setSelectedDate(screentest::day(10, 12));
  settle(*view);
  EXPECT_TRUE(view->activityLog()->mergeLabel()->isVisible());
  EXPECT_EQ(view->activityLog()->mergeLabel()->text(), QStringLiteral("3 sessions \u2192 1 entries"));
  view->state().setSelectedDate(screentest::day(7, 12));
  settle(*view);
  EXPECT_FALSE(view->activityLog()->mergeLabel()->isVisible());
}

// A heavy day: some four hundred sessions from 8:00 to 20:00, bursts of quick switches between
// stretches of work, always the same.
std::vector<AppUsageRecord> heavyDay(int d) {
  std::mt19937 random(20250311);
  std::vector<QString> bundles;
  for (const auto& [bundle, app] : apps()) bundles.push_back(bundle);
  std::vector<AppUsageRecord> records;
  Date t = day(d, 8);
  const Date end = day(d, 20);
  for (int i = 0; t < end; ++i) {
    const bool burst = i % 30 < 20;
    const double minutes = burst ? std::uniform_real_distribution<double>(0.2, 1.5)(random)
                                 : std::uniform_real_distribution<double>(1.0, 25.0)(random);
    const QString& bundle = bundles[random() % bundles.size()];
    auto one = sessions(t, {{apps().at(bundle).bundle, minutes}});
    records.push_back(one.front());
    t = one.front().endTime + std::uniform_real_distribution<double>(1.0, burst ? 10.0 : 60.0)(random);
  }
  return records;
}

TEST_F(TimelineViewTest, ScreenshotOfAHeavyDayInTheMainWindow) {
  // The collapsed hour drawn closed, without waiting for its animation.
  const tamsindor::testing::ReducedMotion still;
  storeWeek();
  storeDay(11, heavyDay(11));
  store->standard().set(MainWindowView::kSizeMigratedKey, true);
  makeStore();
  load();
  AppState appState(store->standard());
  tamsindor::testing::AppServices services(store->standard());
  appState.setSelectedTab(AppState::SidebarTab::timeline);
  MainWindowView window(appState, *dataStore, services.screens());
  window.resize(MainWindowView::kDefaultWidth, MainWindowView::kDefaultHeight);
  window.show();
  auto* view = qobject_cast<TimelineView*>(window.tabContent());
  ASSERT_NE(view, nullptr);
  view->previousButton()->click();
  settle(*view);
  EXPECT_GT(view->state().entries().size(), 100u);
  // Collapse one hour so the picture shows both kinds of header.
  view->activityLog()->toggleHour(static_cast<int>(view->state().hourGroups()[1].id));
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("timeline.png"))));
  // At the smallest window the names give way to the figures.
  window.resize(MainWindowView::kMinimumWidth, MainWindowView::kMinimumHeight);
  QCoreApplication::processEvents();
  ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("timeline_narrow.png"))));
  window.resize(MainWindowView::kDefaultWidth, MainWindowView::kDefaultHeight);

  view->state().setSelectedDate(day(1, 12));
  settle(*view);
  ASSERT_TRUE(window.grab().save(screenshotPath(QStringLiteral("timeline_empty.png"))));
}

}  // namespace
