// The Analytics screen: its grouping, category totals, hourly averages and peak window as plain
// functions; then the page against a data store that loads stored days for real: the empty
// states, a full week, the table's expand and collapse by mouse and keyboard, when the table is
// regrouped, the week the heatmap names, and a screenshot of a heavy week.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>

#include "core/format.h"
#include "screens/analytics/analytics_data.h"
#include "screens/analytics/analytics_table.h"
#include "screens/analytics/analytics_view.h"
#include "shell/components/charts/donut_chart.h"
#include "shell/components/charts/heatmap_chart.h"
#include "shell/components/charts/hourly_bar_chart.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "tests/support/stored_days.h"
#include "tests/support/motion.h"
#include "tests/support/records.h"

using namespace tamsindor;
using namespace tamsindor::analytics;
using namespace screentest;
using tamsindor::testing::sessionRecord;

namespace {

AppUsageRecord record(const QString& name, AppCategory category, Date start, double seconds) {
  return sessionRecord(name, category, start, start + seconds);
}

// ---- Pure ---------------------------------------------------------------------------------------

class AnalyticsDataTest : public ScreenTest {};

TEST_F(AnalyticsDataTest, GroupsByShownNameSortsSessionsAndTotals) {
  AppUsageRecord late = record("Editor", AppCategory::productive, day(kToday, 14), 600);
  AppUsageRecord early = record("Editor", AppCategory::utilities, day(kToday, 9), 300);
  early.bundleIdentifier = QStringLiteral("org.other.editor");  // another program of the same name
  AppUsageRecord sameStart = record("Editor", AppCategory::neutral, day(kToday, 9), 100);
  const AppUsageRecord chat = record("Chat", AppCategory::communication, day(kToday, 10), 1000);
  const AppUsageRecord upper = record("editor", AppCategory::productive, day(kToday, 11), 5);

  const std::vector<GroupedAppStat> stats = groupedStats({chat, late, early, sameStart, upper});
  ASSERT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats[0].appName, QStringLiteral("Chat"));
  EXPECT_EQ(stats[1].appName, QStringLiteral("Editor"));
  EXPECT_DOUBLE_EQ(stats[1].totalTime, 1000);
  // Earliest first; equal starts keep their stored order; the category is the earliest's.
  ASSERT_EQ(stats[1].sessions.size(), 3u);
  EXPECT_EQ(stats[1].sessions[0].id, early.id);
  EXPECT_EQ(stats[1].sessions[1].id, sameStart.id);
  EXPECT_EQ(stats[1].category, AppCategory::utilities);
  EXPECT_EQ(stats[2].appName, QStringLiteral("editor"));  // names compare exactly
  // Equal totals keep the order of first appearance.
  EXPECT_EQ(stats[0].totalTime, stats[1].totalTime);
  EXPECT_TRUE(groupedStats({}).empty());

  const GroupedAppStat one{QStringLiteral("A"), AppCategory::neutral, 42, {chat}};
  EXPECT_DOUBLE_EQ(averageSession(one), 42);
  GroupedAppStat three{QStringLiteral("B"), AppCategory::neutral, 100, {chat, chat, chat}};
  EXPECT_EQ(formatDuration(averageSession(three)), QStringLiteral("33s"));
}

TEST_F(AnalyticsDataTest, CategoryTotalsAndShares) {
  const std::vector<AppUsageRecord> records = {
      record("Video", AppCategory::entertainment, day(kToday, 9), 600),
      record("Editor", AppCategory::productive, day(kToday, 10), 600),
      record("Notes", AppCategory::neutral, day(kToday, 11), 0),
      record("Mail", AppCategory::communication, day(kToday, 12), 600),
  };
  const CategorySeconds totals = categoryTotals(records);
  // Declaration order, categories without time left out.
  ASSERT_EQ(totals.size(), 3u);
  EXPECT_EQ(totals[0].first, AppCategory::productive);
  EXPECT_EQ(totals[1].first, AppCategory::communication);
  EXPECT_EQ(totals[2].first, AppCategory::entertainment);
  EXPECT_EQ(categoryShareText(600, 1800), QStringLiteral("33%"));
  EXPECT_EQ(categoryShareText(29, 50), QStringLiteral("58%"));  // never 57 by rounding error
  EXPECT_EQ(categoryShareText(999, 1000), QStringLiteral("99%"));
  EXPECT_EQ(categoryShareText(5, 0), QStringLiteral("0%"));
  EXPECT_TRUE(categoryTotals({}).empty());
}

