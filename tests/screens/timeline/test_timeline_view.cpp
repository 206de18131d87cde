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
#include "tests/support/stored_days.h"
#include "tests/support/motion.h"

using namespace tamsindor;
using namespace screentest;

namespace {

class TimelineViewTest : public ScreenTest {
 protected:
  // The screen as the main window builds it, at the size the window gives it.
  std::unique_ptr<TimelineView> showTimeline() {
    auto view = std::make_unique<TimelineView>(*dataStore, store->standard(), store->suite());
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
  const TimelineLogModel* model = view->activityLog()->model();
  EXPECT_EQ(model->hours(), (std::vector<int>{14, 13, 12, 11, 10, 9, 8}));
  ASSERT_GT(model->rowCount(), 1);
  EXPECT_TRUE(model->index(0).data(TimelineLogModel::IsHeaderRole).toBool());
  EXPECT_EQ(model->index(0).data().toString(), QStringLiteral("2:00 PM"));
  // Every hour's header is followed by its runs, latest first, each readable as a whole.
  const std::vector<HourGroup>& groups = view->state().hourGroups();
  int row = 0;
  for (const HourGroup& group : groups) {
    const QModelIndex header = model->index(row++);
    EXPECT_EQ(header.data(Qt::AccessibleTextRole).toString(),
              group.label + ", " + TimelineLogModel::countText(static_cast<int>(group.entries.size())));
    EXPECT_EQ(header.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Expanded"));
    for (const TimelineEntry& entry : group.entries) {
      const QModelIndex run = model->index(row++);
      EXPECT_FALSE(run.data(TimelineLogModel::IsHeaderRole).toBool());
      EXPECT_EQ(run.data().toString(), entry.appName);
      const QString spoken = run.data(Qt::AccessibleTextRole).toString();
      EXPECT_TRUE(spoken.startsWith(entry.appName + ", " + rawValue(entry.category))) << spoken.toStdString();
    }
  }
  EXPECT_EQ(row, model->rowCount());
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
  const DailySummary stored = DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(11)));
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
  const DailySummary stored = DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(7)));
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
  const DailySummary built = SummaryBuilder::buildDailySummary(workDay(10, 0), day(10, 12), store->standard());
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
  const DailySummary stored = DataStore::summaryForPastDay(store->standard(), *SharedStore::loadDailySummary(store->suite(), day(kToday)));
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
  TimelineLogModel* model = log->model();
  TimelineLogView* list = log->view();
  const int fourteen = model->headerRow(14);
  ASSERT_GE(fourteen, 0);
  const int runs = model->index(fourteen).data(TimelineLogModel::RunCountRole).toInt();
  ASSERT_GT(runs, 0);
  EXPECT_EQ(model->index(fourteen).data(TimelineLogModel::CountTextRole).toString(),
            QString::number(runs) + (runs == 1 ? " app" : " apps"));
  const int fullHeight = list->height();
  EXPECT_EQ(fullHeight, list->contentHeight());

  // A click anywhere on the header collapses it, animated.
  const QRect header = list->visualRect(model->index(fourteen));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(header.right() - 30, header.top() + 5));
  EXPECT_TRUE(log->collapsedHours().contains(14));
  EXPECT_TRUE(model->index(fourteen).data(TimelineLogModel::CollapsedRole).toBool());
  EXPECT_EQ(model->index(fourteen).data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Collapsed"));
  ASSERT_TRUE(list->isAnimating(14));
  // Half way the hour's runs show in part, from the top down.
  tamsindor::testing::holdAt(*list->animation(14), 90);
  const int halfway = list->height();
  EXPECT_LT(halfway, fullHeight);
  EXPECT_GT(halfway, fullHeight - TimelineLogDelegate::runsHeight(runs));
  tamsindor::testing::runToEnd(*list->animation(14));
  EXPECT_FALSE(list->isAnimating(14));
  for (int row = fourteen + 1; row <= fourteen + runs; ++row) EXPECT_TRUE(list->isRowHidden(row)) << row;
  EXPECT_EQ(list->height(), fullHeight - TimelineLogDelegate::runsHeight(runs));

  // Space on the current header of hour 13 collapses it; Return expands it again. Down and Up
  // move between the rows shown, passing over the closed hour's runs.
  const int thirteen = model->headerRow(13);
  const int thirteenRuns = model->index(thirteen).data(TimelineLogModel::RunCountRole).toInt();
  list->setFocus();
  list->setCurrentIndex(model->index(fourteen));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), thirteen);
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_TRUE(log->collapsedHours().contains(13));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(log->collapsedHours().contains(13));
  ASSERT_TRUE(list->isAnimating(13));
  tamsindor::testing::runToEnd(*list->animation(13));
  EXPECT_FALSE(list->isAnimating(13));
  EXPECT_FALSE(list->isRowHidden(thirteen + 1));
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), thirteen + 1);
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(list->currentIndex().row(), fourteen);
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(list->currentIndex().row(), model->rowCount() - 1);
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(list->currentIndex().row(), 0);
  // Enter on a run opens nothing.
  list->setCurrentIndex(model->index(thirteen + 1));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(log->collapsedHours().contains(13));
  EXPECT_EQ(thirteenRuns, model->index(thirteen).data(TimelineLogModel::RunCountRole).toInt());

  // New runs of the day (a reload that adds one at 14:50) keep hour 14 collapsed, with its new
  // count: the run is inserted, nothing is reset, and the current row stays on its run.
  const QPersistentModelIndex current = list->currentIndex();
  const QString currentName = current.data().toString();
  const int resets = model->resetCount();
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  auto records = dataStore->todaySummary().appUsageRecords;
  const auto added = sessions(day(kToday, 14, 50), {{"com.example.mail", 5}});
  records.insert(records.end(), added.begin(), added.end());
  const TimelineDay more = timeline::buildDay(records);
  log->setDay(more.hourGroups, more.sessions.size(), more.entries.size());
  EXPECT_EQ(model->resetCount(), resets);
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted.front().at(1).toInt(), fourteen + 1);
  EXPECT_EQ(inserted.front().at(2).toInt(), fourteen + 1);
  EXPECT_EQ(list->currentIndex(), QModelIndex(current));
  EXPECT_EQ(list->currentIndex().data().toString(), currentName);
  EXPECT_TRUE(model->index(fourteen).data(TimelineLogModel::CollapsedRole).toBool());
  EXPECT_EQ(model->index(fourteen).data(TimelineLogModel::RunCountRole).toInt(), runs + 1);
  for (int row = fourteen + 1; row <= fourteen + runs + 1; ++row) EXPECT_TRUE(list->isRowHidden(row)) << row;
  EXPECT_EQ(list->height(), list->contentHeight());

  // Another day and back: every hour is expanded again.
  view->previousButton()->click();
  view->nextButton()->click();
  EXPECT_TRUE(log->collapsedHours().isEmpty());
  const int again = model->headerRow(14);
  ASSERT_GE(again, 0);
  EXPECT_FALSE(model->index(again).data(TimelineLogModel::CollapsedRole).toBool());
  EXPECT_FALSE(list->isRowHidden(again + 1));
}

