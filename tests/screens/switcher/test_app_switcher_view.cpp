// The App Switcher section against a data store that loads stored days for real: the copy taken
// when the screen opens, the live figures beside the held lists, the minute timer, the empty
// states; plus a screenshot.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "core/format.h"
#include "screens/switcher/app_switcher_view.h"
#include "tests/support/stored_days.h"

using namespace tamsindor;
using namespace screentest;

namespace {

// A scattered day that ends in a burst of quick switches between work and distractions.
std::vector<AppUsageRecord> burstyDay() {
  auto records = distractedDay(kToday);
  auto burst = sessions(day(kToday, 14, 40), {{"com.example.social", 1},
                                              {"com.example.editor", 2},
                                              {"com.example.video", 1},
                                              {"com.example.editor", 2},
                                              {"com.example.chat", 1},
                                              {"com.example.social", 1}});
  records.insert(records.end(), burst.begin(), burst.end());
  return records;
}

class AppSwitcherViewTest : public ScreenTest {
 protected:
  std::unique_ptr<AppSwitcherView> showView() {
    auto view = std::make_unique<AppSwitcherView>(*dataStore, nullptr, [this] { return snapshotNow; });
    view->resize(1019, 820);
    view->show();
    return view;
  }

  // Set once the fixture has pinned the time zone.
  void SetUp() override {
    ScreenTest::SetUp();
    snapshotNow = day(kToday, 15);
  }

  Date snapshotNow;
};

}  // namespace

TEST_F(AppSwitcherViewTest, NoSwitchesShowEveryEmptyState) {
  makeStore();
  load();
  auto view = showView();
  EXPECT_EQ(view->minutesLostLabel()->text(), QStringLiteral("~0 min lost today"));
  EXPECT_EQ(view->chainCountLabel()->text(), QStringLiteral("across 0 disruptive switch chains"));
  EXPECT_EQ(view->focusLostValue()->text(), QStringLiteral("~0m"));
  EXPECT_EQ(view->totalSwitchesValue()->text(), QStringLiteral("0"));
  EXPECT_EQ(view->switchesPerHourValue()->text(), QStringLiteral("\u2014"));
  EXPECT_TRUE(view->offendersEmptyState()->isVisibleTo(view.get()));
  EXPECT_TRUE(view->chainsEmptyLabel()->isVisibleTo(view.get()));
  EXPECT_EQ(view->offenderModel()->rowCount(), 0);
  EXPECT_EQ(view->chainModel()->rowCount(), 0);
  EXPECT_FALSE(view->offenderList()->isVisibleTo(view.get()));
  EXPECT_FALSE(view->chainList()->isVisibleTo(view.get()));
}

