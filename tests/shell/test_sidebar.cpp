#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
#include "core/theme.h"
#include "core/tracker.h"
#include "shell/app_state.h"
#include "shell/components/focus_ring.h"
#include "shell/components/score_ring.h"
#include "draw/style.h"
#include "shell/sidebar_view.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/motion.h"
#include "tests/support/quiet_store.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;
using Tab = AppState::SidebarTab;

namespace {

Date at(int day, int hour, int minute) {
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, minute)));
}

AppUsageRecord record(const QString& bundle, const QString& name, Date start, Date end) {
  return {newId(), bundle, name, AppCategory::neutral, start, end, end - start};
}

// A focused morning in the editor with a video break and a chat.
std::vector<AppUsageRecord> workday(int day) {
  return {record("com.microsoft.VSCode", "Code", at(day, 9, 0), at(day, 10, 30)),
          record("com.google.youtube", "YouTube", at(day, 10, 30), at(day, 10, 45)),
          record("com.microsoft.VSCode", "Code", at(day, 10, 45), at(day, 12, 0)),
          record("com.tinyspeck.slackmacgap", "Slack", at(day, 12, 0), at(day, 12, 10)),
          record("com.microsoft.VSCode", "Code", at(day, 12, 10), at(day, 13, 0))};
}

class SidebarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    clock::setNowProviderForTesting([] { return at(7, 15, 0); });
    applyDarkPalette(*qApp);
    // Keep the stored days that the fixture writes.
    store.standard().set(SharedStore::kPurgedKey, true);
  }
  void TearDown() override {
    dataStore.reset();
    tracker.reset();
    clock::setNowProviderForTesting({});
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }

  // A data store that has not loaded yet: today without data.
  DataStore& emptyStore() {
    startStore();
    return *dataStore;
  }

  // Today's records stored before the tracker starts; the store's first load publishes them.
  void storeToday() {
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(at(7, 12, 0)), codec::encode(workday(7))));
  }
  void startStore() {
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
    dataStore = tamsindor::testing::quietDataStore(*tracker);
  }
  void load() {
    QSignalSpy finished(dataStore.get(), &DataStore::loadFinished);
    dataStore->loadData();
    ASSERT_TRUE(finished.wait(20000));
  }

  static void saveGrab(QWidget& widget, const QString& name) {
    widget.grab().save(QCoreApplication::applicationDirPath() + "/" + name);
  }

  TempStore store;
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<DataStore> dataStore;
};

TEST(SidebarScoreLine, ShowsTheScoreAndBandOrTwoDashesWithoutData) {
  struct Case {
    double screenTime;
    int64_t score;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, 0, "\u2014 \u2014 No data yet"},
      {0.0, 72, "\u2014 \u2014 No data yet"},  // a score without screen time is not shown
      {3600.0, 72, "72 \u2014 Great"},
      {3600.0, 0, "0 \u2014 Needs Work"},
      {60.0, 85, "85 \u2014 Excellent"},
  };
  for (const Case& c : cases) {
    DailySummary summary = DailySummary::empty(Date(0));
    summary.totalScreenTime = c.screenTime;
    summary.focusScore = c.score;
    EXPECT_EQ(SidebarView::scoreLineText(summary), QString::fromUtf8(c.expected)) << c.score;
  }
}

TEST_F(SidebarTest, WithoutDataTheScoreLineIsTertiaryAndTheRingShowsOnlyItsTrack) {
  AppState state(store.standard());
  SidebarView sidebar(state, emptyStore());
  EXPECT_EQ(sidebar.scoreLineLabel()->text(), QStringLiteral("\u2014 \u2014 No data yet"));
  EXPECT_EQ(sidebar.scoreLineLabel()->palette().color(QPalette::WindowText), Theme::textTertiary());
  EXPECT_EQ(sidebar.scoreLineLabel()->textFormat(), Qt::PlainText);
  EXPECT_FALSE(sidebar.scoreRing()->hasData());
  EXPECT_EQ(sidebar.scoreRing()->arcFraction(), 0.0);
  EXPECT_FALSE(sidebar.scoreRing()->showLabel());
  EXPECT_EQ(sidebar.scoreRing()->ringSize(), 44.0);
  EXPECT_EQ(sidebar.scoreRing()->lineWidth(), 5.0);
  sidebar.resize(220, 700);
  saveGrab(sidebar, QStringLiteral("sidebar_no_data.png"));
}

