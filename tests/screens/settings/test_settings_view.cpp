// The settings screen and the category overrides sheet against the real stored values, a real
// tracker and a data store that loads stored days: each preference's key and effect, the login
// item in a throwaway config home (and one that cannot be written), resetting, clearing every
// recorded day (what goes, what stays, all or nothing), the override count, and the sheet's
// search, filter, picks, resets and reloads; plus screenshots of the page and the sheet.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <cmath>

#include "core/categorizer.h"
#include "core/format.h"
#include "core/goals.h"
#include "core/past_days.h"
#include "core/usage_clearing.h"
#include "platform/linux/xdg_login_item.h"
#include "screens/goals/goal_controls.h"
#include "screens/settings/category_overrides_view.h"
#include "screens/settings/settings_model.h"
#include "screens/settings/settings_view.h"
#include "shell/components/toggle_switch.h"
#include "tests/support/stored_days.h"
#include "tests/support/fake_desktop.h"

using namespace tamsindor;
using namespace screentest;
namespace st = tamsindor::settings;

namespace {

const QString kAutostart = QStringLiteral("/config/autostart/com.halvoro.Tamsindor.desktop");

class SettingsTest : public ScreenTest {
 protected:

  std::unique_ptr<SettingsView> showSettings() {
    if (!dataStore) makeStore();
    auto view = std::make_unique<SettingsView>(*dataStore, SettingsView::Services{standard(), *login, desktop},
                                               *tracker);
    view->resize(1019, 820);
    view->show();
    return view;
  }

  // A store that follows the tracker's flushes, as the application's does: a flush that an
  // action causes shows as a reload due after the quiet time. An application has been in front
  // for five minutes, so that a flush has a session to save and announces it. The tracker's own
  // periodic flush and the store's minute refresh stay out of the way.
  DataStore& makeFollowingStore() {
    workspace.setFrontmost(
        tamsindor::testing::runningApp(QStringLiteral("com.example.editor"), QStringLiteral("Code Editor")));
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store->pastDays());
    tracker->flushTimer().stop();
    setNow(day(kToday, 15, 5));
    DataStore::Options options;
    options.tracker = tracker.get();
    options.loadAtStart = false;
    options.refreshInterval = std::chrono::hours(24);
    dataStore = std::make_unique<DataStore>(options);
    return *dataStore;
  }

  // Waits for the loads started so far to end.
  void settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dataStore->isLoading(); }, 20000));
  }

  // What the action just taken left: no load started (a load starts at once on the main
  // thread), none due after a flush, no flush announced; and so still once the events it
  // posted have been delivered.
  void expectNoReload(const QSignalSpy& loads, const QSignalSpy& flushes) {
    EXPECT_FALSE(dataStore->isLoading());
    EXPECT_FALSE(dataStore->isReloadScheduled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(dataStore->isLoading());
    EXPECT_FALSE(dataStore->isReloadScheduled());
    EXPECT_EQ(loads.count(), 0);
    EXPECT_EQ(flushes.count(), 0);
  }

  Defaults& standard() { return store->standard(); }

  XdgLoginItem loginItem{QStringLiteral("/usr/bin/tamsindor")};
  // The login item the next page is made with.
  LoginItem* login = &loginItem;
  tamsindor::testing::FakeDesktop desktop;
};

TEST_F(SettingsTest, WithNothingStoredTheDefaultsShowAndOnlyTheLoginStateIsWritten) {
  auto view = showSettings();
  EXPECT_EQ(view->minSessionLabel()->text(), QStringLiteral("10s"));
  EXPECT_EQ(view->flushLabel()->text(), QStringLiteral("30s"));
  EXPECT_FALSE(view->launchSwitch()->isChecked());
  EXPECT_TRUE(view->weekStartSwitch()->isChecked());
  EXPECT_TRUE(view->focusScoreSwitch()->isChecked());
  EXPECT_TRUE(view->goalAlertsSwitch()->isChecked());
  EXPECT_EQ(standard().keys(QStringLiteral("settings.")), QStringList{st::kLaunchAtLoginKey});
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), false);
  EXPECT_FALSE(view->launchErrorRow()->isVisible());
  // The Notion section waits for its rows.
  EXPECT_FALSE(view->notionSection()->isVisible());
  auto* rows = new QLabel(QStringLiteral("rows"));
  view->setNotionRows(rows);
  EXPECT_TRUE(view->notionSection()->isVisible());
  EXPECT_EQ(rows->parentWidget(), view->notionRowsSlot());
  EXPECT_TRUE(view->versionLabel()->text().startsWith(QStringLiteral("Version ")));
}

