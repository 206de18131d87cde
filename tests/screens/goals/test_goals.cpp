// The Goals screen, its cards and the add-goal sheet against the real stored values and a data
// store that loads stored days: the empty state, today's progress and the summary bar, adding
// through the sheet (empty and blank names, Return, categories, the slider), pausing and
// resuming, deleting one goal and all of them after the confirmation, an unreadable stored list,
// a save the store refuses, no rewrite of unchanged goals at a reload, hover, the context menu
// and the keyboard; plus screenshots.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <atomic>

#include "core/format.h"
#include "core/goals.h"
#include "core/theme.h"
#include "screens/goals/add_goal_sheet.h"
#include "screens/goals/goal_card.h"
#include "screens/goals/goal_controls.h"
#include "screens/goals/goal_texts.h"
#include "screens/goals/goals_view.h"
#include "shell/components/widget_kit.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"
#include "shell/components/toggle_switch.h"
#include "tests/support/stored_days.h"
#include "tests/support/motion.h"

using namespace tamsindor;
using namespace screentest;

namespace {

const QString kUnreadableKey = QString(kGoalsKey) + QStringLiteral(".unreadable");

Goal makeGoal(const char* title, AppCategory category, double hours, bool enabled = true) {
  return Goal{newId(), QString::fromUtf8(title), hours, category, enabled, goaltexts::selectedIcon(category), 0.0};
}

std::vector<Goal> withoutHours(std::vector<Goal> goals) {
  for (Goal& goal : goals) goal.currentHours = 0.0;
  return goals;
}

QStringList titles(const std::vector<GoalCard*>& cards) {
  QStringList list;
  for (GoalCard* card : cards) list << card->goal().title;
  return list;
}

class GoalsTest : public ScreenTest {
 protected:
  // The screen as the main window builds it, on screen at the size the window gives it.
  std::unique_ptr<GoalsView> showGoals() {
    auto view = std::make_unique<GoalsView>(*dataStore);
    view->resize(1019, 820);
    view->show();
    return view;
  }

  // Opens the sheet through the "New Goal" button.
  static AddGoalSheet* openSheet(GoalsView& view) {
    view.newGoalButton()->click();
    AddGoalSheet* sheet = view.addGoalSheet();
    EXPECT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet != nullptr && sheet->isVisible());
    return sheet;
  }

  // Waits for the sheet to close and go.
  static void expectSheetGone(GoalsView& view) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.addGoalSheet() == nullptr; }, 2000)) << "the sheet stays open";
  }

  // Today stored with work, chat, a feed and videos; the store loaded.
  void loadToday() {
    storeWeek();
    makeStore();
    load();
  }
};

}  // namespace

TEST_F(GoalsTest, AnEmptyListShowsTheHeaderAndTheEmptyStateOnly) {
  makeStore();
  auto view = showGoals();
  EXPECT_TRUE(view->goals().empty());
  EXPECT_TRUE(view->newGoalButton()->isVisible());
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_TRUE(view->createFirstButton()->isVisible());
  EXPECT_FALSE(view->summaryBar()->isVisible());
  EXPECT_FALSE(view->sections()->isVisible());
  EXPECT_FALSE(view->errorBanner()->isVisible());

  view->createFirstButton()->click();
  ASSERT_NE(view->addGoalSheet(), nullptr);
  view->addGoalSheet()->cancelButton()->click();
  expectSheetGone(*view);
  EXPECT_TRUE(view->goals().empty());
  EXPECT_FALSE(store->standard().contains(QString(kGoalsKey)));
}