TEST_F(AppSwitcherViewTest, TheListsHoldTheirCopyWhileTheFiguresFollowTheStore) {
  // Switches, disruptions and a chain today.
  storeDay(kToday, burstyDay());
  makeStore();
  load();
  ASSERT_FALSE(dataStore->switchStats().empty());
  ASSERT_FALSE(dataStore->switchChains().empty());

  // Made before it is shown, as the main window does: the copy comes with the first showing.
  AppSwitcherView view(*dataStore, nullptr, [this] { return snapshotNow; });
  EXPECT_EQ(view.snapshot().lastSnapshotTime(), Date::distantPast());
  view.resize(1019, 820);
  view.show();
  EXPECT_EQ(view.snapshot().lastSnapshotTime(), snapshotNow);
  EXPECT_TRUE(view.refreshTimer().isActive());
  EXPECT_EQ(view.refreshTimer().timerType(), Qt::PreciseTimer);
  EXPECT_EQ(view.refreshTimer().interval(), AppSwitcherView::kRefreshMilliseconds);

  const std::vector<AppSwitchStats> offenders = worstOffenders(dataStore->switchStats());
  const OffenderListModel* offenderModel = view.offenderModel();
  ASSERT_EQ(offenderModel->rowCount(), static_cast<int>(offenders.size()));
  const QModelIndex firstOffender = offenderModel->index(0);
  const OffenderFigures figures = offenderFigures(offenders.front());
  EXPECT_EQ(firstOffender.data().toString(), offenders.front().appName);
  EXPECT_EQ(firstOffender.data(OffenderListModel::FirstFigureRole).toString(), figures.first);
  EXPECT_EQ(firstOffender.data(Qt::AccessibleTextRole).toString(),
            offenders.front().appName + ", " + offenderDetailText(offenders.front()) + ", " + figures.first + ", " +
                figures.second);
  const size_t chains = dataStore->switchChains().size();
  const ChainListModel* chainModel = view.chainModel();
  ASSERT_EQ(chainModel->rowCount(), static_cast<int>(chains));
  const SwitchChain& firstChain = dataStore->switchChains().front();
  QStringList path;
  for (const QString& app : firstChain.appPath()) path << app;
  EXPECT_EQ(chainModel->index(0).data(ChainListModel::AppPathRole).toStringList(), path);
  EXPECT_EQ(chainModel->index(0).data().toString(), chainCostText(firstChain));
  EXPECT_TRUE(chainModel->index(0).data(Qt::AccessibleTextRole).toString().endsWith(path.join(", then ")));
  EXPECT_TRUE(view.chainList()->isVisibleTo(&view));
  // The lists are as tall as their rows: nothing in them scrolls.
  EXPECT_EQ(view.chainList()->height(), view.chainList()->contentHeight());
  EXPECT_EQ(view.offenderList()->height(), view.offenderList()->contentHeight());
  EXPECT_FALSE(view.chainsEmptyLabel()->isVisibleTo(&view));
  EXPECT_EQ(view.chainCountLabel()->text(), chainCountText(chains));
  EXPECT_EQ(view.minutesLostLabel()->text(), minutesLostText(dataStore->switchChains()));

  const DailySummary& today = dataStore->todaySummary();
  EXPECT_EQ(view.totalSwitchesValue()->text(), QString::number(today.contextSwitches));
  EXPECT_EQ(view.switchesPerHourValue()->text(), switchesPerHourText(today.contextSwitches, today.totalScreenTime));

  // More scattered use is published: the tiles follow at once, the lists keep their copy.
  const int64_t switchesBefore = today.contextSwitches;
  const char* bursts[][2] = {{"com.example.social", "Social Feed"}, {"com.example.editor", "Code Editor"},
                             {"com.example.video", "Video Player"}, {"com.example.editor", "Code Editor"},
                             {"com.example.social", "Social Feed"}, {"com.example.editor", "Code Editor"}};
  for (int i = 0; i < 6; ++i) {
    setNow(day(kToday, 15, 2 * i));
    workspace.activate(
        tamsindor::testing::runningApp(QString::fromLatin1(bursts[i][0]), QString::fromLatin1(bursts[i][1])));
  }
  setNow(day(kToday, 15, 14));
  load();
  ASSERT_GT(dataStore->todaySummary().contextSwitches, switchesBefore);
  ASSERT_GT(dataStore->switchChains().size(), chains);
  EXPECT_EQ(view.totalSwitchesValue()->text(), QString::number(dataStore->todaySummary().contextSwitches));
  EXPECT_EQ(view.focusLostValue()->text(), QStringLiteral("~%1m").arg(wholePart(dataStore->totalSwitchCostMinutes())));
  EXPECT_EQ(chainModel->rowCount(), static_cast<int>(chains));
  EXPECT_EQ(view.chainCountLabel()->text(), chainCountText(chains));

  // A minute after the copy, the next look takes the new chains: the rows are added to those
  // shown, which stay.
  QSignalSpy reset(chainModel, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(chainModel, &QAbstractItemModel::rowsInserted);
  snapshotNow = snapshotNow + 60.0;
  view.refreshSnapshot();
  EXPECT_EQ(chainModel->rowCount(), static_cast<int>(dataStore->switchChains().size()));
  EXPECT_EQ(reset.size(), 0);
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_EQ(view.chainList()->height(), view.chainList()->contentHeight());
  EXPECT_EQ(view.chainCountLabel()->text(), chainCountText(dataStore->switchChains().size()));
}

TEST_F(AppSwitcherViewTest, ANewCopyComesOnlyWhenAMinuteHasPassedOrTheClockWentBack) {
  storeDay(kToday, burstyDay());
  makeStore();
  load();
  auto view = showView();
  ASSERT_GT(view->offenderModel()->rowCount(), 0);
  // No new copy, and no copy that draws the same, touches a row.
  QSignalSpy offenderChanges(view->offenderModel(), &QAbstractItemModel::dataChanged);
  QSignalSpy offenderResets(view->offenderModel(), &QAbstractItemModel::modelReset);
  QSignalSpy chainChanges(view->chainModel(), &QAbstractItemModel::dataChanged);
  QSignalSpy chainResets(view->chainModel(), &QAbstractItemModel::modelReset);
  const auto untouched = [&] {
    return offenderChanges.isEmpty() && offenderResets.isEmpty() && chainChanges.isEmpty() && chainResets.isEmpty();
  };

  // Within the minute the timer's look changes nothing, however often the store publishes.
  load();
  snapshotNow = snapshotNow + 59.0;
  view->refreshSnapshot();
  EXPECT_EQ(view->snapshot().lastSnapshotTime(), day(kToday, 15));
  EXPECT_TRUE(untouched());

  // A minute on, a copy; the same lists redraw no row.
  snapshotNow = day(kToday, 15, 1);
  view->refreshSnapshot();
  EXPECT_EQ(view->snapshot().lastSnapshotTime(), day(kToday, 15, 1));
  EXPECT_TRUE(untouched());

  // The clock set back: a copy at the next look.
  snapshotNow = day(kToday, 14);
  view->refreshSnapshot();
  EXPECT_EQ(view->snapshot().lastSnapshotTime(), day(kToday, 14));

  // Hidden, the timer stops.
  view->hide();
  EXPECT_FALSE(view->refreshTimer().isActive());
}

TEST_F(AppSwitcherViewTest, Screenshot) {
  storeDay(kToday, burstyDay());
  makeStore();
  load();
  auto view = showView();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("app_switcher.png"))));
}