TEST_F(AnalyticsDataTest, HourlyAveragesOverTheElapsedDays) {
  const std::vector<Date> week = weekDates(day(kToday, 15), store->standard());  // Monday 10 to Sunday 16
  EXPECT_EQ(elapsedDays(week, day(kToday, 15)), 3);
  EXPECT_EQ(elapsedDays(week, day(10, 0)), 1);  // midnight of the first day counts
  EXPECT_EQ(elapsedDays(week, day(9, 23)), 0);

  HeatmapRows rows(7, std::vector<double>(24, 0.0));
  rows[0][9] = 0.9;
  rows[1][9] = 0.3;
  rows[2].resize(9);  // a short row counts 0 for the hours it lacks
  rows[3][9] = 1.0;   // a day not yet begun
  HourlyValues averages = hourlyAverages(rows, 3);
  ASSERT_EQ(averages.size(), 15u);
  EXPECT_EQ(averages.front().first, 7);
  EXPECT_EQ(averages.back().first, 21);
  EXPECT_DOUBLE_EQ(averages[2].second, 0.4);
  // First day of the week: the day's own values; fewer rows than days: the rows' count.
  EXPECT_DOUBLE_EQ(hourlyAverages(rows, 1)[2].second, 0.9);
  EXPECT_DOUBLE_EQ(hourlyAverages({{0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5}}, 3)[2].second, 0.5);
  // Before the first load there are no rows: every average 0, no insight.
  averages = hourlyAverages({}, 3);
  EXPECT_TRUE(std::all_of(averages.begin(), averages.end(), [](const auto& p) { return p.second == 0.0; }));
  EXPECT_FALSE(peakWindowInsight(averages).has_value());
}

TEST_F(AnalyticsDataTest, PeakWindowTakesTheEarliestLargestHour) {
  HourlyValues averages;
  for (int h = 7; h <= 21; ++h) averages.emplace_back(h, 0.1);
  averages[4].second = 0.6;  // 11
  averages[9].second = 0.6;  // 16, a tie
  EXPECT_EQ(peakHour(averages)->first, 11);
  EXPECT_EQ(*peakWindowInsight(averages), QStringLiteral("Your **peak focus window** is 11am\u20131pm"));
  const std::pair<int, const char*> cases[] = {
      {10, "10am\u201312pm"}, {21, "9pm\u201311pm"}, {7, "7am\u20139am"}, {22, "10pm\u201311pm"}};
  for (const auto& [hour, window] : cases) {
    EXPECT_EQ(peakWindowInsight(hour), QStringLiteral("Your **peak focus window** is ") + QString::fromUtf8(window));
  }
}

// ---- The page -----------------------------------------------------------------------------------

class AnalyticsViewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    applyDarkPalette(*qApp);
  }
  void TearDown() override {
    unsetenv("TAMSINDOR_REDUCE_MOTION");
    ScreenTest::TearDown();
  }
  std::unique_ptr<AnalyticsView> showView() {
    auto view = std::make_unique<AnalyticsView>(*dataStore);
    view->resize(1019, 820);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
  }
};

TEST_F(AnalyticsViewTest, WithoutDataEveryCardShowsItsEmptyState) {
  makeStore();
  auto view = showView();
  ASSERT_FALSE(dataStore->hasEverLoaded());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before the first load" : "after a load of nothing");
    EXPECT_FALSE(view->donut()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->categoryEmptyState()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->hourlyChart()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->hourlyEmptyState()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->table()->rows().empty());
    EXPECT_TRUE(view->table()->emptyLabel()->isVisibleTo(view.get()));
    EXPECT_EQ(view->table()->emptyLabel()->text(), QStringLiteral("No app data recorded yet"));
    EXPECT_TRUE(view->table()->headerRow()->isVisibleTo(view.get()));
    // The heatmap is drawn all the same, with the current week's days.
    EXPECT_TRUE(view->heatmap()->isVisibleTo(view.get()));
    EXPECT_EQ(view->heatmap()->dayLabels().size(), 7);
    if (pass == 0) load();
  }
}