TEST_F(GoalsTest, CardsShowTodaysHoursAndTheSummaryBarCountsActiveGoals) {
  const std::vector<Goal> goals = {
      makeGoal("Deep work", AppCategory::productive, 2),        // met: hours of work today
      makeGoal("Inbox", AppCategory::communication, 4),         // not yet
      makeGoal("Feeds", AppCategory::distracting, 0.1),         // limit passed
      makeGoal("Films", AppCategory::entertainment, 2),         // well under
      makeGoal("Notes", AppCategory::neutral, 0.5, false),      // paused
  };
  ASSERT_TRUE(saveGoals(store->standard(), goals));
  loadToday();
  auto view = showGoals();
  const DailySummary& today = dataStore->todaySummary();

  for (const Goal& goal : view->goals()) {
    EXPECT_DOUBLE_EQ(goal.currentHours, goaltexts::hoursIn(today.appUsageRecords, goal.category)) << goal.title.toStdString();
    EXPECT_GT(goal.currentHours, 0.0) << goal.title.toStdString();
  }
  EXPECT_EQ(titles(view->activeCards()), (QStringList{"Deep work", "Inbox", "Feeds", "Films"}));
  EXPECT_EQ(titles(view->pausedCards()), QStringList{"Notes"});
  EXPECT_TRUE(view->pausedHeader()->isVisible());
  EXPECT_EQ(view->activeHeader()->subtitle(), std::optional<QString>("2 of 4 achieved today"));

  const auto& values = view->summaryValues();
  EXPECT_EQ(values[0]->text(), QStringLiteral("2/4"));
  EXPECT_EQ(values[0]->palette().color(QPalette::WindowText), Theme::amber());
  EXPECT_EQ(values[1]->text(), formatDuration(today.productiveTime));
  EXPECT_EQ(values[2]->text(), formatDuration(today.distractingTime));
  EXPECT_EQ(values[3]->text(), QString::number(today.focusScore));
  EXPECT_EQ(values[3]->palette().color(QPalette::WindowText), scoreColor(today.focusScore));

  // Each card shows its goal's texts.
  const GoalCard* feeds = view->activeCards()[2];
  EXPECT_EQ(feeds->statusLabel()->text(), QStringLiteral("Limit Reached"));
  EXPECT_EQ(feeds->bar()->fillColor(), Theme::red());
  EXPECT_EQ(feeds->usedLabel()->text(), goaltexts::usedText(feeds->goal()));
  EXPECT_EQ(feeds->targetLabel()->text(), QStringLiteral("Target: 6m"));
  EXPECT_EQ(feeds->chipLabel()->text(), QStringLiteral("Distracting"));
  EXPECT_EQ(feeds->bar()->accessibleName(), QStringLiteral("Feeds progress"));
  EXPECT_EQ(feeds->deleteButton()->accessibleName(), QStringLiteral("Delete goal Feeds"));
  const GoalCard* work = view->activeCards()[0];
  EXPECT_EQ(work->statusLabel()->text(), QStringLiteral("Achieved!"));
  EXPECT_EQ(work->badgeSymbol()->symbolName(), QStringLiteral("checkmark.circle.fill"));
  EXPECT_EQ(work->bar()->fraction(), 1.0);
}

TEST_F(GoalsTest, WithoutUsageTodayTheTilesShowZeros) {
  ASSERT_TRUE(saveGoals(store->standard(), {makeGoal("Deep work", AppCategory::productive, 2), makeGoal("Feeds", AppCategory::distracting, 1)}));
  makeStore();
  load();
  auto view = showGoals();
  const auto& values = view->summaryValues();
  EXPECT_EQ(values[0]->text(), QStringLiteral("1/2"));
  EXPECT_EQ(values[1]->text(), QStringLiteral("0s"));
  EXPECT_EQ(values[2]->text(), QStringLiteral("0s"));
  EXPECT_EQ(values[3]->text(), QStringLiteral("0"));
  EXPECT_EQ(values[3]->palette().color(QPalette::WindowText), Theme::red());
  EXPECT_EQ(view->activeCards()[0]->statusLabel()->text(), QStringLiteral("2h to go"));
  EXPECT_EQ(view->activeCards()[1]->statusLabel()->text(), QStringLiteral("60m remaining"));
}