TEST_F(SettingsTest, StoredValuesWrittenElsewhereRedrawTheControls) {
  auto view = showSettings();
  standard().set(st::kMinSessionKey, 12.9);
  EXPECT_EQ(view->minSessionLabel()->text(), QStringLiteral("12s"));
  standard().set(st::kFlushIntervalKey, std::nan(""));
  EXPECT_EQ(view->flushLabel()->text(), QStringLiteral("30s"));
  standard().set(st::kFlushIntervalKey, INFINITY);
  EXPECT_EQ(view->flushLabel()->text(), QStringLiteral("120s"));
  EXPECT_EQ(view->flushSlider()->value(), view->flushSlider()->maximum());
  standard().set(st::kGoalAlertsKey, false);
  EXPECT_FALSE(view->goalAlertsSwitch()->isChecked());
}

// The page reads, writes and follows the store it is given, and leaves the standard one alone;
// the support link opens through the desktop it is given.
TEST_F(SettingsTest, APageOverServicesOfItsOwnKeepsToThem) {
  makeStore();
  Defaults own(store->dir() + QStringLiteral("/own.sqlite3"));
  ASSERT_TRUE(own.set(st::kMinSessionKey, 25.0));
  SettingsView view(*dataStore, SettingsView::Services{own, loginItem, desktop}, *tracker);
  EXPECT_EQ(view.minSessionLabel()->text(), QStringLiteral("25s"));
  view.setGoalAlerts(false);
  EXPECT_EQ(own.boolValue(st::kGoalAlertsKey), false);
  own.set(st::kFlushIntervalKey, 60.0);
  EXPECT_EQ(view.flushLabel()->text(), QStringLiteral("60s"));
  EXPECT_EQ(standard().keys(QStringLiteral("settings.")), QStringList());
  view.supportLink()->click();
  ASSERT_EQ(desktop.openedUrls.size(), 1u);
  EXPECT_EQ(desktop.openedUrls[0], QUrl(QStringLiteral("mailto:") + SettingsView::supportAddress()));
}

TEST_F(SettingsTest, TheFlushIntervalRestartsTheTrackersTimerAtEachStep) {
  auto view = showSettings();
  tracker->flushTimer().stop();
  // A drag across several steps: each is stored and restarts the timer.
  for (int position : {2, 3, 5}) view->flushSlider()->setValue(position);
  EXPECT_EQ(standard().numberValue(st::kFlushIntervalKey), 60.0);
  EXPECT_EQ(view->flushLabel()->text(), QStringLiteral("60s"));
  EXPECT_TRUE(tracker->flushTimer().isActive());
  EXPECT_EQ(tracker->flushTimer().interval(), 60000);
  // The keyboard moves it one step.
  view->flushSlider()->setFocus();
  QTest::keyClick(view->flushSlider(), Qt::Key_Right);
  EXPECT_EQ(standard().numberValue(st::kFlushIntervalKey), 70.0);
  EXPECT_EQ(tracker->flushTimer().interval(), 70000);
}

TEST_F(SettingsTest, TheMinimumSessionChangesTheSummariesAtTheNextLoad) {
  // Today: a 12-second session among longer ones.
  auto records = sessions(day(kToday, 9), {{"com.example.editor", 30}, {"com.example.notes", 0.2},
                                           {"com.example.terminal", 20}});
  storeDay(kToday, records);
  makeFollowingStore();
  load();
  const double before = dataStore->todaySummary().totalScreenTime;
  auto view = showSettings();
  QSignalSpy loads(dataStore.get(), &DataStore::loadFinished);
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);
  view->minSessionSlider()->setValue(2);  // 15 seconds
  EXPECT_EQ(standard().numberValue(st::kMinSessionKey), 15.0);
  {
    SCOPED_TRACE("the minimum session length reloads nothing itself");
    expectNoReload(loads, flushes);
  }
  load();
  EXPECT_NEAR(dataStore->todaySummary().totalScreenTime, before - 12.0, 1e-6);
}

