/*
 * Drives a real OnboardingView with mouse clicks and key presses and checks its steps, focus
 * order, goal cards, layout, window size and animation. The fixture gives each test its own
 * temporary store, with a tracker, data store and app state built on top. Most views take the data
 * store and the storage notice, so what a test reports to the store's health or the notice shows
 * up in the view. Goals and the completion flag are read back from the store to see what finishing
 * wrote. A view must be shown and at rest before its visible step is checked, hence the repeated
 * waits for exposure and for animations to end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "core/data_store.h"
#include "core/goals.h"
#include "core/tracker.h"
#include "platform/defaults.h"
#include "shell/app_state.h"
#include "shell/components/focus_ring.h"
#include "shell/components/storage_notice.h"
#include "draw/style.h"
#include "screens/onboarding/onboarding_view.h"
#include "tests/support/motion.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/quiet_store.h"
#include "tests/support/temp_store.h"
#include "tests/support/text_lines.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;

namespace {

// Has to equal the key AppState writes, because the tests look it up straight in the store as well
// as asking AppState.
const QString kOnboardingKey = QStringLiteral("hasCompletedOnboarding");

// Holds everything a view depends on, so each test only has to create the view. Views live inside
// the test bodies and so are gone before TearDown releases the data store they refer to.
class OnboardingTest : public ::testing::Test {
 protected:
  // The order matters: the data store is built from the tracker, so the tracker has to exist
  // first. Reduced motion is switched on before a test can create a view; the sliding case has to
  // unset it for itself.
  void SetUp() override {
    setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    applyDarkPalette(*qApp);
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
    dataStore = tamsindor::testing::quietDataStore(*tracker);
    state = std::make_unique<AppState>(store.standard());
  }
  // Releases in the reverse order of SetUp, so the data store goes while the tracker it was given
  // still exists. The environment belongs to the whole process, so the variable is unset to keep
  // it from reaching later tests.
  void TearDown() override {
    state.reset();
    dataStore.reset();
    tracker.reset();
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }

  static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Waits up to 3 seconds while events keep running, which lets the animation advance. A failed
  // ASSERT returns from this helper only: the failure is recorded, but the calling test carries
  // on.
  static void settle(OnboardingView& view) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isAnimating(); }, 3000));
  }
  // Returns a list rather than a single card, so that no selection, or two at once, shows up as a
  // mismatch when compared with a list of one.
  static QStringList selectedCards(const OnboardingView& view) {
    QStringList selected;
    for (const GoalHoursCard* card : view.goalHoursCards()) {
      if (card->isSelected()) selected << card->text();
    }
    return selected;
  }
  // Writes the picture next to the test program for a person to look at. The result of the save is
  // not checked, so a picture that cannot be written does not fail a test.
  static void saveGrab(QWidget& widget, const QString& name) {
    widget.grab().save(QCoreApplication::applicationDirPath() + "/" + name);
  }

  // Members are initialised in this order, and the notice takes the store's health object, so the
  // store has to stay above it. The tracker, data store and app state are pointers because SetUp
  // creates them after the palette and the environment are set.
  TempStore store;
  StorageNotice storageNotice{store.health()};
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<DataStore> dataStore;
  std::unique_ptr<AppState> state;
};

TEST_F(OnboardingTest, StepsGoForwardAndBackWithTheirButtonsAndStoreNothing) {
  OnboardingView view(*dataStore, storageNotice);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  // What the view must show at one step: its index, whether Back is visible, and the words on the
  // primary button.
  struct Expected {
    int step;
    bool back;
    const char* primary;
  };
  // Settles first, because both the old and the new step are visible while a change runs. After
  // that exactly the step with the expected index may be visible, which the loop checks for each
  // index.
  const auto check = [&](const Expected& e) {
    settle(view);
    EXPECT_EQ(view.currentStep(), e.step);
    EXPECT_EQ(view.backButton()->isVisible(), e.back) << e.step;
    EXPECT_EQ(view.primaryButton()->text(), QString::fromUtf8(e.primary));
    EXPECT_EQ(view.primaryButton()->accessibleName(), QString::fromUtf8(e.primary));
    for (int i = 0; i < OnboardingView::kStepCount; ++i) EXPECT_EQ(view.stepWidget(i)->isVisible(), i == e.step);
  };

  // The walk is 0, 1, 2, 1, 0. Going back from step 2 must also turn "Start Focusing" into
  // "Continue" again, and Back must disappear once step 0 is reached.
  check({0, false, "Continue"});
  saveGrab(view, QStringLiteral("onboarding_step0_welcome.png"));
  click(view.primaryButton());
  check({1, true, "Continue"});
  saveGrab(view, QStringLiteral("onboarding_step1_tracking.png"));
  click(view.primaryButton());
  check({2, true, "Start Focusing"});
  saveGrab(view, QStringLiteral("onboarding_step2_goal.png"));
  click(view.backButton());
  check({1, true, "Continue"});
  click(view.backButton());
  check({0, false, "Continue"});

  // Nothing is written before "Start Focusing".
  EXPECT_FALSE(store.standard().contains(kOnboardingKey));
  EXPECT_FALSE(store.standard().contains(QString(kGoalsKey)));
  EXPECT_FALSE(state->hasCompletedOnboarding());
}

TEST_F(OnboardingTest, TabGoesThroughTheCardsAndButtonsInReadingOrderAndKeysWorkThem) {
  OnboardingView view(*dataStore, storageNotice);
  view.resize(OnboardingView::kWidth, OnboardingView::kHeight);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  // Asks again at each call, since every key press may move the focus. It relies on the window
  // being active, as there is no focus widget in an inactive application.
  const auto focused = [] { return QApplication::focusWidget(); };

  // Step 1: only Continue; Enter goes on.
  QTest::keyClick(&view, Qt::Key_Tab);
  ASSERT_EQ(focused(), view.primaryButton());
  // Polls rather than comparing once, so the ring may take a moment to reach the button.
  QTRY_COMPARE(FocusRing::install().target(), view.primaryButton());
  QTest::keyClick(focused(), Qt::Key_Return);
  settle(view);
  EXPECT_EQ(view.currentStep(), 1);

  // Step 2: Back, then Continue; Space goes on.
  QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused(), view.backButton());
  QTest::keyClick(focused(), Qt::Key_Tab);
  ASSERT_EQ(focused(), view.primaryButton());
  QTest::keyClick(focused(), Qt::Key_Space);
  settle(view);
  EXPECT_EQ(view.currentStep(), 2);

  // Step 3: the cards left to right, then Back and Start Focusing, and round again.
  std::vector<QWidget*> order;
  for (GoalHoursCard* card : view.goalHoursCards()) order.push_back(card);
  order.push_back(view.backButton());
  order.push_back(view.primaryButton());
  // Gives the first card the focus with the reason a real Tab press would carry, so the walk
  // starts as if the keyboard had led there.
  order.front()->setFocus(Qt::TabFocusReason);
  // Goes round twice to prove that the order closes on itself. With four cards and two buttons
  // there are 6 entries and i runs from 1 to 12: i = 5 expects the primary button, i = 6 wraps to
  // the first card, and i = 12 ends there again.
  for (size_t i = 1; i <= 2 * order.size(); ++i) {
    QWidget* expected = order[i % order.size()];
    SCOPED_TRACE(i);
    QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_EQ(focused(), expected);
    EXPECT_EQ(FocusRing::install().target(), expected);
  }
  // Shift+Tab walks back; Enter and Space choose a card.
  view.goalHoursCards()[2]->setFocus(Qt::TabFocusReason);
  QTest::keyClick(focused(), Qt::Key_Backtab);
  EXPECT_EQ(focused(), view.goalHoursCards()[1]);
  QTest::keyClick(focused(), Qt::Key_Return);
  EXPECT_EQ(view.selectedGoalHours(), view.goalHoursCards()[1]->hours());
  // Starts from card 1, so one step back lands on card 0, and Space moves the choice from 4 hours
  // to 2.
  QTest::keyClick(focused(), Qt::Key_Backtab);
  QTest::keyClick(focused(), Qt::Key_Space);
  EXPECT_EQ(view.selectedGoalHours(), view.goalHoursCards()[0]->hours());
}

TEST_F(OnboardingTest, WrappedTextsKeepTheirLastWordsAndDashesWithTheLineBefore) {
  // The view is created inside the callback, so each font gets a fresh layout. An ASSERT in here
  // leaves only the callback for the current font.
  textcheck::inEachDesktopFont([&](const QString& family) {
    OnboardingView view(*dataStore, storageNotice);
    view.resize(OnboardingView::kWidth, OnboardingView::kHeight);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int step = 0; step < OnboardingView::kStepCount; ++step) {
      // The first step is there from the start, so step 2 is reached after two clicks, each made
      // only once the change before it has settled.
      if (step > 0) click(view.primaryButton());
      settle(view);
      ASSERT_EQ(view.currentStep(), step);
      for (const QLabel* label : view.stepWidget(step)->findChildren<QLabel*>()) {
        // Hidden labels are left out, as are those that do not wrap, since line breaks mean
        // nothing there.
        if (!label->wordWrap() || label->text().isEmpty() || !label->isVisible()) continue;
        // At the label's width, and at a few narrower ones, as a smaller window or another font
        // would lay it out.
        for (const int width : {label->width(), 300, 360, 420}) {
          const QStringList lines = textcheck::wrappedLines(*label, width);
          const QString shown = lines.join(QLatin1Char('|'));
          if (lines.size() > 1) {
            // One space, plain or non-breaking, means at least two words on the last line: "per
            // day" passes with a count of 1, while "day" alone gives 0 and fails. Texts that fit
            // on one line are exempt.
            EXPECT_GE(lines.back().count(QChar(0x00A0)) + lines.back().count(QLatin1Char(' ')), 1)
                << width << ": " << shown.toStdString();
          }
          for (const QString& line : lines) {
            // U+2014 is the em dash; it has to stay at the end of the line before instead of
            // opening a new one.
            EXPECT_FALSE(line.startsWith(QChar(0x2014))) << width << ": " << shown.toStdString();
          }
        }
      }
      // Only the first word of the family goes into the name, which keeps spaces out of it:
      // "DejaVu Sans" at step 0 gives onboarding-1-DejaVu.png.
      saveGrab(view, QStringLiteral("onboarding-%1-%2.png").arg(step + 1).arg(family.section(QLatin1Char(' '), 0, 0)));
    }
  });
}

TEST_F(OnboardingTest, HourCardsSelectOneChoiceAndTheBadgeStaysOnFour) {
  OnboardingView view(*dataStore, storageNotice);
  // Stops here on any other number, since the indices up to 3 used below would run past the end.
  ASSERT_EQ(view.goalHoursCards().size(), 4u);
  QStringList texts;
  QStringList badges;
  for (const GoalHoursCard* card : view.goalHoursCards()) {
    texts << card->text();
    if (card->hasRecommendedBadge()) badges << card->text();
  }
  EXPECT_EQ(texts, (QStringList{"2h", "4h", "6h", "8h"}));
  EXPECT_EQ(view.goalHoursCards()[2]->accessibleName(), QStringLiteral("6 hours of deep work per day"));
  // Four hours is the choice before any card has been pressed.
  EXPECT_EQ(view.selectedGoalHours(), 4);
  EXPECT_EQ(selectedCards(view), QStringList{"4h"});

  // Two presses in a row show that a new choice clears the one before: the list must be 2h alone,
  // not 2h and 8h. The view is not shown here; the clicks go straight to the cards.
  click(view.goalHoursCards()[3]);
  click(view.goalHoursCards()[0]);
  EXPECT_EQ(view.selectedGoalHours(), 2);
  EXPECT_EQ(selectedCards(view), QStringList{"2h"});
  EXPECT_EQ(badges, QStringList{"4h"});
  // Pressing the selected card keeps it selected.
  click(view.goalHoursCards()[0]);
  EXPECT_EQ(selectedCards(view), QStringList{"2h"});
}

TEST_F(OnboardingTest, StartFocusingStoresTheFirstGoalWhenNoneIsStoredAndSetsTheFlag) {
  struct Case {
    int cardIndex;  // -1: cards left alone
    double hours;
  };
  // The first case presses the third card, 6 hours; the second presses none, so the default of 4
  // hours must be stored.
  for (const Case c : {Case{2, 6.0}, Case{-1, 4.0}}) {
    // Both cases share one store, so the goals and the flag left by the first are cleared before
    // the second. AppState is created after that and so starts without the flag, which is what
    // lets its change signal fire once in each case.
    saveGoals(store.standard(), {});
    store.standard().remove(kOnboardingKey);
    AppState appState(store.standard());
    OnboardingView view(*dataStore, storageNotice);
    // The view announces completion with a signal, and this handler passes it on to AppState.
    // Without the connection nothing here would set the flag on appState.
    QObject::connect(&view, &OnboardingView::completed, &appState, [&appState] { appState.setHasCompletedOnboarding(true); });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A spy counts only what is emitted after it is created, so it has to come before the clicks.
    QSignalSpy done(&appState, &AppState::hasCompletedOnboardingChanged);
    // The second click comes without waiting for the first change to end, so a press during a
    // change has to count as well.
    click(view.primaryButton());
    click(view.primaryButton());
    settle(view);
    // The check also keeps -1 away from the cast, which would turn it into a huge index.
    if (c.cardIndex >= 0) click(view.goalHoursCards()[static_cast<size_t>(c.cardIndex)]);
    click(view.primaryButton());

    const std::vector<Goal> goals = loadGoals(store.standard());
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_FALSE(goals[0].id.isNull());
    EXPECT_EQ(goals[0].title, QStringLiteral("Daily Deep Work"));
    EXPECT_EQ(goals[0].targetHours, c.hours);
    EXPECT_EQ(goals[0].category, AppCategory::productive);
    EXPECT_TRUE(goals[0].isEnabled);
    EXPECT_EQ(goals[0].icon, QStringLiteral("brain.fill"));
    EXPECT_TRUE(appState.hasCompletedOnboarding());
    EXPECT_EQ(done.count(), 1);
    // Comparing with an optional tells a missing key apart from a stored false.
    EXPECT_EQ(store.standard().boolValue(kOnboardingKey), std::optional<bool>(true));
  }
}

TEST_F(OnboardingTest, StartFocusingLeavesStoredGoalsAloneAndStillSetsTheFlag) {
  Goal existing;
  existing.id = newId();
  existing.title = QStringLiteral("Less Video");
  existing.targetHours = 1.5;
  existing.category = AppCategory::entertainment;
  existing.icon = QStringLiteral("play.circle.fill");
  saveGoals(store.standard(), {existing});
  // Keeps the raw bytes, so that even rewriting the same goals in another form would be noticed
  // below.
  const std::optional<QByteArray> before = store.standard().dataValue(QString(kGoalsKey));
  // Without this, a missing value before and after would compare equal and prove nothing.
  ASSERT_TRUE(before.has_value());

  OnboardingView view(*dataStore, storageNotice);
  QSignalSpy completed(&view, &OnboardingView::completed);
  // Picks hours that differ from the stored 1.5, so an overwritten target could not go unnoticed.
  // Finishing is called directly, without showing the view or walking through its steps.
  view.setSelectedGoalHours(8);
  view.finishOnboarding();
  EXPECT_EQ(store.standard().dataValue(QString(kGoalsKey)), before);
  EXPECT_EQ(loadGoals(store.standard()), std::vector<Goal>{existing});
  EXPECT_EQ(completed.count(), 1);

  // A stored list that cannot be read is kept aside, and the first goal takes its place.
  ASSERT_TRUE(store.standard().set(QString(kGoalsKey), QByteArray("[{\"broken\"")));
  // The stored bytes break off inside an object, so they are not valid JSON. It is still the same
  // view with 8 hours selected, which is why the new goal below has a target of 8.0.
  view.finishOnboarding();
  ASSERT_EQ(loadGoals(store.standard()).size(), 1u);
  EXPECT_EQ(loadGoals(store.standard())[0].targetHours, 8.0);
  // The unreadable bytes must survive unchanged under the goals key with ".unreadable" added.
  EXPECT_EQ(store.standard().dataValue(QString(kGoalsKey) + ".unreadable"), std::optional<QByteArray>("[{\"broken\""));
}

TEST_F(OnboardingTest, SizesAndCentresItsWindowOnceShown) {
  // On its own, the view is the window.
  {
    OnboardingView view(*dataStore, storageNotice);
    // Starts from a size that is wrong in both directions, so reaching 620 by 560 has to be the
    // view's own doing.
    view.resize(900, 900);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The new size may arrive only after the window system has answered, so it is polled for up to
    // 2 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.size() == QSize(620, 560); }, 2000));
    EXPECT_EQ(view.minimumSize(), QSize(620, 560));
    const QRect screen = view.screen()->availableGeometry();
    // The frame includes the title bar and borders, and the available area leaves out panels. Two
    // pixels either way allow for rounding.
    EXPECT_NEAR(view.frameGeometry().center().x(), screen.center().x(), 2);
    EXPECT_NEAR(view.frameGeometry().center().y(), screen.center().y(), 2);
  }
  // Inside a window with more around it, the window grows so that the view is 620 by 560.
  {
    QMainWindow window;
    // The main window takes ownership of its central widget, so the view is not deleted here.
    auto* view = new OnboardingView(*dataStore, storageNotice);
    window.setCentralWidget(view);
    window.setMenuWidget(new QWidget);
    window.menuWidget()->setFixedHeight(30);
    window.resize(1000, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->size() == QSize(620, 560); }, 2000));
    // The menu widget takes 30 pixels above the view, so the window has to be 560 + 30 = 590 high.
    // The minimum grows along with it, so the view cannot be squeezed below its own size.
    EXPECT_EQ(window.size(), QSize(620, 590));
    EXPECT_EQ(window.minimumSize(), QSize(620, 590));
  }
}

// Where `widget` lies in `view`'s coordinates.
QRect rectIn(const QWidget& view, const QWidget& widget) {
  // `view` has to be an ancestor of `widget`, as mapTo walks up the chain of parents.
  return QRect(widget.mapTo(&view, QPoint(0, 0)), widget.size());
}

TEST_F(OnboardingTest, TheStorageNoticeShowsAboveTheStepsAndEverythingStillFits) {
  // The longest there is to tell: both stores of a read-only data folder, while another session
  // tracks.
  const QString folder = QStringLiteral("/home/ada/.local/share/");
  const QStringList paths = {folder + QStringLiteral("com.halvoro.Tamsindor/defaults.sqlite3"),
                             folder + QStringLiteral("7WQ3KD9ZPX.group.com.halvoro.Tamsindor/defaults.sqlite3")};
  // Runs however the test ends, also when an ASSERT returns early, and withdraws both reports; an
  // empty reason means that the path has no trouble.
  const auto cleanUp = qScopeGuard([&] {
    for (const QString& path : paths) store.health().report(path, std::nullopt);
  });
  const QString reason = QStringLiteral("it is on a read-only file system");
  // Where the steps begin with nothing to tell. A notice that comes while the view is shown
  // moves them down by its height where there is room for that.
  int stepsTop = 0;
  {
    OnboardingView view(*dataStore, storageNotice);
    view.resize(OnboardingView::kWidth, OnboardingView::kHeight);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget& notice = *view.storageNotice();
    // Measures afresh at each call, since the notice moves the steps.
    const auto top = [&] { return view.stepWidget(0)->mapTo(&view, QPoint(0, 0)).y(); };
    EXPECT_FALSE(notice.isVisible());
    stepsTop = top();
    storageNotice.setTrackingElsewhere(true);
    ASSERT_TRUE(notice.isVisible());
    EXPECT_EQ(top(), stepsTop + notice.height());
    // Where there is not, the space around the steps gives way.
    for (const QString& path : paths) store.health().report(path, reason);
    // The notice is now taller, and the steps must start below it yet move down by less than its
    // height. If they began at 40 and the notice were 100 high, their top would have to lie above
    // 100 and below 140.
    EXPECT_GT(top(), notice.height());
    EXPECT_LT(top(), stepsTop + notice.height());
  }

  // The trouble reported above still stands, because the notice belongs to the fixture and not to
  // the view, so each new view opens with it already showing.
  textcheck::inEachDesktopFont([&](const QString& family) {
    OnboardingView view(*dataStore, storageNotice);
    view.resize(OnboardingView::kWidth, OnboardingView::kHeight);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QWidget& notice = *view.storageNotice();
    ASSERT_TRUE(notice.isVisible());
    // The cast is not checked at run time; it relies on the notice being a QLabel.
    const QString text = static_cast<QLabel&>(notice).text();
    for (const QString& path : paths) EXPECT_TRUE(text.contains(path));
    EXPECT_EQ(notice.accessibleName(), text);
    // Across the top, as high as its wrapped lines need.
    EXPECT_EQ(notice.geometry(), QRect(0, 0, view.width(), notice.heightForWidth(view.width())));
    // Nothing to press in it: Tab still goes to the step's controls.
    EXPECT_EQ(notice.focusPolicy() & Qt::TabFocus, 0);

    for (int step = 0; step < OnboardingView::kStepCount; ++step) {
      SCOPED_TRACE(step);
      if (step > 0) click(view.primaryButton());
      settle(view);
      // Every part of the step and the buttons lies inside the view, under the notice, and
      // inside the part that holds it; no wrapped text is cut short.
      for (QWidget* widget : view.findChildren<QWidget*>()) {
        // Widgets of no width take up no room, and the notice itself is the one part allowed at
        // the top.
        if (!widget->isVisible() || widget == &notice || widget->width() == 0) continue;
        const QString name = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                             widget->accessibleName();
        const QRect inView = rectIn(view, *widget);
        EXPECT_TRUE(view.rect().contains(inView)) << name.toStdString();
        if (inView.height() > 0) {
          EXPECT_GE(inView.top(), notice.height()) << name.toStdString();
        }
        // A widget's geometry is given in its parent's coordinates, so it can be compared with the
        // parent's rect directly. Direct children of the view are already covered by the check
        // above.
        if (widget->parentWidget() != &view) {
          EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry())) << name.toStdString();
        }
        if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && label->wordWrap()) {
          // heightForWidth tells how high the wrapped text needs to be at the width the label
          // really got; anything less would cut off lines.
          EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
      }
      // The step ends above the buttons, which keep room below them.
      const QRect buttons = rectIn(view, *view.primaryButton());
      // QRect::bottom() is the last row inside the rectangle, so strictly less means that the step
      // and the button share no row. In a view 560 high, the button's last row may be 536 at most.
      EXPECT_LT(rectIn(view, *view.stepWidget(step)).bottom(), buttons.top());
      EXPECT_LE(buttons.bottom(), view.height() - 24);
      const QString fontName = family.section(QLatin1Char(' '), 0, 0);
      saveGrab(view, QStringLiteral("onboarding-notice-%1-%2.png").arg(step + 1).arg(fontName));
    }
  });

  // Once all is well again, "works again" is told for a while, on one line per store.
  OnboardingView view(*dataStore, storageNotice);
  view.resize(OnboardingView::kWidth, OnboardingView::kHeight);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // This view opened while both reports still stood, so this is the height of the full notice, to
  // be compared once they are withdrawn.
  const int before = view.storageNotice()->height();
  // Both causes have to go, the other session and the two store reports, before the notice can
  // turn to the good news.
  storageNotice.setTrackingElsewhere(false);
  for (const QString& path : paths) store.health().report(path, std::nullopt);
  QWidget& notice = *view.storageNotice();
  EXPECT_TRUE(static_cast<QLabel&>(notice).text().startsWith(QStringLiteral("Saving to")));
  EXPECT_LT(notice.height(), before);
  EXPECT_GT(view.stepWidget(0)->mapTo(&view, QPoint(0, 0)).y(), notice.height());
}

TEST_F(OnboardingTest, StepsSlideUnlessReduceMotionAndAlwaysSettleOnTheNewStep) {
  // The variable is set or unset before the view is created. Sliding comes first and reduced
  // motion second, which leaves the environment as SetUp had it.
  for (const bool reduce : {false, true}) {
    if (reduce) {
      setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    } else {
      unsetenv("TAMSINDOR_REDUCE_MOTION");
    }
    OnboardingView view(*dataStore, storageNotice);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    click(view.primaryButton());
    // The step number changes at once, while the pictures follow: currentStep() is already 1 with
    // the animation still running. Reduced motion also animates, but fades instead of sliding.
    EXPECT_EQ(view.currentStep(), 1);
    EXPECT_TRUE(view.isAnimating());
    // Both steps show while the change runs.
    EXPECT_TRUE(view.stepWidget(0)->isVisible());
    EXPECT_TRUE(view.stepWidget(1)->isVisible());
    if (reduce) {
      // Halfway through the change.
      QVariantAnimation* change = tamsindor::testing::ownAnimation(*view.stepWidget(0)->parentWidget());
      // The calls below dereference the animation, so the test stops here if none was found on the
      // steps' parent.
      ASSERT_NE(change, nullptr);
      // Looks at a chosen moment instead of racing the clock: a change of 200 ms would be held at
      // 100.
      tamsindor::testing::holdAt(*change, change->duration() / 2);
      EXPECT_EQ(view.stepWidget(0)->x(), 0) << "a cross-fade does not move";
      EXPECT_EQ(view.stepWidget(1)->x(), 0) << "a cross-fade does not move";
      // Brings the held change to its end, so that the wait below finds the view at rest.
      tamsindor::testing::runToEnd(*change);
    } else {
      // The new step comes in from the trailing edge while the old one leaves towards the leading edge.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return view.stepWidget(1)->x() > 0 && view.stepWidget(0)->x() < 0; }, 1000));
    }
    // From here both modes must agree: the old step is hidden and the new one rests at x = 0.
    settle(view);
    EXPECT_FALSE(view.stepWidget(0)->isVisible());
    EXPECT_TRUE(view.stepWidget(1)->isVisible());
    EXPECT_EQ(view.stepWidget(1)->x(), 0);
  }
}

}  // namespace