TEST_F(SidebarTest, ScoreBlockFollowsEveryLoadOfTheDataStore) {
  storeToday();
  startStore();
  AppState state(store.standard());
  SidebarView sidebar(state, *dataStore);
  ASSERT_EQ(sidebar.scoreLineLabel()->text(), QStringLiteral("\u2014 \u2014 No data yet"));

  load();
  const DailySummary& today = dataStore->todaySummary();
  ASSERT_TRUE(today.hasData());
  ASSERT_GT(today.focusScore, 0);
  EXPECT_EQ(sidebar.scoreLineLabel()->text(),
            QString::number(today.focusScore) + QStringLiteral(" \u2014 ") + scoreLabel(today.focusScore));
  EXPECT_EQ(sidebar.scoreLineLabel()->palette().color(QPalette::WindowText), scoreColor(today.focusScore));
  EXPECT_TRUE(sidebar.scoreRing()->hasData());
  EXPECT_EQ(sidebar.scoreRing()->score(), today.focusScore);
  EXPECT_DOUBLE_EQ(sidebar.scoreRing()->arcFraction(), static_cast<double>(today.focusScore) / 100.0);

  sidebar.resize(220, 700);
  saveGrab(sidebar, QStringLiteral("sidebar_with_data.png"));
}

TEST_F(SidebarTest, ListsTheEightSectionsInOrderWithoutSettings) {
  AppState state(store.standard());
  SidebarView sidebar(state, emptyStore());
  QStringList titles;
  for (const SidebarNavItem* item : sidebar.navItems()) titles << item->text();
  EXPECT_EQ(titles, (QStringList{"Today", "Analytics", "Applications", "Timeline", "Focus Score", "App Switcher",
                                 "Goals", "Reports"}));
  for (const SidebarNavItem* item : sidebar.navItems()) {
    EXPECT_EQ(item->toolTip(), item->text());
    EXPECT_EQ(item->accessibleName(), item->text());
  }
  EXPECT_EQ(sidebarSymbol(Tab::today), QStringLiteral("sun.max.fill"));
  EXPECT_EQ(sidebarSymbol(Tab::appSwitcher), QStringLiteral("arrow.left.arrow.right"));
  EXPECT_EQ(sidebarSymbol(Tab::settings), QStringLiteral("gearshape.fill"));
  EXPECT_EQ(sidebar.gearButton()->toolTip(), QStringLiteral("Settings"));
  EXPECT_EQ(sidebar.gearButton()->accessibleName(), QStringLiteral("Settings"));
}