TEST_F(SettingsTest, SwitchesStoreTheirKeysAndOnlyTheWeekStartReloads) {
  makeFollowingStore();
  auto view = showSettings();
  settle();
  QSignalSpy loads(dataStore.get(), &DataStore::loadFinished);
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);
  view->focusScoreSwitch()->click();
  view->goalAlertsSwitch()->click();
  EXPECT_EQ(standard().boolValue(st::kFocusScoreNotifyKey), false);
  EXPECT_EQ(standard().boolValue(st::kGoalAlertsKey), false);
  expectNoReload(loads, flushes);
  view->weekStartSwitch()->setFocus();
  QTest::keyClick(view->weekStartSwitch(), Qt::Key_Space);
  EXPECT_EQ(standard().boolValue(st::kWeekStartsMondayKey), false);
  EXPECT_TRUE(dataStore->isLoading()) << "the week start reloads at once";
  EXPECT_TRUE(QTest::qWaitFor([&] { return loads.count() == 1; }, 20000));
  EXPECT_EQ(startOfWeek(day(kToday), store->standard()), day(9));  // Sunday the 9th
}

TEST_F(SettingsTest, TheLoginSwitchWritesTheAutostartEntryAndFollowsItsRealState) {
  auto view = showSettings();
  const QString entry = store->dir() + kAutostart;
  view->launchSwitch()->click();
  EXPECT_TRUE(QFileInfo::exists(entry));
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), true);
  view->launchSwitch()->click();
  EXPECT_FALSE(QFileInfo::exists(entry));
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), false);

  // Registered outside the program: the next visit shows it on.
  ASSERT_EQ(loginItem.registerItem(), std::nullopt);
  view = showSettings();
  EXPECT_TRUE(view->launchSwitch()->isChecked());
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), true);
}

TEST_F(SettingsTest, ALoginItemThatCannotBeWrittenShowsTheFailureAndStaysOff) {
  QFile blocker(store->dir() + QStringLiteral("/config/autostart"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  auto view = showSettings();
  view->launchSwitch()->click();
  EXPECT_FALSE(view->launchSwitch()->isChecked());
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), false);
  ASSERT_TRUE(view->launchErrorRow()->isVisible());
  EXPECT_TRUE(view->launchErrorLabel()->text().startsWith(QStringLiteral("Could not change login item: ")));
  // The line stays after a later success, until the screen is made again.
  ASSERT_TRUE(QFile::remove(blocker.fileName()));
  view->launchSwitch()->click();
  EXPECT_TRUE(view->launchSwitch()->isChecked());
  EXPECT_TRUE(view->launchErrorRow()->isVisible());
  view = showSettings();
  EXPECT_FALSE(view->launchErrorRow()->isVisible());
}

// The switch shows on only while the entry is one that a launcher starts: an entry left with a
// line that launchers refuse shows off until it is written again, and a program whose path no
// entry can hold leaves the switch off with the reason.
TEST_F(SettingsTest, TheLoginSwitchIsOnOnlyForAnEntryThatStartsTheProgram) {
  XdgLoginItem percent{QStringLiteral("/opt/100% focus/tamsindor")};
  login = &percent;
  const QString entry = store->dir() + kAutostart;
  ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).absolutePath()));
  {
    QFile old(entry);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nName=Tamsindor\nExec=\"/opt/100%% focus/tamsindor\"\n");
  }
  auto view = showSettings();
  EXPECT_FALSE(view->launchSwitch()->isChecked());
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), false);
  view->launchSwitch()->click();
  EXPECT_TRUE(view->launchSwitch()->isChecked());
  EXPECT_EQ(percent.status(), LoginItem::Status::enabled);
  QFile written(entry);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(written.readAll().contains("\nExec=/bin/sh -c "));
  EXPECT_FALSE(view->launchErrorRow()->isVisible());

  XdgLoginItem twoLines{QStringLiteral("/opt/two\nlines/tamsindor")};
  login = &twoLines;
  view = showSettings();
  EXPECT_FALSE(view->launchSwitch()->isChecked()) << "the entry starts another program";
  view->launchSwitch()->click();
  EXPECT_FALSE(view->launchSwitch()->isChecked());
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), false);
  ASSERT_TRUE(view->launchErrorRow()->isVisible());
  EXPECT_EQ(view->launchErrorLabel()->text(),
            QStringLiteral("Could not change login item: The program's location cannot be written into a login entry."));
  view.reset();
  login = &loginItem;
}