TEST_F(GoalsTest, AddingThroughTheSheet) {
  loadToday();
  ASSERT_TRUE(saveGoals(store->standard(), {makeGoal("Inbox", AppCategory::communication, 1)}));
  auto view = showGoals();
  AddGoalSheet* sheet = openSheet(*view);
  ASSERT_NE(sheet, nullptr);
  EXPECT_GE(sheet->width(), AddGoalSheet::kMinimumWidth);
  EXPECT_GE(sheet->height(), AddGoalSheet::kMinimumHeight);

  // As it opens: no name, "Add" disabled and grey, productive chosen, a 2-hour target.
  EXPECT_TRUE(sheet->nameField()->text().isEmpty());
  EXPECT_FALSE(sheet->addButton()->isEnabled());
  EXPECT_EQ(sheet->addLabel()->palette().color(QPalette::WindowText), Theme::textTertiary());
  for (goalparts::CategoryTile* tile : sheet->tiles()) {
    EXPECT_EQ(tile->isSelected(), tile->category() == AppCategory::productive) << tile->label().toStdString();
  }
  EXPECT_EQ(sheet->amountHeading()->text(), QStringLiteral("DAILY TARGET"));
  EXPECT_EQ(sheet->amountValue()->text(), QStringLiteral("2h"));
  EXPECT_EQ(sheet->description()->text(), QStringLiteral("Aim for 2h of focused productive time each day."));
  EXPECT_TRUE(sheet->previewPlaceholder()->isVisible());
  EXPECT_FALSE(sheet->previewCard()->isVisible());

  // Blank names add nothing, and Return never adds or closes.
  for (const QString& blank : {QStringLiteral("   "), QStringLiteral("\t \t")}) {
    sheet->nameField()->setText(blank);
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    EXPECT_TRUE(sheet->previewPlaceholder()->isVisible());
    sheet->addButton()->click();
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    QTest::keyClick(sheet->nameField(), Qt::Key_Enter);
    EXPECT_TRUE(sheet->isVisible());
  }
  sheet->nameField()->clear();
  QTest::keyClicks(sheet->nameField(), QStringLiteral("  Less video  "));
  EXPECT_TRUE(sheet->addButton()->isEnabled());
  EXPECT_EQ(sheet->addLabel()->palette().color(QPalette::WindowText), Theme::blue());
  QTest::keyClick(sheet->nameField(), Qt::Key_Return);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(view->goals().size(), 1u);

  // The preview shows the name as typed.
  EXPECT_TRUE(sheet->previewCard()->isVisible());
  EXPECT_EQ(sheet->previewCard()->goal().title, QStringLiteral("  Less video  "));
  EXPECT_EQ(sheet->previewCard()->statusLabel()->text(), QStringLiteral("2h to go"));

  // A distracting category makes a limit; the others a target again.
  for (goalparts::CategoryTile* tile : sheet->tiles()) {
    tile->click();
    const bool limit = tile->category() == AppCategory::distracting || tile->category() == AppCategory::entertainment;
    EXPECT_EQ(sheet->isLimit(), limit);
    EXPECT_EQ(sheet->amountHeading()->text(), limit ? QStringLiteral("DAILY LIMIT") : QStringLiteral("DAILY TARGET"));
    EXPECT_EQ(sheet->amountValue()->palette().color(QPalette::WindowText), color(tile->category()));
    EXPECT_EQ(sheet->slider()->color(), color(tile->category()));
  }
  sheet->tiles()[2]->click();  // Entertainment
  EXPECT_EQ(sheet->description()->text(), QStringLiteral("You'll get an alert when you reach 2h on entertainment apps."));
  EXPECT_EQ(sheet->previewCard()->statusLabel()->text(), QStringLiteral("120m remaining"));
  EXPECT_EQ(sheet->previewCard()->badgeSymbol()->symbolName(), QStringLiteral("play.circle.fill"));

  // The slider runs from a quarter hour to twelve hours in quarter hours, from the keyboard too.
  QTest::keyClick(sheet->slider(), Qt::Key_Home);
  EXPECT_EQ(sheet->amountValue()->text(), QStringLiteral("15m"));
  QTest::keyClick(sheet->slider(), Qt::Key_End);
  EXPECT_EQ(sheet->amountValue()->text(), QStringLiteral("12h"));
  sheet->slider()->setValue(5);
  EXPECT_EQ(sheet->amountValue()->text(), QStringLiteral("1h 15m"));
  QTest::keyClick(sheet->slider(), Qt::Key_Right);
  EXPECT_EQ(sheet->targetHours(), 1.5);

  sheet->addButton()->click();
  expectSheetGone(*view);

  // Appended at the end, trimmed, enabled, with today's hours, and stored at once.
  ASSERT_EQ(view->goals().size(), 2u);
  const Goal& added = view->goals().back();
  EXPECT_EQ(added.title, QStringLiteral("Less video"));
  EXPECT_EQ(added.category, AppCategory::entertainment);
  EXPECT_EQ(added.targetHours, 1.5);
  EXPECT_TRUE(added.isEnabled);
  EXPECT_EQ(added.icon, QStringLiteral("play.circle.fill"));
  EXPECT_DOUBLE_EQ(added.currentHours, view->hoursToday(AppCategory::entertainment));
  EXPECT_GT(added.currentHours, 0.0);
  EXPECT_EQ(loadGoals(store->standard()), withoutHours(view->goals()));
  EXPECT_EQ(titles(view->activeCards()), (QStringList{"Inbox", "Less video"}));

  // Another goal with the same fields gets an id of its own; "Cancel" adds nothing.
  sheet = openSheet(*view);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Less video"));
  sheet->tiles()[2]->click();
  sheet->slider()->setValue(6);
  sheet->addButton()->click();
  expectSheetGone(*view);
  ASSERT_EQ(view->goals().size(), 3u);
  EXPECT_NE(view->goals()[1].id, view->goals()[2].id);
  sheet = openSheet(*view);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Never"));
  sheet->cancelButton()->click();
  expectSheetGone(*view);
  EXPECT_EQ(view->goals().size(), 3u);

  // A name of line breaks only is a name.
  sheet = openSheet(*view);
  sheet->nameField()->setText(QStringLiteral("\n"));
  EXPECT_TRUE(sheet->canAdd());
  sheet->addGoal();
  expectSheetGone(*view);
  EXPECT_EQ(view->goals().back().title, QStringLiteral("\n"));
}