TEST_F(SidebarTest, TheListIsOneTabStopEnteredOnTheCurrentSectionWithTheArrowsInsideIt) {
  AppState state(store.standard());
  state.setSelectedTab(Tab::goals);
  // A control before the sidebar and one after it, as the window has the command button and the
  // section's screen.
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* before = new QPushButton(QStringLiteral("Before"), &window);
  auto* sidebar = new SidebarView(state, emptyStore(), &window);
  auto* after = new QPushButton(QStringLiteral("After"), &window);
  row->addWidget(before);
  row->addWidget(sidebar);
  row->addWidget(after);
  window.resize(500, 700);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const std::vector<SidebarNavItem*>& items = sidebar->navItems();
  SidebarNavItem* goals = items[6];
  FocusRing& ring = FocusRing::install();
  const auto focused = [] { return QApplication::focusWidget(); };
  // The ring is drawn around the focused control, in the accent colour.
  const auto expectRingAround = [&](QWidget* widget) {
    ASSERT_EQ(ring.target(), widget);
    ASSERT_NE(ring.ring(), nullptr);
    EXPECT_TRUE(ring.ring()->geometry().contains(widget->geometry()));
    QImage image(sidebar->size(), QImage::Format_ARGB32_Premultiplied);
    sidebar->render(&image);
    const QPoint edge = widget->mapTo(sidebar, QPoint(widget->width() / 2, -1));
    const QColor c = image.pixelColor(edge);
    EXPECT_LT(std::abs(c.red() - Theme::blue().red()) + std::abs(c.green() - Theme::blue().green()) +
                  std::abs(c.blue() - Theme::blue().blue()),
              60)
        << c.name().toStdString();
  };
  const auto press = [&](Qt::Key key) { QTest::keyClick(focused(), key); };

  // One Tab enters the list on the selected row, one more leaves it for the gear, one more for
  // what follows; Shift+Tab goes back the same way.
  before->setFocus(Qt::OtherFocusReason);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), goals);
  expectRingAround(goals);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), sidebar->gearButton());
  expectRingAround(sidebar->gearButton());
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), after);
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), sidebar->gearButton());
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), goals);
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), before);

  // The arrows move the focus and the ring between the rows without choosing; Tab and Shift+Tab
  // leave the list from any row, and coming back lands on the current section again.
  press(Qt::Key_Tab);
  press(Qt::Key_Up);
  press(Qt::Key_Up);
  ASSERT_EQ(focused(), items[4]);
  expectRingAround(items[4]);
  EXPECT_EQ(state.selectedTab(), Tab::goals);
  // Assistive technology reads the row the focus is on, by its name, and still knows which one
  // is selected.
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(items[4]);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->text(QAccessible::Name), items[4]->text());
  EXPECT_TRUE(read->state().focused);
  EXPECT_FALSE(read->state().checked);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(goals)->state().checked);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), sidebar->gearButton());
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), goals);
  press(Qt::Key_Home);
  ASSERT_EQ(focused(), items[0]);
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), before);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), goals);

  // Enter and Space choose the focused row, which is then where Tab comes back to.
  press(Qt::Key_End);
  ASSERT_EQ(focused(), items.back());
  press(Qt::Key_Down);  // stays on the last row
  ASSERT_EQ(focused(), items.back());
  press(Qt::Key_Space);
  EXPECT_EQ(state.selectedTab(), items.back()->tab());
  press(Qt::Key_Home);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  ASSERT_EQ(focused(), items[2]);
  press(Qt::Key_Return);
  EXPECT_EQ(state.selectedTab(), items[2]->tab());
  EXPECT_TRUE(items[2]->isSelected());
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), after);
  press(Qt::Key_Backtab);
  press(Qt::Key_Backtab);
  ASSERT_EQ(focused(), items[2]);
  expectRingAround(items[2]);
  press(Qt::Key_Up);
  press(Qt::Key_Enter);
  EXPECT_EQ(state.selectedTab(), items[1]->tab());

  // The gear chooses settings, which no row stands for: Tab then keeps to the row it was on.
  press(Qt::Key_Tab);
  ASSERT_EQ(focused(), sidebar->gearButton());
  press(Qt::Key_Return);
  EXPECT_EQ(state.selectedTab(), Tab::settings);
  press(Qt::Key_Backtab);
  EXPECT_EQ(focused(), items[1]);

  // A selection made elsewhere (a click, the settings command) moves the stop with it.
  after->setFocus(Qt::OtherFocusReason);
  state.setSelectedTab(Tab::timeline);
  press(Qt::Key_Backtab);
  press(Qt::Key_Backtab);
  EXPECT_EQ(focused(), items[3]);

  // A click takes the ring away and leaves no row focused.
  QTest::mouseClick(items[5], Qt::LeftButton);
  EXPECT_EQ(state.selectedTab(), items[5]->tab());
  EXPECT_EQ(ring.ring(), nullptr);
}

TEST_F(SidebarTest, ClickingARowAnywhereSelectsItsTabAndMovesTheHighlight) {
  AppState state(store.standard());
  SidebarView sidebar(state, emptyStore());
  sidebar.resize(220, 700);
  sidebar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));

  const auto& items = sidebar.navItems();
  EXPECT_TRUE(items[0]->isSelected());
  EXPECT_TRUE(items[0]->isChecked());  // read as selected by assistive technology

  SidebarNavItem* goals = items[6];
  // The empty right-hand part of the row counts too.
  QTest::mouseClick(goals, Qt::LeftButton, {}, QPoint(goals->width() - 4, goals->height() / 2));
  EXPECT_EQ(state.selectedTab(), Tab::goals);
  for (const SidebarNavItem* item : items) EXPECT_EQ(item->isSelected(), item == goals) << item->text().toStdString();
  EXPECT_EQ(goals->iconColor(), Theme::blue());
  EXPECT_EQ(goals->titleColor(), Theme::textPrimary());
  EXPECT_EQ(goals->titleFont().weight(), QFont::DemiBold);
  EXPECT_EQ(items[0]->iconColor(), Theme::textSecondary());
  EXPECT_EQ(items[0]->backgroundColor().alpha(), 0);

  // Clicking the selected row again keeps it selected.
  QSignalSpy changes(&state, &AppState::selectedTabChanged);
  QTest::mouseClick(goals, Qt::LeftButton);
  EXPECT_EQ(state.selectedTab(), Tab::goals);
  EXPECT_TRUE(goals->isSelected());
  EXPECT_EQ(changes.count(), 0);
  saveGrab(sidebar, QStringLiteral("sidebar_goals_selected.png"));
}