TEST_F(SettingsTest, ResetWritesTheSixDefaultsAndRunsTheHandlersOfWhatChanged) {
  makeFollowingStore();
  auto view = showSettings();
  settle();
  view->launchSwitch()->click();
  view->flushSlider()->setValue(5);
  view->weekStartSwitch()->click();
  view->focusScoreSwitch()->click();
  settle();
  ASSERT_TRUE(QFileInfo::exists(store->dir() + kAutostart));
  QSignalSpy loads(dataStore.get(), &DataStore::loadFinished);
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);

  // Cancel changes nothing.
  view->resetButton()->click();
  ASSERT_NE(view->resetDialog(), nullptr);
  view->resetDialog()->button(QMessageBox::Cancel)->click();
  EXPECT_EQ(standard().numberValue(st::kFlushIntervalKey), 60.0);

  view->resetButton()->click();
  ASSERT_NE(view->resetDialog(), nullptr);
  view->resetDialog()->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
  EXPECT_EQ(standard().numberValue(st::kMinSessionKey), 10.0);
  EXPECT_EQ(standard().numberValue(st::kFlushIntervalKey), 30.0);
  EXPECT_EQ(standard().boolValue(st::kLaunchAtLoginKey), false);
  EXPECT_EQ(standard().boolValue(st::kFocusScoreNotifyKey), true);
  EXPECT_EQ(standard().boolValue(st::kGoalAlertsKey), true);
  EXPECT_EQ(standard().boolValue(st::kWeekStartsMondayKey), true);
  EXPECT_EQ(tracker->flushTimer().interval(), 30000);
  EXPECT_TRUE(tracker->flushTimer().isActive());
  tracker->flushTimer().stop();  // its periodic flush stays out of the count below
  EXPECT_FALSE(QFileInfo::exists(store->dir() + kAutostart));
  // Every load the reset started began at once; each ends with one loadFinished.
  EXPECT_TRUE(dataStore->isLoading());
  settle();
  EXPECT_EQ(loads.count(), 1) << "one reload, for the week start";
  EXPECT_FALSE(dataStore->isReloadScheduled());
  EXPECT_EQ(flushes.count(), 0);
}

TEST_F(SettingsTest, ClearingDeletesEveryRecordedDayAndKeepsEverythingElse) {
  storeWeek();
  makeStore();
  load();
  ASSERT_TRUE(dataStore->todaySummary().hasData());
  // An older day, so that the cached score history holds a day that clearing deletes.
  storeDay(kToday - 20, workDay(kToday - 20, 2));
  store->pastDays().clear();
  load();
  ASSERT_FALSE(dataStore->scoreHistory().empty());

  Defaults& suite = store->suite();
  const QStringList keep = {QStringLiteral("Daily_x"), QStringLiteral("xdaily_2025-03-01"),
                            QStringLiteral("MacTracker_2025-03-01")};
  for (const QString& key : keep) {
    ASSERT_TRUE(suite.set(key, QStringLiteral("stay")));
    ASSERT_TRUE(standard().set(key, QStringLiteral("stay")));
  }
  standard().set(QStringLiteral("daily_2025-01-01"), QStringLiteral("gone"));
  standard().set(QString::fromLatin1(kGoalsKey), QByteArray("[]"));
  standard().set(QStringLiteral("notion.databaseID"), QStringLiteral("db"));
  standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  standard().set(st::kFlushIntervalKey, 60.0);
  const QByteArray overrides = *standard().dataValue(st::kCategoryOverridesKey);
  const QStringList suiteOthers = suite.keys(QStringLiteral("widget"));

  auto view = showSettings();
  settle();
  view->clearButton()->click();
  ASSERT_NE(view->clearDialog(), nullptr);
  view->clearDialog()->button(QMessageBox::Cancel)->click();
  EXPECT_FALSE(standard().keys(QStringLiteral("macTracker_")).isEmpty());

  view->clearButton()->click();
  ASSERT_NE(view->clearDialog(), nullptr);
  view->clearDialog()->findChild<QPushButton*>(QStringLiteral("confirm"))->click();
  EXPECT_TRUE(standard().keys(QStringLiteral("macTracker_")).isEmpty());
  EXPECT_TRUE(standard().keys(QStringLiteral("daily_")).isEmpty());
  EXPECT_TRUE(suite.keys(QStringLiteral("daily_")).isEmpty());
  EXPECT_FALSE(standard().contains(SharedStore::kPurgedKey));
  EXPECT_FALSE(standard().contains(usage::kClearPendingKey));
  for (const QString& key : keep) {
    EXPECT_EQ(suite.stringValue(key), QStringLiteral("stay")) << key.toStdString();
    EXPECT_EQ(standard().stringValue(key), QStringLiteral("stay")) << key.toStdString();
  }
  EXPECT_EQ(standard().dataValue(st::kCategoryOverridesKey), overrides);
  EXPECT_TRUE(standard().contains(QString::fromLatin1(kGoalsKey)));
  EXPECT_EQ(standard().stringValue(QStringLiteral("notion.databaseID")), QStringLiteral("db"));
  EXPECT_EQ(standard().boolValue(QStringLiteral("hasCompletedOnboarding")), true);
  EXPECT_EQ(standard().numberValue(st::kFlushIntervalKey), 60.0);
  EXPECT_EQ(suite.keys(QStringLiteral("widget")), suiteOthers);
  EXPECT_FALSE(view->clearErrorLabel()->isVisible());

  // The reload that follows counts no deleted day: no history, no streaks, an empty snapshot.
  settle();
  EXPECT_FALSE(dataStore->todaySummary().hasData());
  for (const FocusScoreHistory& entry : dataStore->scoreHistory()) EXPECT_EQ(entry.score, 0);
  EXPECT_EQ(dataStore->focusStreaks().current, 0);
  const auto snapshot = codec::decodeWidgetSnapshot(*suite.dataValue(SharedStore::kSnapshotKey));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->hasData, false);
  for (int64_t score : snapshot->weekScores) EXPECT_EQ(score, 0);
}