TEST_F(AnalyticsViewTest, AFullWeekFillsTheChartsAndTheTable) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  const DailySummary& today = dataStore->todaySummary();

  EXPECT_EQ(view->heatmap()->data(), dataStore->hourlyHeatmapData());
  EXPECT_EQ(view->heatmap()->dayLabels().front(), QStringLiteral("Mon"));

  EXPECT_EQ(view->categoryTotals(), categoryTotals(today.appUsageRecords));
  EXPECT_EQ(view->donut()->categories(), view->categoryTotals());
  ASSERT_EQ(view->legendRows().size(), view->categoryTotals().size());
  double sum = 0;
  for (const auto& pair : view->categoryTotals()) sum += pair.second;
  for (size_t i = 0; i < view->legendRows().size(); ++i) {
    EXPECT_EQ(view->legendRows()[i]->category(), view->categoryTotals()[i].first);
    EXPECT_EQ(view->legendRows()[i]->shareText(), categoryShareText(view->categoryTotals()[i].second, sum));
  }

  // Monday to Wednesday have begun: the means of the heatmap's first three rows.
  const HourlyValues expected = hourlyAverages(dataStore->hourlyHeatmapData(), 3);
  EXPECT_EQ(view->hourlyAverages(), expected);
  EXPECT_TRUE(view->hourlyChart()->isVisibleTo(view.get()));
  ASSERT_TRUE(view->insightRow()->isVisibleTo(view.get()));
  EXPECT_EQ(view->insightLabel()->text(), *peakWindowInsight(expected));
  EXPECT_EQ(view->insightLabel()->textFormat(), Qt::MarkdownText);

  const std::vector<GroupedAppStat> stats = groupedStats(today.appUsageRecords);
  ASSERT_EQ(view->cachedGroupedStats(), stats);
  ASSERT_EQ(view->table()->rows().size(), stats.size());
  const AppRow* first = view->table()->rows().front();
  EXPECT_EQ(first->totalLabel()->text(), formatDuration(stats.front().totalTime));
  EXPECT_EQ(first->sessionsLabel()->text(), QString::number(stats.front().sessions.size()));
  EXPECT_EQ(first->averageLabel()->text(), formatDuration(averageSession(stats.front())));
  EXPECT_EQ(first->categoryLabel()->text(), rawValue(stats.front().category));
}

