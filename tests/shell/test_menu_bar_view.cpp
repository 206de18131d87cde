/*
 * Checks the menu bar panel at two levels: its static helpers, fed hand-made values, and a live
 * panel over a store filled with invented days. In the fixture tests, days are written to the
 * temporary store first, then the tracker and data store are built, then the panel, and loading
 * comes last. The panel's labels, ring and bars are then compared with what the data store
 * reports. The clock is pinned to 15:00 on 7 March 2025, so "today" is always the 7th and the
 * week's bars are predictable.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/format.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/theme.h"
#include "core/tracker.h"
#include "shell/app_state.h"
#include "shell/components/score_ring.h"
#include "shell/components/storage_notice.h"
#include "draw/style.h"
#include "shell/menu_bar_view.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/quiet_store.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;

namespace {

// Builds a local time in March 2025, so the result depends on the process time zone. SetUp fixes
// that zone before the fixture tests call it.
Date at(int day, int hour, int minute) {
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, minute)));
}

// The last field is the duration in seconds, derived from the two ends so that it can't disagree
// with them.
AppUsageRecord record(const QString& bundle, const QString& name, Date start, Date end) {
  return {newId(), bundle, name, AppCategory::neutral, start, end, end - start};
}

// A morning in the editor; `breaks` video breaks of 20 minutes cut into it, so that the days
// score differently.
std::vector<AppUsageRecord> day(int dayOfMonth, int breaks) {
  std::vector<AppUsageRecord> records;
  Date t = at(dayOfMonth, 9, 0);
  for (int i = 0; i < 4; ++i) {
    records.push_back(record("com.microsoft.VSCode", "Code", t, t + 45 * 60));
    t = t + 45 * 60;
    if (i < breaks) {
      records.push_back(record("com.google.youtube", "YouTube", t, t + 20 * 60));
      t = t + 20 * 60;
    }
    records.push_back(record("com.tinyspeck.slackmacgap", "Slack", t, t + 5 * 60));
    t = t + 5 * 60;
  }
  return records;
}

class MenuBarViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone has to be in force before any call to at(), since day keys and starts of day are
    // worked out from those times. tzset() makes the C library reread the variable.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    clock::setNowProviderForTesting([] { return at(7, 15, 0); });
    // Dereferences qApp, so a QApplication must exist before the fixture is set up.
    applyDarkPalette(*qApp);
    store.standard().set(SharedStore::kPurgedKey, true);
  }
  void TearDown() override {
    // The data store was built on a reference to the tracker, so it goes first.
    dataStore.reset();
    tracker.reset();
    clock::setNowProviderForTesting({});
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }

  // A past day as the tracker and the summary store leave it.
  void storePastDay(int dayOfMonth, int breaks) {
    // The same records feed both places: encoded under the day's key in the standard store, and
    // condensed into a summary in the suite. Noon serves as a moment well inside the day, from
    // which the key and the start of day are derived.
    const std::vector<AppUsageRecord> records = day(dayOfMonth, breaks);
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(at(dayOfMonth, 12, 0)), codec::encode(records)));
    ASSERT_TRUE(SharedStore::saveDailySummary(
        store.suite(), SummaryBuilder::buildDailySummary(records, calendar::startOfDay(at(dayOfMonth, 12, 0)), store.standard())));
  }
  // Writes records without a saved summary, unlike a past day, so today's figures have to be
  // computed from the records.
  void storeToday(int breaks) {
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(at(7, 12, 0)), codec::encode(day(7, breaks))));
  }
  // Call it after the days are stored and before a panel is built, because the panel takes
  // *dataStore.
  void startStore() {
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
    dataStore = tamsindor::testing::quietDataStore(*tracker);
  }
  void load() {
    // wait() succeeds on a signal that arrives while it is waiting, so loadFinished has to come
    // through the event loop, within 20 seconds.
    QSignalSpy finished(dataStore.get(), &DataStore::loadFinished);
    dataStore->loadData();
    ASSERT_TRUE(finished.wait(20000));
  }

  // Resizes the widget to its size hint before rendering, and leaves the picture beside the test
  // binary for a person to look at; no test compares it.
  static void saveGrab(QWidget& widget, const QString& name) {
    widget.adjustSize();
    widget.grab().save(QCoreApplication::applicationDirPath() + "/" + name);
  }

  // Declared first because notice and state are initialised from it; members are destroyed in
  // reverse, so it also outlives them.
  TempStore store;
  StorageNotice notice{store.health()};
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<DataStore> dataStore;
  AppState state{store.standard()};
};

TEST(MenuBarViewParts, BarsAreScoreHundredthsOfFortyPointsHeldToTheScale) {
  struct Case {
    int64_t score;
    double height;
  };
  // Height is score / 100 * 40, clamped to 0 to 40: 63 gives 25.2, while -7 and 250 land on the
  // two ends.
  const Case cases[] = {{100, 40.0}, {50, 20.0}, {63, 25.2}, {0, 0.0}, {-7, 0.0}, {250, 40.0}};
  for (const Case& c : cases) EXPECT_NEAR(MenuBarView::barHeight(c.score), c.height, 1e-9) << c.score;

  FocusScoreHistory entry;
  // These tests run without the fixture, so the machine's own zone applies; the expected weekday
  // comes from the same date and formatter, which keeps them in step.
  entry.date = at(5, 12, 0);  // a Wednesday
  entry.score = 63;
  const std::vector<MenuBarView::WeekBar> bars = MenuBarView::weekBars({entry});
  ASSERT_EQ(bars.size(), 1u);
  QColor expected = Theme::blue();
  expected.setAlphaF(0.8f);
  EXPECT_EQ(bars[0].color, expected);
  EXPECT_EQ(bars[0].weekday, shortWeekdayFormatter().string(entry.date));
  EXPECT_NEAR(bars[0].height, 25.2, 1e-9);
}

TEST(MenuBarViewParts, ScoreLineAndStatColumnsOfADay) {
  DailySummary none = DailySummary::empty(Date(0));
  // The first dash stands where the score would be, the second is the separator, as in "86 —
  // Excellent" below.
  EXPECT_EQ(MenuBarView::scoreLineText(none), QStringLiteral("\u2014 \u2014 No data yet"));
  const auto empty = MenuBarView::statColumns(none);
  EXPECT_EQ(empty[0].value, QStringLiteral("0s"));
  EXPECT_EQ(empty[1].value, QStringLiteral("0"));
  EXPECT_EQ(empty[2].value, QStringLiteral("0s"));

  DailySummary busy = DailySummary::empty(Date(0));
  busy.totalScreenTime = 5 * 3600;
  busy.focusScore = 86;
  busy.productiveTime = 3 * 3600 + 5 * 60;
  busy.contextSwitches = 17;
  busy.longestFocusStreak = 50 * 60;
  EXPECT_EQ(MenuBarView::scoreLineText(busy), QStringLiteral("86 \u2014 Excellent"));
  const auto columns = MenuBarView::statColumns(busy);
  EXPECT_EQ(columns[0].value, formatDuration(busy.productiveTime));
  EXPECT_EQ(columns[0].label, QStringLiteral("Deep Work"));
  EXPECT_EQ(columns[0].color, Theme::green());
  EXPECT_EQ(columns[1].value, QStringLiteral("17"));
  EXPECT_EQ(columns[1].label, QStringLiteral("Switches"));
  EXPECT_EQ(columns[1].color, Theme::amber());
  EXPECT_EQ(columns[2].value, formatDuration(busy.longestFocusStreak));
  EXPECT_EQ(columns[2].label, QStringLiteral("Best Streak"));
  EXPECT_EQ(columns[2].color, Theme::teal());
}

// load() is never called, so this is the panel as first built.
TEST_F(MenuBarViewTest, WithoutDataShowsDashesZerosAndAnEmptyWeek) {
  startStore();
  MenuBarView panel(state, *dataStore, notice);
  EXPECT_EQ(panel.width(), MenuBarView::kWidth);
  EXPECT_EQ(panel.scoreLineLabel()->text(), QStringLiteral("\u2014 \u2014 No data yet"));
  EXPECT_EQ(panel.scoreLineLabel()->palette().color(QPalette::WindowText), Theme::textTertiary());
  EXPECT_FALSE(panel.scoreRing()->hasData());
  EXPECT_EQ(panel.scoreRing()->ringSize(), 56.0);
  EXPECT_EQ(panel.scoreRing()->lineWidth(), 6.0);
  const auto columns = panel.shownStatColumns();
  EXPECT_EQ(columns[0].value, QStringLiteral("0s"));
  EXPECT_EQ(columns[1].value, QStringLiteral("0"));
  EXPECT_EQ(columns[2].value, QStringLiteral("0s"));
  EXPECT_EQ(panel.weekCaption()->text(), QStringLiteral("THIS WEEK"));
  EXPECT_TRUE(panel.shownWeekBars().empty());
  saveGrab(panel, QStringLiteral("menu_bar_no_data.png"));
}

TEST_F(MenuBarViewTest, FiguresAndWeekBarsFollowTheDataStore) {
  // Break counts differ from day to day and follow no order, so a bar put on the wrong day is
  // likely to show up as a wrong score.
  storePastDay(3, 0);
  storePastDay(4, 3);
  storePastDay(5, 1);
  storePastDay(6, 4);
  storeToday(2);
  startStore();
  MenuBarView panel(state, *dataStore, notice);
  // The panel is built before loading and is empty here, so the figures checked below can only
  // have reached it through an update.
  ASSERT_TRUE(panel.shownWeekBars().empty());
  load();

  const DailySummary& today = dataStore->todaySummary();
  ASSERT_TRUE(today.hasData());
  EXPECT_EQ(panel.scoreLineLabel()->text(), MenuBarView::scoreLineText(today));
  EXPECT_EQ(panel.scoreLineLabel()->palette().color(QPalette::WindowText), scoreColor(today.focusScore));
  EXPECT_EQ(panel.scoreRing()->score(), today.focusScore);
  EXPECT_TRUE(panel.scoreRing()->hasData());

  const auto columns = panel.shownStatColumns();
  EXPECT_EQ(columns[0].value, formatDuration(today.productiveTime));
  EXPECT_EQ(columns[1].value, QString::number(today.contextSwitches));
  EXPECT_EQ(columns[2].value, formatDuration(today.longestFocusStreak));
  // Guards against the comparisons above passing merely because both sides are zero.
  EXPECT_NE(columns[0].value, QStringLiteral("0s"));

  // Five days with data, oldest first, today last, each over its weekday.
  const std::vector<FocusScoreHistory>& history = dataStore->scoreHistory();
  const std::vector<MenuBarView::WeekBar> bars = panel.shownWeekBars();
  ASSERT_EQ(history.size(), 5u);
  ASSERT_EQ(bars.size(), 5u);
  const QStringList expectedDays{"2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07"};
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(calendar::dayText(bars[i].date), expectedDays[static_cast<qsizetype>(i)]);
    EXPECT_EQ(bars[i].score, history[i].score);
    EXPECT_DOUBLE_EQ(bars[i].height, MenuBarView::barHeight(history[i].score));
    EXPECT_EQ(bars[i].weekday, shortWeekdayFormatter().string(history[i].date));
  }
  EXPECT_EQ(bars.back().score, today.focusScore);
  saveGrab(panel, QStringLiteral("menu_bar_with_data.png"));
}

TEST_F(MenuBarViewTest, ActionsEmitTheirRequestsAndCloseThePopupFirst) {
  startStore();
  auto* panel = new MenuBarView(state, *dataStore, notice);
  QSignalSpy open(panel, &MenuBarView::openMainWindowRequested);
  QSignalSpy quit(panel, &MenuBarView::quitRequested);
  EXPECT_EQ(panel->openButton()->text(), QStringLiteral("Open Tamsindor"));
  EXPECT_EQ(panel->quitButton()->text(), QStringLiteral("Quit"));

  // As a plain widget the rows only ask; the whole row is the target.
  panel->adjustSize();
  QAbstractButton* openRow = panel->openButton();
  // Clicks 3 pixels from the right edge, clear of the text at the start of the row. adjustSize()
  // has to come first, so that the row has its laid-out width.
  QTest::mouseClick(openRow, Qt::LeftButton, {}, QPoint(openRow->width() - 3, openRow->height() / 2));
  EXPECT_EQ(open.count(), 1);
  EXPECT_EQ(quit.count(), 0);

  // As the tray's popup it closes before asking.
  panel->popUp(QRect(600, 0, 24, 24));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Popup));
  EXPECT_GE(panel->y(), 24);  // under a tray at the top of the screen
  // Escape dismisses the popup without counting as a request to quit.
  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(quit.count(), 0);

  panel->popUp(QRect(600, 0, 24, 24));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  QTest::mouseClick(panel->quitButton(), Qt::LeftButton);
  EXPECT_EQ(quit.count(), 1);
  EXPECT_FALSE(panel->isVisible());
  // The panel has no parent and refers to *dataStore, so it is deleted here, before TearDown
  // releases the store.
  delete panel;
}

}  // namespace