TEST_F(SettingsTest, AClearingTheStoreRefusesDeletesNothing) {
  storeWeek();
  makeStore();
  const QStringList records = standard().keys(QStringLiteral("macTracker_"));
  const QStringList summaries = store->suite().keys(QStringLiteral("daily_"));
  ASSERT_TRUE(tamsindor::testing::refuseWrites(standard().path(), usage::kClearPendingKey, true));
  auto view = showSettings();
  EXPECT_FALSE(view->clearAllData());
  EXPECT_TRUE(view->clearErrorLabel()->isVisible());
  EXPECT_EQ(standard().keys(QStringLiteral("macTracker_")), records);
  EXPECT_EQ(store->suite().keys(QStringLiteral("daily_")), summaries);
  EXPECT_TRUE(standard().contains(SharedStore::kPurgedKey));
  settle();
}

TEST_F(SettingsTest, AClearingStoppedHalfWayIsFinishedAtTheNextStart) {
  storeWeek();
  // What a stop between the two stores leaves: the standard part done, the marker set.
  ASSERT_TRUE(standard().removeAndSet({QStringLiteral("macTracker_"), QStringLiteral("daily_")},
                                      {SharedStore::kPurgedKey}, {{usage::kClearPendingKey, true}}));
  ASSERT_FALSE(store->suite().keys(QStringLiteral("daily_")).isEmpty());
  EXPECT_TRUE(usage::finishInterruptedClearing(store->pastDays()));
  EXPECT_TRUE(store->suite().keys(QStringLiteral("daily_")).isEmpty());
  EXPECT_FALSE(standard().contains(usage::kClearPendingKey));
  // Nothing pending: nothing happens.
  storeDay(kToday, todaySoFar(kToday));
  EXPECT_TRUE(usage::finishInterruptedClearing(store->pastDays()));
  EXPECT_FALSE(store->suite().keys(QStringLiteral("daily_")).isEmpty());
}

TEST_F(SettingsTest, TheOverrideCountFollowsTheStoredOverrides) {
  auto view = showSettings();
  // The fixture stores one override per application.
  EXPECT_TRUE(view->overrideCountRow()->isVisible());
  EXPECT_EQ(view->overrideCountLabel()->text(),
            st::overrideCountText(Categorizer::loadCategoryOverrides(store->standard()).size()));
  Categorizer::saveCategoryOverrides(store->standard(), {{QStringLiteral("a"), AppCategory::productive}});
  EXPECT_EQ(view->overrideCountLabel()->text(), QStringLiteral("1 custom override active"));
  standard().set(st::kCategoryOverridesKey, QByteArray("not json"));
  EXPECT_FALSE(view->overrideCountRow()->isVisible());
}