TEST_F(SidebarTest, SettingsLightsTheGearAndNoRowWhoeverSelectsIt) {
  AppState state(store.standard());
  SidebarView sidebar(state, emptyStore());
  sidebar.resize(220, 700);
  EXPECT_EQ(sidebar.gearColor(), Theme::textSecondary());

  QTest::mouseClick(sidebar.gearButton(), Qt::LeftButton);
  EXPECT_EQ(state.selectedTab(), Tab::settings);
  EXPECT_EQ(sidebar.gearColor(), Theme::blue());
  for (const SidebarNavItem* item : sidebar.navItems()) EXPECT_FALSE(item->isSelected());
  saveGrab(sidebar, QStringLiteral("sidebar_settings_selected.png"));

  // A row makes the gear grey again.
  QTest::mouseClick(sidebar.navItems()[1], Qt::LeftButton);
  EXPECT_EQ(state.selectedTab(), Tab::analytics);
  EXPECT_EQ(sidebar.gearColor(), Theme::textSecondary());

  // The settings command sets the state directly; the sidebar follows all the same.
  state.setSelectedTab(Tab::settings);
  EXPECT_EQ(sidebar.gearColor(), Theme::blue());
  for (const SidebarNavItem* item : sidebar.navItems()) EXPECT_FALSE(item->isSelected());
}

TEST_F(SidebarTest, RowsFadeTheirHighlightUnlessReduceMotionOrTheCommandChangesIt) {
  unsetenv("TAMSINDOR_REDUCE_MOTION");
  AppState state(store.standard());
  SidebarView sidebar(state, emptyStore());
  SidebarNavItem* analytics = sidebar.navItems()[1];

  sidebar.select(Tab::analytics);
  EXPECT_TRUE(analytics->isAnimating());
  EXPECT_TRUE(sidebar.navItems()[0]->isAnimating());
  // Run to their ends as their timers would run them.
  for (SidebarNavItem* item : {analytics, sidebar.navItems()[0]}) {
    QVariantAnimation* fade = tamsindor::testing::ownAnimation(*item);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 150);
    tamsindor::testing::runToEnd(*fade);
    EXPECT_FALSE(item->isAnimating());
  }
  EXPECT_TRUE(analytics->isSelected());

  // A change made elsewhere (the settings command) shows at once.
  state.setSelectedTab(Tab::today);
  EXPECT_FALSE(analytics->isAnimating());
  EXPECT_FALSE(sidebar.navItems()[0]->isAnimating());

  setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
  sidebar.select(Tab::analytics);
  EXPECT_FALSE(analytics->isAnimating());
}

TEST_F(SidebarTest, ListScrollsWhenTooLowAndKeepsHeaderAndFooterInPlace) {
  AppState state(store.standard());
  SidebarView sidebar(state, emptyStore());
  sidebar.resize(220, 360);
  sidebar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar));
  QScrollBar* bar = sidebar.navigationList()->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  // The footer's gear stays at the foot of the sidebar.
  const QPoint gear = sidebar.gearButton()->mapTo(&sidebar, QPoint(0, sidebar.gearButton()->height()));
  EXPECT_GT(gear.y(), sidebar.height() - 30);
  EXPECT_LE(gear.y(), sidebar.height());

  // Shift+Tab from the gear reaches the selected row below the fold, and brings it into view.
  state.setSelectedTab(Tab::reports);
  ASSERT_EQ(bar->value(), 0);
  sidebar.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&sidebar));
  sidebar.gearButton()->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(sidebar.gearButton(), Qt::Key_Backtab);
  SidebarNavItem* reports = sidebar.navItems().back();
  ASSERT_EQ(QApplication::focusWidget(), reports);
  const QRect shown(reports->mapTo(sidebar.navigationList()->viewport(), QPoint(0, 0)), reports->size());
  EXPECT_TRUE(sidebar.navigationList()->viewport()->rect().contains(shown));
}

}  // namespace