TEST_F(GoalsTest, PausingAndResumingMovesTheCardAndStoresIt) {
  loadToday();
  ASSERT_TRUE(saveGoals(store->standard(), {makeGoal("Deep work", AppCategory::productive, 2), makeGoal("Feeds", AppCategory::distracting, 1)}));
  auto view = showGoals();
  EXPECT_FALSE(view->pausedHeader()->isVisible());

  GoalCard* work = view->activeCards()[0];
  EXPECT_TRUE(work->enabledSwitch()->isChecked());
  work->enabledSwitch()->click();
  EXPECT_EQ(titles(view->activeCards()), QStringList{"Feeds"});
  EXPECT_EQ(titles(view->pausedCards()), QStringList{"Deep work"});
  EXPECT_EQ(view->pausedCards()[0], work) << "the card itself moves";
  EXPECT_TRUE(view->pausedHeader()->isVisible());
  EXPECT_FALSE(work->enabledSwitch()->isChecked());
  EXPECT_EQ(work->statusLabel()->text(), QStringLiteral("Paused"));
  EXPECT_FALSE(loadGoals(store->standard())[0].isEnabled);
  EXPECT_EQ(view->activeHeader()->subtitle(), std::optional<QString>("1 of 1 achieved today"));

  // Pausing the other one too: 0 of 0, "—", and "Clear All" still there.
  view->activeCards()[0]->enabledSwitch()->click();
  EXPECT_TRUE(view->activeCards().empty());
  EXPECT_EQ(view->summaryValues()[0]->text(), QStringLiteral("\u2014"));
  EXPECT_EQ(view->summaryValues()[0]->palette().color(QPalette::WindowText), Theme::textTertiary());
  EXPECT_EQ(view->activeHeader()->subtitle(), std::optional<QString>("0 of 0 achieved today"));
  EXPECT_TRUE(view->clearAllButton()->isVisible());

  // The context menu resumes.
  std::unique_ptr<QMenu> menu(work->makeContextMenu(nullptr));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Resume Goal"));
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), QStringLiteral("Delete Goal"));
  actions[0]->trigger();
  EXPECT_EQ(titles(view->activeCards()), QStringList{"Deep work"});
  EXPECT_TRUE(loadGoals(store->standard())[0].isEnabled);
  std::unique_ptr<QMenu> again(work->makeContextMenu(nullptr));
  EXPECT_EQ(again->actions()[0]->text(), QStringLiteral("Pause Goal"));
}