// --- The overrides sheet ---

class OverridesSheetTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // No overrides: every application shows its built-in category.
    store->standard().remove(st::kCategoryOverridesKey);
    storeWeek();
    makeStore();
    load();
  }

  CategoryOverridesView* openSheet(SettingsView& view) {
    view.manageButton()->click();
    CategoryOverridesView* sheet = view.categoryOverridesSheet();
    EXPECT_NE(sheet, nullptr);
    if (sheet != nullptr) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet) || sheet->isVisible());
    }
    return sheet;
  }

  // The row of the application called `name`, or -1.
  static int rowNamed(CategoryOverridesView& sheet, const QString& name) {
    const CategoryOverridesModel* model = sheet.listModel();
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->index(row).data().toString() == name) return row;
    }
    return -1;
  }
  static const st::AppEntry& entryNamed(CategoryOverridesView& sheet, const QString& name) {
    const int row = rowNamed(sheet, name);
    EXPECT_GE(row, 0) << name.toStdString();
    return sheet.listModel()->entry(std::max(row, 0));
  }
  static std::vector<st::AppEntry> shown(CategoryOverridesView& sheet) { return sheet.listModel()->entries(); }

  static void pick(CategoryOverridesView& sheet, const QString& name, AppCategory category) {
    const int row = rowNamed(sheet, name);
    ASSERT_GE(row, 0);
    sheet.openMenu(row);
    ASSERT_NE(sheet.categoryMenu(), nullptr);
    const auto actions = sheet.categoryMenu()->actions();
    const auto index = std::find(kAllCategories.begin(), kAllCategories.end(), category) - kAllCategories.begin();
    sheet.categoryMenu()->hide();
    actions.at(index)->trigger();
  }
};

TEST_F(OverridesSheetTest, ListsTheWeeksApplicationsAndSearchesAndFiltersThem) {
  auto view = showSettings();
  CategoryOverridesView* sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  EXPECT_GE(sheet->minimumWidth(), 740);
  EXPECT_EQ(shown(*sheet).size(), apps().size());
  EXPECT_EQ(sheet->appCountLabel()->text(), st::appCountText(static_cast<qsizetype>(apps().size())));
  EXPECT_FALSE(sheet->resetAllButton()->isVisible());
  EXPECT_FALSE(sheet->overridesLabel()->isVisible());
  // A name from another program is shown as it is.
  const int clips = rowNamed(*sheet, QStringLiteral("<b>Clips</b> & more"));
  ASSERT_GE(clips, 0);
  EXPECT_TRUE(sheet->listModel()->index(clips).data(Qt::AccessibleTextRole).toString().startsWith(
      QStringLiteral("<b>Clips</b> & more, ")));

  QTest::keyClicks(sheet->searchField(), QStringLiteral("EDIT"));
  ASSERT_EQ(shown(*sheet).size(), 1u);
  EXPECT_EQ(shown(*sheet).front().displayName, QStringLiteral("Code Editor"));
  EXPECT_TRUE(sheet->clearSearchButton()->isVisible());
  sheet->clearSearchButton()->click();
  EXPECT_EQ(sheet->searchField()->text(), QString());
  QTest::keyClicks(sheet->searchField(), QStringLiteral("com.example"));
  EXPECT_TRUE(shown(*sheet).empty());
  EXPECT_TRUE(sheet->emptyState()->isVisible());
  EXPECT_EQ(sheet->emptyLabel()->text(), QStringLiteral("No matching apps"));
  EXPECT_EQ(sheet->appCountLabel()->text(), QStringLiteral("0 apps"));
  sheet->setSearchText(QString());

  // The filter, and picking it again clears it.
  const AppCategory editorCategory = entryNamed(*sheet, QStringLiteral("Code Editor")).currentCategory;
  sheet->chooseFilter(editorCategory);
  EXPECT_EQ(sheet->filterLabel()->text(), rawValue(editorCategory));
  for (const st::AppEntry& entry : shown(*sheet)) EXPECT_EQ(entry.currentCategory, editorCategory);
  sheet->chooseFilter(editorCategory);
  EXPECT_EQ(sheet->filterLabel()->text(), QStringLiteral("Filter"));
  sheet->overriddenOnlyBox()->click();
  EXPECT_TRUE(shown(*sheet).empty());
}