TEST_F(AnalyticsViewTest, RowsExpandAndCollapseByMouseAndKeyboard) {
  // The editor twice (one long productive session), a scattered video, a chat.
  storeDay(kToday, sessions(day(kToday, 9), {{"com.example.editor", 20},
                                             {"com.example.chat", 0.5},
                                             {"com.example.editor", 19.99},
                                             {"com.example.video", 120}}));
  makeStore();
  load();
  auto view = showView();
  const auto& rows = view->table()->rows();
  ASSERT_EQ(rows.size(), 3u);
  AppRow* video = rows[0];
  AppRow* editor = rows[1];
  ASSERT_EQ(editor->stat().appName, QStringLiteral("Code Editor"));
  EXPECT_EQ(editor->chevron()->symbolName(), QStringLiteral("chevron.down"));
  EXPECT_EQ(editor->tileSymbol()->symbolName(), QStringLiteral("checkmark.circle.fill"));  // productive's own
  EXPECT_EQ(video->tileSymbol()->symbolName(), QStringLiteral("play.circle.fill"));

  QTest::mouseClick(video->button(), Qt::LeftButton, {}, QPoint(300, 10));
  ASSERT_EQ(view->expandedApp(), QStringLiteral("Video Player"));
  EXPECT_EQ(video->tileSymbol()->symbolName(), QStringLiteral("checkmark.circle.fill"));
  EXPECT_EQ(video->chevron()->symbolName(), QStringLiteral("chevron.up"));
  ASSERT_EQ(video->sessionLines().size(), 1u);
  // Two hours of entertainment is not deep work.
  EXPECT_FALSE(video->sessionLines().front()->hasDeepWorkBadge());
  const AppUsageRecord& played = video->stat().sessions.front();
  EXPECT_EQ(video->sessionLines().front()->timesText(),
            sessionTimeText(played.startTime) + QStringLiteral(" \u2192 ") + sessionTimeText(played.endTime));
  EXPECT_EQ(sessionTimeText(day(kToday, 9, 41)).left(4), QStringLiteral("9:41"));

  // Clicking another row moves the expansion there.
  QTest::mouseClick(editor->button(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(view->expandedApp(), QStringLiteral("Code Editor"));
  EXPECT_FALSE(video->isExpanded());
  EXPECT_TRUE(video->sessionLines().empty());
  const std::vector<SessionLine*> lines = editor->sessionLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0]->hasDeepWorkBadge());   // exactly 1200 s
  EXPECT_FALSE(lines[1]->hasDeepWorkBadge());  // 1199.4 s
  EXPECT_EQ(lines[0]->durationText(), QStringLiteral("20m"));

  // From the keyboard: the focused row toggles with Space and shows its focus.
  editor->button()->setFocus();
  QTest::keyClick(editor->button(), Qt::Key_Space);
  EXPECT_FALSE(view->expandedApp().has_value());
  EXPECT_EQ(editor->chevron()->symbolName(), QStringLiteral("chevron.down"));
  EXPECT_EQ(editor->button()->focusPolicy(), Qt::StrongFocus);
  QTest::keyClick(editor->button(), Qt::Key_Space);
  EXPECT_EQ(view->expandedApp(), QStringLiteral("Code Editor"));
  QTest::mouseClick(editor->button(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(view->expandedApp().has_value());
}

TEST_F(AnalyticsViewTest, SessionsSlideAndFadeInAndOutAndTurnRoundMidway) {
  setenv("TAMSINDOR_REDUCE_MOTION", "0", 1);
  storeDay(kToday, sessions(day(kToday, 9), {{"com.example.editor", 20},
                                             {"com.example.chat", 0.5},
                                             {"com.example.editor", 19.99},
                                             {"com.example.video", 120},
                                             {"com.example.editor", 5}}));
  makeStore();
  load();
  auto view = showView();
  view->resize(1019, 1400);  // the whole page in view
  QCoreApplication::processEvents();
  const auto& rows = view->table()->rows();
  ASSERT_EQ(rows.size(), 3u);
  AppRow* editor = rows[1];
  AppRow* chat = rows[2];
  ASSERT_EQ(editor->stat().appName, QStringLiteral("Code Editor"));
  auto* animation = editor->findChild<QVariantAnimation*>();
  ASSERT_NE(animation, nullptr);
  const int chatTop = chat->y();
  const auto fade = [editor] { return qobject_cast<QGraphicsOpacityEffect*>(editor->sessionList()->graphicsEffect()); };
  // What the window holds of the table: the painting as it was done, piece by piece, not drawn
  // anew. Its repaints reach the window once the event loop has run them.
  const auto onScreen = [&view] {
    const QRect table(view->table()->mapTo(view.get(), QPoint(0, 0)), view->table()->size());
    return view->screen()->grabWindow(view->winId()).toImage().copy(table);
  };
  const auto comesToShow = [&onScreen](const QImage& expected) {
    return QTest::qWaitFor([&] { return onScreen() == expected; }, 5000);
  };
  // The rows below follow the list's space once the layouts have run.
  const auto chatSettlesAt = [chat](int y) { return QTest::qWaitFor([&] { return chat->y() == y; }, 5000); };

  editor->button()->setFocus();
  // The reference picture, drawn whole now.
  view->repaint();
  const QImage before = onScreen();
  ASSERT_FALSE(before.isNull());
  QTest::keyClick(editor->button(), Qt::Key_Space);
  ASSERT_TRUE(editor->isAnimating());
  ASSERT_EQ(editor->sessionLines().size(), 3u);
  const int full = editor->sessionList()->sizeHint().height();
  ASSERT_GT(full, 0);

  // Held midway: the list has part of its space, stands partly under the row, is half faded,
  // and the rows below have moved down by as much.
  tamsindor::testing::holdAt(*animation, animation->duration() / 2);
  EXPECT_DOUBLE_EQ(editor->motion().progress(), 0.5);
  const SessionListFrame mid = SessionListMotion::frameAt(editor->motion().progress(), full);
  EXPECT_GT(mid.height, 0);
  EXPECT_LT(mid.height, full);
  EXPECT_EQ(editor->sessionClip()->height(), mid.height);
  EXPECT_EQ(editor->sessionList()->y(), mid.contentOffset);
  EXPECT_TRUE(fade()->isEnabled());
  EXPECT_DOUBLE_EQ(fade()->opacity(), mid.opacity);
  EXPECT_TRUE(chatSettlesAt(chatTop + mid.height)) << chat->y() << " instead of " << chatTop + mid.height;
  EXPECT_TRUE(view->grab().toImage().save(screenshotPath(QStringLiteral("analytics-expanding.png"))));

  // A second toggle turns it round from where it stands, back up and away.
  QTest::keyClick(editor->button(), Qt::Key_Space);
  EXPECT_FALSE(editor->isExpanded());
  EXPECT_TRUE(editor->isAnimating());
  EXPECT_EQ(editor->motion().frame(full), mid);
  EXPECT_EQ(editor->sessionClip()->minimumHeight(), mid.height);
  EXPECT_TRUE(editor->sessionLines().empty());
  ASSERT_EQ(animation->duration(), 100) << "half the way back takes half the time";
  tamsindor::testing::runToEnd(*animation);
  EXPECT_FALSE(editor->isAnimating());
  EXPECT_EQ(editor->sessionList(), nullptr);
  EXPECT_FALSE(editor->sessionClip()->isVisible());
  // The row keeps the focus, and nothing of the sessions is left on the screen.
  EXPECT_TRUE(editor->button()->hasFocus());
  EXPECT_TRUE(chatSettlesAt(chatTop)) << chat->y() << " instead of " << chatTop;
  EXPECT_TRUE(comesToShow(before)) << "the table on the screen is not as it was before";

  // All the way in: at rest it takes its whole height and is drawn without the fade.
  QTest::mouseClick(editor->button(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(editor->isAnimating());
  tamsindor::testing::runToEnd(*animation);
  EXPECT_FALSE(editor->isAnimating());
  EXPECT_EQ(editor->sessionClip()->height(), full);
  EXPECT_EQ(editor->sessionList()->y(), 0);
  EXPECT_FALSE(fade()->isEnabled());
  EXPECT_TRUE(chatSettlesAt(chatTop + full)) << chat->y() << " instead of " << chatTop + full;
  EXPECT_TRUE(view->grab().toImage().save(screenshotPath(QStringLiteral("analytics-expanded.png"))));

  // With less motion asked for it goes and comes at once.
  setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
  QTest::mouseClick(editor->button(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(editor->isAnimating());
  EXPECT_EQ(editor->sessionList(), nullptr);
  QTest::mouseClick(editor->button(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(editor->isAnimating());
  EXPECT_EQ(editor->sessionClip()->minimumHeight(), full);
  EXPECT_FALSE(fade()->isEnabled());
  EXPECT_TRUE(chatSettlesAt(chatTop + full)) << chat->y() << " instead of " << chatTop + full;
}

TEST_F(AnalyticsViewTest, TheTableRegroupsOnlyWhenTodaysTotalOrCategoriesChange) {
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  const size_t rowsBefore = view->table()->rows().size();
  QTest::mouseClick(view->table()->rows().front()->button(), Qt::LeftButton, {}, QPoint(10, 10));
  const QString expanded = *view->expandedApp();

  // A publish with the same records leaves the table as it was (the same row widgets).
  const AppRow* firstRow = view->table()->rows().front();
  load();
  EXPECT_EQ(view->table()->rows().front(), firstRow);

  EXPECT_EQ(view->expandedApp(), expanded);
  EXPECT_TRUE(view->table()->rows().front()->isExpanded());
  EXPECT_EQ(view->table()->rows().size(), rowsBefore);
}

TEST_F(AnalyticsDataTest, TheWatchedValuesAreTodaysTotalAndCategories) {
  DailySummary summary = DailySummary::empty(day(kToday));
  summary.totalScreenTime = 600;
  summary.appUsageRecords = {record("A", AppCategory::productive, day(kToday, 9), 600)};
  const RecordsKey before = RecordsKey::of(summary);
  summary.appUsageRecords.front().appName = QStringLiteral("B");  // neither value changes
  EXPECT_EQ(RecordsKey::of(summary), before);
  summary.appUsageRecords.front().category = AppCategory::neutral;
  EXPECT_FALSE(RecordsKey::of(summary) == before);
  summary.appUsageRecords.front().category = AppCategory::productive;
  summary.totalScreenTime = 601;
  EXPECT_FALSE(RecordsKey::of(summary) == before);
}

TEST_F(AnalyticsDataTest, SessionListFramesAndTurningRoundMidway) {
  // From hidden under the row to shown: its space grows, it comes down and fades in, eased.
  EXPECT_EQ(SessionListMotion::frameAt(0.0, 120), (SessionListFrame{0, -120, 0.0}));
  EXPECT_EQ(SessionListMotion::frameAt(0.25, 120), (SessionListFrame{15, -105, 0.125}));
  EXPECT_EQ(SessionListMotion::frameAt(0.5, 120), (SessionListFrame{60, -60, 0.5}));
  EXPECT_EQ(SessionListMotion::frameAt(1.0, 120), (SessionListFrame{120, 0, 1.0}));
  EXPECT_EQ(SessionListMotion::frameAt(std::nan(""), 120), SessionListMotion::frameAt(0.0, 120));
  EXPECT_EQ(SessionListMotion::frameAt(3.0, 120), SessionListMotion::frameAt(1.0, 120));

  SessionListMotion motion;
  EXPECT_TRUE(motion.isSettled());
  EXPECT_EQ(motion.aim(true, true), 200);
  EXPECT_FALSE(motion.isSettled());
  motion.setProgress(0.5);
  const SessionListFrame midway = motion.frame(120);
  // Turned round midway it keeps its frame and takes half the time back.
  EXPECT_EQ(motion.aim(false, true), 100);
  EXPECT_FALSE(motion.expanded());
  EXPECT_EQ(motion.frame(120), midway);
  motion.setProgress(0.3);
  EXPECT_EQ(motion.aim(true, true), 140);
  EXPECT_EQ(motion.frame(120), SessionListMotion::frameAt(0.3, 120));
  // Without animation (less motion asked for) it is there at once, either way.
  EXPECT_EQ(motion.aim(false, false), 0);
  EXPECT_TRUE(motion.isSettled());
  EXPECT_EQ(motion.frame(120), (SessionListFrame{0, -120, 0.0}));
  EXPECT_EQ(motion.aim(true, false), 0);
  EXPECT_EQ(motion.frame(120), (SessionListFrame{120, 0, 1.0}));
}

TEST_F(AnalyticsViewTest, TheHeatmapNamesTheDaysOfItsOwnRowsAfterTheWeekTurns) {
  storeWeek();
  // Sunday 16 March, a minute before midnight: the load describes the week of the 10th.
  setNow(day(16, 23, 59));
  makeStore();
  load();
  ASSERT_EQ(dataStore->hourlyHeatmapWeek().front(), day(10));
  // The week turns before the next load; the page is drawn anew.
  setNow(day(17, 0, 1));
  auto view = showView();
  EXPECT_EQ(view->heatmap()->dayLabels(), charts::heatmapDayLabels(dataStore->hourlyHeatmapWeek()));
  // All seven of those days have begun.
  EXPECT_EQ(view->hourlyAverages(), hourlyAverages(dataStore->hourlyHeatmapData(), 7));
}

TEST_F(AnalyticsViewTest, ScreenshotOfAHeavyWeek) {
  // The expanded row drawn open, without waiting for its slide.
  const tamsindor::testing::ReducedMotion still;
  storeWeek();
  makeStore();
  load();
  auto view = showView();
  view->resize(1019, 1400);
  QCoreApplication::processEvents();
  QTest::mouseClick(view->table()->rows().front()->button(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_FALSE(view->table()->rows().front()->isAnimating());
  QCoreApplication::processEvents();  // the page lays itself out around the expanded row
  const QImage image = view->grab().toImage();
  ASSERT_FALSE(image.isNull());
  EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("analytics.png"))));
}

}  // namespace