TEST_F(GoalsTest, DeletingOneGoalAndEveryGoalAfterTheConfirmation) {
  makeStore();
  const std::vector<Goal> goals = {makeGoal("A", AppCategory::productive, 1), makeGoal("B", AppCategory::neutral, 1),
                                   makeGoal("C", AppCategory::distracting, 1, false),
                                   makeGoal("D", AppCategory::communication, 1)};
  ASSERT_TRUE(saveGoals(store->standard(), goals));
  auto view = showGoals();

  // One goal, through its card: the others keep their order.
  view->activeCards()[1]->deleteButton()->click();
  EXPECT_EQ(titles(view->activeCards()), (QStringList{"A", "D"}));
  EXPECT_EQ(loadGoals(store->standard()), (std::vector<Goal>{goals[0], goals[2], goals[3]}));

  // All of them, after the confirmation; the message counts paused goals too.
  view->clearAllButton()->click();
  QMessageBox* dialog = view->clearAllDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->text(), QStringLiteral("Delete all goals?"));
  EXPECT_EQ(dialog->informativeText(), QStringLiteral("This removes all 3 goals. This cannot be undone."));
  QAbstractButton* cancel = dialog->button(QMessageBox::Cancel);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  cancel->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->clearAllDialog() == nullptr; }, 2000));
  EXPECT_EQ(view->goals().size(), 3u);
  EXPECT_EQ(loadGoals(store->standard()).size(), 3u);

  view->clearAllButton()->click();
  dialog = view->clearAllDialog();
  ASSERT_NE(dialog, nullptr);
  QAbstractButton* destroy = nullptr;
  for (QAbstractButton* button : dialog->buttons()) {
    if (button->text() == QStringLiteral("Delete All Goals")) destroy = button;
  }
  ASSERT_NE(destroy, nullptr);
  EXPECT_EQ(dialog->buttonRole(destroy), QMessageBox::DestructiveRole);
  destroy->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->clearAllDialog() == nullptr; }, 2000));
  EXPECT_TRUE(view->goals().empty());
  EXPECT_EQ(store->standard().dataValue(QString(kGoalsKey)), QByteArray("[]"));
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_FALSE(view->sections()->isVisible());
}

TEST_F(GoalsTest, AnUnreadableStoredListIsKeptAsideWhenAGoalIsAdded) {
  // One goal of an unknown category makes the whole list unreadable.
  const QByteArray unreadable =
      R"([{"id":"6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B","title":"Deep work","targetHours":4,"category":"Productive",)"
      R"("isEnabled":true,"icon":"brain.fill"},{"id":"7F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B","title":"Games",)"
      R"("targetHours":1,"category":"Gaming","isEnabled":true,"icon":"play.circle.fill"}])";
  makeStore();
  ASSERT_TRUE(store->standard().set(QString(kGoalsKey), unreadable));
  auto view = showGoals();
  EXPECT_TRUE(view->goals().empty());
  EXPECT_TRUE(view->emptyState()->isVisible());
  EXPECT_EQ(store->standard().dataValue(QString(kGoalsKey)), unreadable) << "showing the screen wrote the list";

  AddGoalSheet* sheet = openSheet(*view);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Reading"));
  sheet->addButton()->click();
  expectSheetGone(*view);

  EXPECT_FALSE(view->saveFailed());
  ASSERT_EQ(loadGoals(store->standard()).size(), 1u);
  EXPECT_EQ(loadGoals(store->standard())[0].title, QStringLiteral("Reading"));
  EXPECT_EQ(store->standard().dataValue(kUnreadableKey), unreadable) << "the old bytes are lost";
}