TEST_F(OverridesSheetTest, PicksAndResetsAreStoredAndTheNewestReachesTheDataStore) {
  auto view = showSettings();
  CategoryOverridesView* sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  const st::AppEntry editor = entryNamed(*sheet, QStringLiteral("Code Editor"));
  const QString editorName = QStringLiteral("Code Editor");
  const AppCategory other =
      editor.defaultCategory == AppCategory::distracting ? AppCategory::entertainment : AppCategory::distracting;

  // Several edits in a row: the data store ends with the newest.
  QSignalSpy loads(dataStore.get(), &DataStore::loadFinished);
  // The rows stay in place through the edits: no edit resets the list.
  const int resets = sheet->listModel()->resetCount();
  pick(*sheet, editorName, AppCategory::utilities);
  pick(*sheet, editorName, AppCategory::communication);
  pick(*sheet, editorName, other);
  EXPECT_EQ(sheet->listModel()->resetCount(), resets);
  EXPECT_EQ(Categorizer::loadCategoryOverrides(store->standard()), (CategoryOverrides{{editor.id, other}}));
  int row = rowNamed(*sheet, editorName);
  ASSERT_GE(row, 0);
  QModelIndex index = sheet->listModel()->index(row);
  EXPECT_TRUE(index.data(CategoryOverridesModel::IsOverriddenRole).toBool());
  EXPECT_EQ(index.data(CategoryOverridesModel::CurrentCategoryRole).toString(), rawValue(other));
  EXPECT_EQ(index.data(CategoryOverridesModel::DefaultCategoryRole).toString(), rawValue(editor.defaultCategory));
  EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(),
            QStringLiteral("Code Editor, %1, %2, custom, default %3")
                .arg(editor.id, rawValue(other), rawValue(editor.defaultCategory)));
  EXPECT_FALSE(sheet->listView()->rowLayout(row).reset.isEmpty());
  EXPECT_FALSE(sheet->listView()->rowLayout(row).customBadge.isEmpty());
  EXPECT_TRUE(sheet->resetAllButton()->isVisible());
  EXPECT_EQ(sheet->overridesLabel()->text(), QStringLiteral("\u00B7 1 override active"));
  // The sheet reloads once its edits are done: a load after them has ended.
  ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() > 0 && !dataStore->isLoading(); }, 20000));
  for (const AppUsageRecord& r : dataStore->todaySummary().appUsageRecords) {
    if (r.bundleIdentifier == editor.id) {
      EXPECT_EQ(r.category, other);
    }
  }

  // Picking the built-in category is a reset.
  pick(*sheet, editorName, editor.defaultCategory);
  EXPECT_TRUE(Categorizer::loadCategoryOverrides(store->standard()).isEmpty());
  row = rowNamed(*sheet, editorName);
  EXPECT_FALSE(sheet->listModel()->index(row).data(CategoryOverridesModel::IsOverriddenRole).toBool());
  EXPECT_TRUE(sheet->listView()->rowLayout(row).reset.isEmpty());
  EXPECT_TRUE(sheet->listView()->rowLayout(row).customBadge.isEmpty());

  // A click on the category button opens the menu; Space on the current row does too.
  AppOverrideListView* list = sheet->listView();
  list->scrollTo(sheet->listModel()->index(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowLayout(row).menuButton.center());
  ASSERT_NE(sheet->categoryMenu(), nullptr);
  EXPECT_TRUE(sheet->categoryMenu()->isVisible());
  sheet->categoryMenu()->hide();
  delete sheet->categoryMenu();
  list->setFocus();
  list->setCurrentIndex(sheet->listModel()->index(row));
  QTest::keyClick(list, Qt::Key_Space);
  ASSERT_NE(sheet->categoryMenu(), nullptr);
  EXPECT_TRUE(sheet->categoryMenu()->isVisible());
  sheet->categoryMenu()->hide();

  // Reset on the row, clicked; then Reset All removes the key, also for applications not listed.
  pick(*sheet, editorName, other);
  row = rowNamed(*sheet, editorName);
  list->scrollTo(sheet->listModel()->index(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowLayout(row).reset.center());
  EXPECT_TRUE(Categorizer::loadCategoryOverrides(store->standard()).isEmpty());
  pick(*sheet, QStringLiteral("Mail"), other);
  Categorizer::saveCategoryOverrides(store->standard(),
      {{QStringLiteral("com.example.mail"), other}, {QStringLiteral("com.unlisted.app"), AppCategory::productive}});
  sheet->loadEntries();
  sheet->resetAllButton()->click();
  EXPECT_FALSE(standard().contains(st::kCategoryOverridesKey));
  EXPECT_FALSE(sheet->resetAllButton()->isVisible());

  // Done closes the sheet; the page's count is read anew.
  pick(*sheet, QStringLiteral("Mail"), other);
  QTest::keyClick(sheet, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->categoryOverridesSheet() == nullptr; }, 2000));
  EXPECT_EQ(view->overrideCountLabel()->text(), QStringLiteral("1 custom override active"));
  settle();
}