TEST_F(TimelineViewTest, AReloadWithTheSameRunsChangesNoRowAndAChangedRunOnlyItsOwn) {
  storeWeek();
  makeStore();
  load();
  auto view = showTimeline();
  TimelineActivityLog* log = view->activityLog();
  TimelineLogModel* model = log->model();
  const std::vector<HourGroup> groups = view->state().hourGroups();
  const TimelineDay same = timeline::buildDay(dataStore->todaySummary().appUsageRecords);

  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  log->setDay(same.hourGroups, same.sessions.size(), same.entries.size());
  EXPECT_EQ(changed.size() + inserted.size() + removed.size() + reset.size(), 0);

  // The latest run grows: only its own row and nothing else changes.
  std::vector<HourGroup> longer = same.hourGroups;
  longer.front().entries.front().totalDuration += 3600;
  log->setDay(longer, same.sessions.size(), same.entries.size());
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.front().at(0).value<QModelIndex>().row(), 1);
  EXPECT_EQ(inserted.size() + removed.size() + reset.size(), 0);

  // An hour gone: its header and runs are removed, the rest stays.
  std::vector<HourGroup> fewer(longer.begin() + 1, longer.end());
  const int firstRuns = static_cast<int>(longer.front().entries.size());
  log->setDay(fewer, same.sessions.size(), same.entries.size());
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed.front().at(1).toInt(), 0);
  EXPECT_EQ(removed.front().at(2).toInt(), firstRuns);
  EXPECT_EQ(reset.size(), 0);
  EXPECT_EQ(model->hours().front(), static_cast<int>(fewer.front().id));
  EXPECT_EQ(log->view()->height(), log->view()->contentHeight());
}

TEST_F(TimelineViewTest, RowsShowCountsDeepWorkTimesAndDurations) {
  const Date nine = day(10, 9, 5);
  std::vector<AppUsageRecord> records = sessions(nine, {{"com.example.editor", 21}, {"com.example.editor", 12},
                                                        {"com.example.editor", 32}});
  // Three editor sessions 3 s apart: one run of three, 65 minutes, with deep work.
  const TimelineDay day = timeline::buildDay(records);
  ASSERT_EQ(day.entries.size(), 1u);
  const auto rows = TimelineRunRow::rowsFor(day.entries, QLocale(QLocale::English, QLocale::UnitedStates));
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
  tamsindor::testing::AppServices services(*store, *tracker);
  appState.setSelectedTab(AppState::SidebarTab::timeline);
  MainWindowView window(appState, *dataStore, services.storageNotice, services.screens());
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