TEST_F(GoalsTest, ARefusedSaveIsShownAndTheStoredListStaysAsItWas) {
  makeStore();
  const std::vector<Goal> goals = {makeGoal("Deep work", AppCategory::productive, 2)};
  ASSERT_TRUE(saveGoals(store->standard(), goals));
  const std::optional<QByteArray> before = store->standard().dataValue(QString(kGoalsKey));
  auto view = showGoals();
  ASSERT_TRUE(tamsindor::testing::refuseWrites(store->standard().path(), QString(kGoalsKey), true));

  AddGoalSheet* sheet = openSheet(*view);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Reading"));
  sheet->addButton()->click();
  expectSheetGone(*view);
  EXPECT_TRUE(view->saveFailed());
  EXPECT_TRUE(view->errorBanner()->isVisible());
  EXPECT_EQ(view->errorLabel()->text(),
            QStringLiteral("The goal \u201CReading\u201D could not be saved. Your stored goals are unchanged."));
  EXPECT_EQ(view->goals(), goals) << "the screen shows a goal that is not stored";
  EXPECT_EQ(titles(view->activeCards()), QStringList{"Deep work"});

  // Pausing, deleting and clearing are refused the same way.
  view->activeCards()[0]->enabledSwitch()->click();
  EXPECT_TRUE(view->activeCards()[0]->enabledSwitch()->isChecked());
  EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("The goal could not be paused. Your stored goals are unchanged."));
  view->deleteGoal(goals[0].id);
  view->clearAllGoals();
  EXPECT_EQ(view->goals(), goals);
  EXPECT_EQ(store->standard().dataValue(QString(kGoalsKey)), before);

  // Once the store takes writes again, the next change is stored and the message goes.
  ASSERT_TRUE(tamsindor::testing::refuseWrites(store->standard().path(), QString(kGoalsKey), false));
  view->activeCards()[0]->enabledSwitch()->click();
  EXPECT_FALSE(view->saveFailed());
  EXPECT_FALSE(view->errorBanner()->isVisible());
  EXPECT_FALSE(loadGoals(store->standard())[0].isEnabled);
}

TEST_F(GoalsTest, UnchangedGoalsAreNotWrittenAgainWhenTodaysHoursChange) {
  ASSERT_TRUE(saveGoals(store->standard(), {makeGoal("Deep work", AppCategory::productive, 2), makeGoal("Feeds", AppCategory::distracting, 1)}));
  storeWeek();
  makeStore();
  std::atomic<int> goalWrites{0};
  QObject::connect(
      &store->standard(), &Defaults::valueChanged, &store->standard(),
      [&goalWrites](const QString& key) {
        if (key.startsWith(QString(kGoalsKey))) ++goalWrites;
      },
      Qt::DirectConnection);

  auto view = showGoals();
  load();  // today's hours arrive
  ASSERT_GT(view->goals()[0].currentHours, 0.0);
  load();
  EXPECT_EQ(goalWrites.load(), 0);
}