TEST_F(OverridesSheetTest, AnEditKeepsTheListsScrollPositionAndCurrentRow) {
  auto view = showSettings();
  CategoryOverridesView* sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  sheet->resize(CategoryOverridesView::kMinimumWidth, CategoryOverridesView::kMinimumHeight);
  QCoreApplication::processEvents();
  AppOverrideListView* list = sheet->listView();
  QScrollBar* bar = list->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  const st::AppEntry last = shown(*sheet).back();
  list->setCurrentIndex(sheet->listModel()->index(sheet->listModel()->rowCount() - 1));
  bar->setValue(bar->maximum());
  const int scrolled = bar->value();
  const int resets = sheet->listModel()->resetCount();
  QSignalSpy changed(sheet->listModel(), &QAbstractItemModel::dataChanged);

  const AppCategory other =
      last.currentCategory == AppCategory::distracting ? AppCategory::entertainment : AppCategory::distracting;
  pick(*sheet, last.displayName, other);
  QCoreApplication::processEvents();
  EXPECT_EQ(sheet->listModel()->resetCount(), resets);
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.front().at(0).value<QModelIndex>().row(), sheet->listModel()->rowCount() - 1);
  EXPECT_EQ(bar->value(), scrolled);
  EXPECT_EQ(list->currentIndex().row(), sheet->listModel()->rowCount() - 1);
  EXPECT_TRUE(shown(*sheet).back().isOverridden);
}

TEST_F(OverridesSheetTest, AReloadThatChangesTodaysScreenTimeReloadsTheList) {
  auto view = showSettings();
  CategoryOverridesView* sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  const size_t before = shown(*sheet).size();
  // A new application today.
  auto today = todaySoFar(kToday);
  auto extra = sessions(day(kToday, 14, 30), {{"com.example.video", 5}});
  extra.front().bundleIdentifier = QStringLiteral("org.example.NewApp");
  extra.front().appName = QStringLiteral("New App");
  today.push_back(extra.front());
  storeDay(kToday, today);
  tracker.reset();
  // A fresh tracker reads the day anew; the store keeps its own.
  tracker = std::make_unique<ActivityTracker>(workspace, idle, store->pastDays());
  DataStore::Options options;
  options.tracker = tracker.get();
  options.startTimers = false;
  options.loadAtStart = false;
  view.reset();
  dataStore = std::make_unique<DataStore>(options);
  load();
  view = showSettings();
  sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(shown(*sheet).size(), before + 1);
  EXPECT_EQ(entryNamed(*sheet, QStringLiteral("New App")).id, QStringLiteral("org.example.newapp"));
}

TEST_F(OverridesSheetTest, Screenshots) {
  Categorizer::saveCategoryOverrides(store->standard(), {{QStringLiteral("com.example.video"), AppCategory::productive}});
  auto view = showSettings();
  settle();
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("settings.png"))));
  view->scrollArea()->verticalScrollBar()->setValue(view->scrollArea()->verticalScrollBar()->maximum());
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("settings_bottom.png"))));
  CategoryOverridesView* sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  QCoreApplication::processEvents();
  ASSERT_TRUE(sheet->grab().save(screenshotPath(QStringLiteral("settings_overrides.png"))));
  // Every control takes the focus from the keyboard and shows it.
  for (QWidget* control : std::initializer_list<QWidget*>{sheet->doneButton(), sheet->filterButton()}) {
    const QImage plain = control->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    EXPECT_NE(control->grab().toImage(), plain);
  }
  sheet->close();
  settle();
}

}  // namespace