TEST_F(GoalsTest, HoverTheMenuAndTheKeyboard) {
  makeStore();
  ASSERT_TRUE(saveGoals(store->standard(), {makeGoal("Deep work", AppCategory::productive, 2), makeGoal("Feeds", AppCategory::distracting, 1)}));
  auto view = showGoals();
  QApplication::setActiveWindow(view.get());
  GoalCard* work = view->activeCards()[0];

  // The delete button is faint until the pointer is over the card.
  EXPECT_EQ(work->deleteSymbol()->color(), withAlpha(Theme::red(), 0.4));
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
  QApplication::sendEvent(work, &enter);
  EXPECT_TRUE(work->isHovered());
  EXPECT_EQ(work->deleteSymbol()->color(), withAlpha(Theme::red(), 0.9));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(work, &leave);
  EXPECT_FALSE(work->isHovered());
  EXPECT_EQ(work->deleteSymbol()->color(), withAlpha(Theme::red(), 0.4));
  EXPECT_EQ(work->deleteButton()->toolTip(), QStringLiteral("Remove this goal"));

  // Tab runs through "New Goal", "Clear All" and each card's switch and delete button; each shows
  // that it has the focus.
  view->newGoalButton()->setFocus();
  const QImage unfocused = work->enabledSwitch()->grab().toImage();
  std::vector<QWidget*> reached;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(reached, (std::vector<QWidget*>{view->clearAllButton(), work->enabledSwitch(), work->deleteButton(),
                                            view->activeCards()[1]->enabledSwitch(),
                                            view->activeCards()[1]->deleteButton()}));
  work->enabledSwitch()->setFocus();
  EXPECT_NE(work->enabledSwitch()->grab().toImage(), unfocused) << "no visible focus on the switch";

  // Space pauses the goal; the switch keeps the focus as its card moves.
  QTest::keyClick(work->enabledSwitch(), Qt::Key_Space);
  EXPECT_EQ(titles(view->pausedCards()), QStringList{"Deep work"});
  EXPECT_EQ(QApplication::focusWidget(), work->enabledSwitch());

  // Space on "New Goal" opens the sheet, whose tiles take the focus and Space.
  view->newGoalButton()->setFocus();
  QTest::keyClick(view->newGoalButton(), Qt::Key_Space);
  AddGoalSheet* sheet = view->addGoalSheet();
  ASSERT_NE(sheet, nullptr);
  QApplication::setActiveWindow(sheet);
  goalparts::CategoryTile* tile = sheet->tiles()[1];
  const QImage plain = tile->grab().toImage();
  tile->setFocus();
  EXPECT_NE(tile->grab().toImage(), plain) << "no visible focus on a tile";
  QTest::keyClick(tile, Qt::Key_Space);
  EXPECT_EQ(sheet->category(), AppCategory::distracting);
  QTest::keyClick(sheet, Qt::Key_Escape);
  expectSheetGone(*view);
  EXPECT_EQ(view->goals().size(), 2u);
}

TEST_F(GoalsTest, TheBarSpringsToNewHoursUnlessMotionIsReduced) {
  Goal goal = makeGoal("Deep work", AppCategory::productive, 2);
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
    setenv("TAMSINDOR_REDUCE_MOTION", reduced ? "1" : "0", 1);
    GoalCard card(goal, true);
    card.resize(600, 90);
    card.show();
    Goal later = goal;
    later.currentHours = 1.0;
    card.setGoal(later);
    EXPECT_EQ(card.bar()->fraction(), 0.5);
    EXPECT_EQ(card.bar()->isAnimating(), !reduced);
    if (reduced) {
      EXPECT_EQ(card.bar()->shownFraction(), 0.5);
    }
    // The spring's own animation, moved along its run without waiting for the clock.
    QVariantAnimation* spring = tamsindor::testing::ownAnimation(*card.bar());
    ASSERT_NE(spring, nullptr);
    if (!reduced) {
      tamsindor::testing::holdAt(*spring, spring->duration() / 4);
      EXPECT_GT(card.bar()->shownFraction(), 0.0);
      EXPECT_NE(card.bar()->shownFraction(), 0.5);
      tamsindor::testing::runToEnd(*spring);
    }
    EXPECT_FALSE(card.bar()->isAnimating());
    EXPECT_DOUBLE_EQ(card.bar()->shownFraction(), 0.5);
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }
}

TEST_F(GoalsTest, AScreenReaderGetsTheBarsProgressAsItsValue) {
  struct Case {
    AppCategory category;
    double target;
    double used;
    const char* value;
    qlonglong percent;
  };
  const Case cases[] = {
      {AppCategory::productive, 2, 0.5, "30m of 2h, 25 percent", 25},
      {AppCategory::productive, 2, 3, "3h of 2h, 100 percent", 100},
      {AppCategory::productive, 8, 1, "1h of 8h, 13 percent", 13},  // 12.5: the half goes up
      {AppCategory::distracting, 1, 0.25, "15m of 1h, 25 percent", 25},
      {AppCategory::productive, 0, 0, "0m of 0m, 0 percent", 0},
  };
  GoalCard card(makeGoal("Write", AppCategory::productive, 2), false);
  card.resize(600, 90);
  card.show();
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(card.bar());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
  EXPECT_EQ(bar->childCount(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Goal goal = card.goal();
    goal.category = c.category;
    goal.targetHours = c.target;
    goal.currentHours = c.used;
    card.setGoal(goal, false);
    EXPECT_EQ(bar->text(QAccessible::Name), QStringLiteral("Write progress"));
    EXPECT_EQ(bar->text(QAccessible::Value), QString::fromLatin1(c.value));
    EXPECT_TRUE(bar->text(QAccessible::Description).isEmpty());
    QAccessibleValueInterface* number = bar->valueInterface();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->currentValue().toLongLong(), c.percent);
    EXPECT_EQ(number->minimumValue().toInt(), 0);
    EXPECT_EQ(number->maximumValue().toInt(), 100);
  }
}

TEST_F(GoalsTest, PreviewCardChangesNothing) {
  Goal goal = makeGoal("Preview", AppCategory::productive, 2);
  GoalCard card(goal, false);
  int requests = 0;
  QObject::connect(&card, &GoalCard::enabledChangeRequested, [&requests] { ++requests; });
  QObject::connect(&card, &GoalCard::deleteRequested, [&requests] { ++requests; });
  card.enabledSwitch()->click();
  card.deleteButton()->click();
  std::unique_ptr<QMenu> menu(card.makeContextMenu(nullptr));
  for (QAction* action : menu->actions()) action->trigger();
  EXPECT_EQ(requests, 0);
  EXPECT_TRUE(card.enabledSwitch()->isChecked());
  EXPECT_EQ(card.goal(), goal);
}

TEST_F(GoalsTest, Screenshots) {
  // The bars drawn where they settle, without waiting for their springs.
  const tamsindor::testing::ReducedMotion still;
  // Every state of a card: a target under way and reached, a limit under and over, paused goals.
  const std::vector<Goal> goals = {
      makeGoal("Deep work", AppCategory::productive, 6),
      makeGoal("Write the report", AppCategory::productive, 1.5),
      makeGoal("Keep chat short", AppCategory::communication, 2),
      makeGoal("Less scrolling", AppCategory::distracting, 0.1),
      makeGoal("Videos after work only", AppCategory::entertainment, 1.25),
      makeGoal("Tidy notes", AppCategory::neutral, 0.75, false),
      makeGoal("No games", AppCategory::entertainment, 0.05, false),
  };
  ASSERT_TRUE(saveGoals(store->standard(), goals));
  loadToday();
  auto view = showGoals();
  auto* page = view->scrollArea()->widget();
  page->resize(view->scrollArea()->viewport()->width(), page->sizeHint().height());
  for (GoalCard* card : view->findChildren<GoalCard*>()) ASSERT_FALSE(card->bar()->isAnimating());
  ASSERT_TRUE(page->grab().save(screenshotPath(QStringLiteral("goals.png"))));

  AddGoalSheet* sheet = openSheet(*view);
  QTest::keyClicks(sheet->nameField(), QStringLiteral("Less scrolling"));
  sheet->tiles()[1]->click();
  sheet->slider()->setValue(5);
  QCoreApplication::processEvents();
  ASSERT_TRUE(sheet->grab().save(screenshotPath(QStringLiteral("goals_sheet.png"))));
  sheet->cancelButton()->click();
  expectSheetGone(*view);

  view->clearAllGoals();
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("goals_empty.png"))));
}
