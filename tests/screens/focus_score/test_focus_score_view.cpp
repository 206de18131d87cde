// The Focus Score screen against a data store that loads stored days for real: its empty
// states, the chosen day (picked with the mouse in the trend chart and kept across reloads by
// calendar day), the breakdown and its total, the streak tiles, the week's badge and the
// explanation popover; plus the chosen-day and average rules and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

#include "core/format.h"
#include "core/theme.h"
#include "screens/focus_score/focus_score_view.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/score_bar_chart.h"
#include "shell/components/score_ring.h"
#include "draw/style.h"
#include "shell/components/motion.h"
#include "tests/support/stored_days.h"
#include "tests/support/motion.h"
#include "tests/support/text_lines.h"

using namespace tamsindor;
using namespace screentest;

namespace {

// Drives the Focus Score screen through real stored days and checks what its widgets show. A
// fixture test seeds days where it needs them, calls makeStore(), then builds the view on that
// store. load() comes after the view is built, so the figures must reach a screen that already
// exists. The view's selected entry, the chart's selected id and the day's ring are compared with
// each other and with the store's history. The plain rule tests at the end need no store: they
// call the view's static functions and the date formatting with hand-made values.
class FocusScoreViewTest : public ScreenTest {
 protected:
  // Dereferences dataStore, so makeStore() has to run first. The fixed size gives the chart a
  // known geometry for clickDay(), and the caller owns the view, which keeps a link to the store
  // it was built on.
  std::unique_ptr<FocusScoreView> showScreen() {
    auto view = std::make_unique<FocusScoreView>(*dataStore);
    view->resize(1019, 820);
    view->show();
    return view;
  }

  // A click on the trend chart's column for the calendar day `d`.
  static void clickDay(FocusScoreView& view, int d) {
    HoverableScoreBarChart* chart = view.trendChart();
    // The chart has seven slots with today in the last, so kToday gives column 6 and kToday - 3
    // gives column 3. Only days from kToday - 6 to kToday have a column.
    const int column = 6 - (kToday - d);
    // The layout is worked out afresh from the chart's present rectangle, so the click still lands
    // in the right column after the view has been resized.
    const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(chart->rect()), chart);
    const QPoint at(static_cast<int>(layout.x.map(column)), static_cast<int>(layout.plot.center().y()));
    // Confirms that the chart itself maps the point to the intended column before clicking. A
    // fatal failure here leaves only this helper: the click is skipped, but the calling test
    // carries on.
    ASSERT_EQ(chart->columnIndexAt(at), column);
    QTest::mouseClick(chart, Qt::LeftButton, Qt::NoModifier, at);
  }

  static FocusScoreHistory entry(Date date, int64_t score) {
    return FocusScoreHistory{newId(), date, score, {}};
  }
};

}  // namespace

// No load() is called, so the view has to fill every card without any history. The badge shows a
// dash, while the three streak tiles show a plain zero.
TEST_F(FocusScoreViewTest, BeforeTheFirstLoadEveryCardShowsItsEmptyState) {
  makeStore();
  auto view = showScreen();

  EXPECT_EQ(view->weeklyScoreText()->text(), QStringLiteral("\u2014"));
  EXPECT_EQ(view->weeklyScoreLabel()->text(), QStringLiteral("No data yet"));
  EXPECT_EQ(view->weeklyScoreLabel()->palette().color(QPalette::WindowText), Theme::textTertiary());
  EXPECT_FALSE(view->selectedEntry().has_value());
  EXPECT_TRUE(view->selectedDayEmptyState()->isVisibleTo(view.get()));
  EXPECT_FALSE(view->selectedDayContent()->isVisibleTo(view.get()));
  EXPECT_TRUE(view->breakdownEmptyState()->isVisibleTo(view.get()));
  EXPECT_FALSE(view->breakdownDivider()->isVisibleTo(view.get()));
  EXPECT_FALSE(view->totalRow()->isVisibleTo(view.get()));
  for (ScoreComponentRow* row : view->componentRows()) EXPECT_FALSE(row->isVisibleTo(view.get()));
  EXPECT_EQ(view->trendChart()->selectedID(), std::nullopt);
  for (QLabel* tile : {view->currentStreakValue(), view->bestStreakValue(), view->averageValue()}) {
    EXPECT_EQ(tile->text(), QStringLiteral("0"));
  }
  // Collects the text of every label below a widget. The contains() checks that follow compare
  // whole label texts, so a changed word or line break in the message fails them.
  const auto texts = [](QWidget* w) {
    QStringList all;
    for (QLabel* label : w->findChildren<QLabel*>()) all << label->text();
    return all;
  };
  EXPECT_TRUE(texts(view->selectedDayEmptyState())
                  .contains(QStringLiteral("No focus score yet.\nUse your computer for a while and today's score will "
                                           "appear here.")));
  EXPECT_TRUE(texts(view->breakdownEmptyState()).contains(QStringLiteral("Nothing to break down yet.")));
}

TEST_F(FocusScoreViewTest, TheNewestDayIsShownWithItsBreakdownAndTheWeekFigures) {
  storeWeek();
  makeStore();
  auto view = showScreen();
  load();

  // The history runs from oldest to newest, with one entry for each of the seven stored days,
  // which is why back() is the day the screen should show unasked.
  const std::vector<FocusScoreHistory>& history = dataStore->scoreHistory();
  ASSERT_EQ(history.size(), 7u);
  const FocusScoreHistory& newest = history.back();
  ASSERT_TRUE(view->selectedEntry().has_value());
  EXPECT_EQ(view->selectedEntry()->id, newest.id);
  EXPECT_EQ(view->selectedDayDate()->text(), QStringLiteral("Mar 12, 2025"));
  EXPECT_EQ(view->selectedDayRing()->score(), newest.score);
  EXPECT_TRUE(view->selectedDayRing()->hasData());
  EXPECT_EQ(view->trendChart()->selectedID(), std::optional<QUuid>(newest.id));
  QStringList hints;
  for (QLabel* label : view->selectedDayContent()->findChildren<QLabel*>()) hints << label->text();
  EXPECT_TRUE(hints.contains(QStringLiteral("Click a day in the chart to explore")));

  // The four rows and the total: the sum of the four parts.
  const FocusScoreBreakdown& parts = newest.breakdown;
  // Values, maxima and componentRows() share one order: deep work, context switching, low
  // distraction, streak. The three must be changed together, since the loop pairs them by index
  // alone.
  const int64_t values[] = {parts.deepWorkScore, parts.contextSwitchScore, parts.distractionScore, parts.streakScore};
  // The maxima add up to 100 (30 + 25 + 25 + 20), which is the "/ 100" of the total row below.
  const int64_t maxima[] = {30, 25, 25, 20};
  for (size_t i = 0; i < 4; ++i) {
    ScoreComponentRow* row = view->componentRows()[i];
    EXPECT_TRUE(row->isVisibleTo(view.get()));
    EXPECT_EQ(row->valueLabel()->text(), QStringLiteral("%1/%2").arg(values[i]).arg(maxima[i]));
    EXPECT_EQ(row->accessibleDescription(), QStringLiteral("%1 of %2").arg(values[i]).arg(maxima[i]));
    // The bar is filled in proportion to its own maximum, not to 100: a context switching score of
    // 20 gives 20 / 25 = 0.8.
    EXPECT_DOUBLE_EQ(row->bar()->fraction(), static_cast<double>(values[i]) / static_cast<double>(maxima[i]));
  }
  // The total is added up from the four parts instead of being read from the entry's score, so the
  // row must agree with the figures printed above it.
  const int64_t total = values[0] + values[1] + values[2] + values[3];
  EXPECT_EQ(view->totalValue()->text(), QStringLiteral("%1 / 100").arg(total));
  EXPECT_EQ(view->totalValue()->palette().color(QPalette::WindowText), scoreColor(total));

  // The week's badge, the streaks and the average of the last seven scores.
  const WeeklySummary& week = dataStore->weeklySummary();
  EXPECT_EQ(view->weeklyScoreText()->text(), QString::number(week.weeklyFocusScore));
  EXPECT_EQ(view->weeklyScoreLabel()->text(), scoreLabel(week.weeklyFocusScore));
  EXPECT_EQ(view->weeklyScoreLabel()->palette().color(QPalette::WindowText), scoreColor(week.weeklyFocusScore));
  EXPECT_EQ(view->currentStreakValue()->text(), QString::number(dataStore->focusStreaks().current));
  EXPECT_EQ(view->bestStreakValue()->text(), QString::number(dataStore->focusStreaks().best));
  int64_t sum = 0;
  for (const FocusScoreHistory& e : history) sum += e.score;
  // Dividing by 7 is right only because the history was asserted to hold seven entries. The mean
  // is rounded with halves going away from zero, as the tile does.
  EXPECT_EQ(view->averageValue()->text(), QString::number(roundHalfAway(static_cast<double>(sum) / 7.0)));
}

// Follows one choice through four states: picked, reloaded with new ids, its day removed, and a
// click on another day that has no score. Each step builds on the stored days left by the one
// before.
TEST_F(FocusScoreViewTest, TheChosenDayIsKeptAcrossReloadsByCalendarDay) {
  storeWeek();
  makeStore();
  auto view = showScreen();
  load();

  clickDay(*view, kToday - 3);
  ASSERT_TRUE(view->selectedDate().has_value());
  // A copy, because the entry has to be compared with what the view returns after later reloads.
  const FocusScoreHistory chosen = *view->selectedEntry();
  EXPECT_TRUE(calendar::isSameDay(chosen.date, day(kToday - 3)));
  EXPECT_EQ(view->trendChart()->selectedID(), std::optional<QUuid>(chosen.id));
  EXPECT_EQ(view->selectedDayRing()->score(), chosen.score);
  EXPECT_EQ(view->selectedDayDate()->text(), QStringLiteral("Mar 9, 2025"));

  // A reload brings new ids and a different day before it: the same calendar day stays chosen.
  storeDay(kToday - 4, sessions(day(kToday - 4, 9), {{"com.example.video", 90}, {"com.example.editor", 10}}));
  load();
  const std::optional<FocusScoreHistory> again = view->selectedEntry();
  ASSERT_TRUE(again.has_value());
  // The id must differ here, otherwise the test could not tell a choice kept by date from one kept
  // by id.
  EXPECT_NE(again->id, chosen.id);
  EXPECT_TRUE(calendar::isSameDay(again->date, day(kToday - 3)));
  EXPECT_EQ(again->score, chosen.score);
  EXPECT_EQ(view->trendChart()->selectedID(), std::optional<QUuid>(again->id));
  EXPECT_EQ(view->selectedDayRing()->score(), chosen.score);

  // Once that day has no score, the newest day is shown; the choice itself stays.
  removeDay(kToday - 3);
  load();
  // selectedDate() is what the user chose and selectedEntry() is what is shown. They part here:
  // the date stays on the removed day while the entry falls back to the newest one.
  EXPECT_TRUE(calendar::isSameDay(*view->selectedDate(), day(kToday - 3)));
  ASSERT_TRUE(view->selectedEntry().has_value());
  // The newest id is read from the store again after the reload, since ids taken before it no
  // longer match.
  EXPECT_EQ(view->selectedEntry()->id, dataStore->scoreHistory().back().id);
  EXPECT_EQ(view->trendChart()->selectedID(), std::optional<QUuid>(dataStore->scoreHistory().back().id));

  // A click on a day without a score changes nothing.
  removeDay(kToday - 1);
  load();
  // Column 5 still exists in the chart without a bar, so the helper's own check passes and the
  // click really arrives. Had it been accepted, the chosen date would have become kToday - 1.
  clickDay(*view, kToday - 1);
  EXPECT_TRUE(calendar::isSameDay(*view->selectedDate(), day(kToday - 3)));
}

// Yesterday's 360 minutes in the editor are exactly the 6 hours at which deep work is capped,
// giving 30/30 and a full bar. Today's 30 minutes stay well below that, so the bar has a distance
// to travel.
TEST_F(FocusScoreViewTest, ChoosingAnotherDayMovesTheBreakdownBars) {
  storeDay(kToday - 1, sessions(day(kToday - 1, 9), {{"com.example.editor", 360}}));
  storeDay(kToday, sessions(day(kToday, 9), {{"com.example.editor", 30}, {"com.example.video", 60}}));
  makeStore();
  auto view = showScreen();
  load();
  ScoreComponentRow* deepWork = view->componentRows()[0];
  // Read before the click, because the same row and bar are reused for the other day and hold the
  // new value afterwards.
  const double todayFraction = deepWork->bar()->fraction();

  clickDay(*view, kToday - 1);
  EXPECT_EQ(deepWork->valueLabel()->text(), QStringLiteral("30/30"));
  // fraction() gives the value the bar is heading for, not the width drawn at the moment, so it is
  // already 1.0 while the bar is still springing.
  EXPECT_DOUBLE_EQ(deepWork->bar()->fraction(), 1.0);
  EXPECT_NE(todayFraction, 1.0);
  // The bar springs there (unless the desktop asks for less motion).
  if (!reduceMotion()) {
    EXPECT_TRUE(deepWork->bar()->isAnimating());
  }
}

TEST_F(FocusScoreViewTest, TheInfoButtonOpensAndClosesTheExplanation) {
  makeStore();
  auto view = showScreen();
  // It opens while the breakdown shows its empty state too.
  ASSERT_TRUE(view->breakdownEmptyState()->isVisibleTo(view.get()));
  EXPECT_FALSE(view->showScoreInfo());
  EXPECT_EQ(view->infoButton()->accessibleName(), QStringLiteral("How the focus score works"));
  EXPECT_EQ(view->infoButton()->toolTip(), QStringLiteral("How is the focus score calculated?"));

  QTest::mouseClick(view->infoButton(), Qt::LeftButton);
  ASSERT_TRUE(view->popover()->isVisible());
  EXPECT_TRUE(view->showScoreInfo());
  // Below the button.
  EXPECT_GE(view->popover()->geometry().top(),
            view->infoButton()->mapToGlobal(QPoint(0, view->infoButton()->height())).y());
  EXPECT_EQ(view->popover()->width(), ScoreInfoPopover::kWidth);
  const QStringList texts = view->popover()->texts();
  for (const QString& expected :
       {QStringLiteral("How the Focus Score works"), QStringLiteral("Your daily score is out of 100, summed from four components:"),
        QStringLiteral("Deep Work \u2014 30 pts"), QStringLiteral("Hours of productive app time (capped at 6h)."),
        QStringLiteral("Context Switching \u2014 25 pts"),
        QStringLiteral("Full marks for up to 5 switches into distracting apps; 1.5 points off for each one after."),
        QStringLiteral("Low Distraction \u2014 25 pts"),
        QStringLiteral("Proportion of time away from distracting & entertainment apps."),
        QStringLiteral("Focus Streak \u2014 20 pts"), QStringLiteral("Your longest uninterrupted productive session."),
        ScoreInfoPopover::scoreBandsLine()}) {
    // Compares against complete label texts, so each heading and each explanation has to be a
    // label of its own.
    EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
  }
  // The line holds no-break spaces (U+00A0) that control where it may wrap. They are turned into
  // plain spaces here so that only the wording is compared.
  EXPECT_EQ(QString(ScoreInfoPopover::scoreBandsLine()).replace(QChar(0x00A0), QLatin1Char(' ')),
            QStringLiteral("Labels: Needs Work <40 \u00B7 Fair 40\u201354 \u00B7 Good 55\u201369 \u00B7 Great 70\u201384 "
                           "\u00B7 Excellent 85+"));

  // Dismissed by the desktop (Escape): closed, and the next click opens it again.
  QTest::keyClick(view->popover(), Qt::Key_Escape);
  EXPECT_FALSE(view->popover()->isVisible());
  // Closing without the button must also reset the flag. If it stayed true, the next click would
  // be taken as a request to close, and the popover would not open again.
  EXPECT_FALSE(view->showScoreInfo());
  QTest::mouseClick(view->infoButton(), Qt::LeftButton);
  EXPECT_TRUE(view->popover()->isVisible());
  EXPECT_TRUE(view->showScoreInfo());
  // The button toggles it closed.
  QTest::mouseClick(view->infoButton(), Qt::LeftButton);
  EXPECT_FALSE(view->popover()->isVisible());
  EXPECT_FALSE(view->showScoreInfo());

  // Built open, as a builder may ask.
  FocusScoreView open(*dataStore, std::nullopt, true);
  // The request is recorded at construction, before there is a window to show. The popover itself
  // becomes visible only after show(), and QTRY_VERIFY runs the event loop until it does.
  EXPECT_TRUE(open.showScoreInfo());
  open.show();
  QTRY_VERIFY(open.popover()->isVisible());
  EXPECT_TRUE(open.showScoreInfo());
  open.popover()->close();
  EXPECT_FALSE(open.showScoreInfo());
}

TEST_F(FocusScoreViewTest, TheBandLineNeverStartsALineWithItsSeparator) {
  makeStore();
  textcheck::inEachDesktopFont([&](const QString&) {
    // A fresh view for each font, so its labels are created and laid out with that font. An
    // assertion that fails inside the lambda ends only the run for that font.
    auto view = showScreen();
    QTest::mouseClick(view->infoButton(), Qt::LeftButton);
    ASSERT_TRUE(view->popover()->isVisible());
    const QLabel* bands = nullptr;
    for (const QLabel* label : view->popover()->findChildren<QLabel*>()) {
      if (label->text() == ScoreInfoPopover::scoreBandsLine()) bands = label;
    }
    ASSERT_NE(bands, nullptr);
    // At the popover's width, and at narrower and wider ones, as other fonts would lay it out.
    for (const int width : {bands->width(), 180, 220, 250, 300, 340}) {
      const QStringList lines = textcheck::wrappedLines(*bands, width);
      // Guards the loop below, which would pass without checking anything if no lines came back.
      EXPECT_GE(lines.size(), 1);
      for (const QString& line : lines) {
        EXPECT_FALSE(line.startsWith(QChar(0x00B7))) << width << ": " << lines.join(QLatin1Char('|')).toStdString();
      }
    }
    view->popover()->close();
  });
}

TEST_F(FocusScoreViewTest, TheComponentRowsExplainThemselves) {
  storeDay(kToday, workDay(kToday, 1));
  makeStore();
  auto view = showScreen();
  load();
  const QString titles[] = {QStringLiteral("Deep Work"), QStringLiteral("Context Switching"),
                            QStringLiteral("Low Distraction"), QStringLiteral("Focus Streak")};
  const QString help[] = {
      QStringLiteral("Hours of productive app time, capped at 6h. More deep work \u2192 more points (max 30)."),
      QStringLiteral("Starts at full 25. The first 5 switches into a distracting or entertainment app are free; each one "
                     "after that costs 1.5 points."),
      QStringLiteral("Share of your time NOT spent in distracting/entertainment apps. Less distraction \u2192 closer to "
                     "25."),
      QStringLiteral("Rewards your longest uninterrupted productive session. Longer unbroken focus \u2192 up to 20."),
  };
  // The rows are matched with titles and help texts by index, in the same order as the score
  // parts. The help text must be identical in the tooltip and in "What's This", and the title
  // doubles as the accessible name.
  for (size_t i = 0; i < 4; ++i) {
    ScoreComponentRow* row = view->componentRows()[i];
    EXPECT_EQ(row->titleLabel()->text(), titles[i]);
    EXPECT_EQ(row->accessibleName(), titles[i]);
    EXPECT_EQ(row->toolTip(), help[i]);
    EXPECT_EQ(row->whatsThis(), help[i]);
  }
}

TEST(FocusScoreRulesTest, TheChosenEntryIsTheFirstOnTheChosenCalendarDayElseTheNewest) {
  // These tests run without the fixture, so they set the time zone themselves: which calendar day
  // a moment belongs to depends on it. tzset() makes the C library take up the changed variable.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const auto at = [](int d, int hour) { return screentest::day(d, hour); };
  const std::vector<FocusScoreHistory> history = {
      {newId(), at(9, 12), 50, {}}, {newId(), at(10, 8), 60, {}}, {newId(), at(10, 20), 61, {}}, {newId(), at(11, 12), 70, {}}};

  EXPECT_EQ(FocusScoreView::selectedEntry(history, std::nullopt)->id, history[3].id);
  // Only the calendar day counts, and the first entry of that day wins.
  EXPECT_EQ(FocusScoreView::selectedEntry(history, at(10, 23))->id, history[1].id);
  // Midnight is twelve hours before that day's entry and still finds it, so the time of day plays
  // no part in the match.
  EXPECT_EQ(FocusScoreView::selectedEntry(history, at(9, 0))->id, history[0].id);
  // A day without an entry: the newest.
  EXPECT_EQ(FocusScoreView::selectedEntry(history, at(5, 12))->id, history[3].id);
  // With no history there is no newest entry to fall back to, so the result is empty even though a
  // day was chosen.
  EXPECT_FALSE(FocusScoreView::selectedEntry({}, at(9, 12)).has_value());
}

TEST(FocusScoreRulesTest, TheSevenDayAverageIsTheRoundedMeanOfTheLastSevenScores) {
  const auto scores = [](std::initializer_list<int64_t> list) {
    std::vector<FocusScoreHistory> history;
    // All entries get the same default date, so "last" can only mean the position in the list.
    for (int64_t s : list) history.push_back({newId(), Date(), s, {}});
    return history;
  };
  // Fewer than seven scores are divided by their own number: 70 and 71 give 141 / 2 = 70.5,
  // rounded up to 71. No scores give 0 instead of a division by zero. In the case with three
  // leading zeros the last seven average 100, whereas all ten would give 70, which shows that
  // older scores are left out.
  const std::pair<std::vector<FocusScoreHistory>, int64_t> cases[] = {
      {scores({}), 0},
      {scores({70, 71}), 71},       // 70.5
      {scores({69, 70, 70}), 70},   // 69.67
      {scores({70, 70, 70, 71, 70, 70, 70, 71, 71, 70}), 70},  // last seven: 70.43
      {scores({0, 0, 0, 100, 100, 100, 100, 100, 100, 100}), 100},
      {scores({0}), 0},
  };
  for (const auto& [history, average] : cases) EXPECT_EQ(FocusScoreView::sevenDayAverage(history), average);
}

TEST(FocusScoreRulesTest, AbbreviatedDatesFollowTheLocale) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const Date date = screentest::local(12, 15, 10);
  EXPECT_EQ(kit::abbreviatedDateText(date, QLocale(QLocale::English, QLocale::UnitedStates)),
            QStringLiteral("Dec 15, 2025"));
  EXPECT_EQ(kit::fullDateText(date, QLocale(QLocale::English, QLocale::UnitedStates)),
            QStringLiteral("Monday, December 15, 2025"));
  const QString german = kit::abbreviatedDateText(date, QLocale(QLocale::German, QLocale::Germany));
  // The German text is checked only for its parts, because its exact form comes from Qt's locale
  // data. "Montag" is the German weekday of this date and must be absent from the short form.
  EXPECT_TRUE(german.contains(QStringLiteral("15"))) << german.toStdString();
  EXPECT_TRUE(german.contains(QStringLiteral("2025"))) << german.toStdString();
  EXPECT_FALSE(german.contains(QStringLiteral("Montag"))) << german.toStdString();
}

TEST_F(FocusScoreViewTest, ScreenshotOfASeededWeek) {
  // The ring and the bars drawn where they settle, without waiting for their springs.
  const tamsindor::testing::ReducedMotion still;
  // Applied to the whole application before the view is built, so its widgets start out with the
  // dark colours.
  applyDarkPalette(*qApp);  // as the application does
  storeWeek();
  makeStore();
  auto view = showScreen();
  load();
  // Column 4 is chosen and column 6 is hovered below, so the picture shows the two states on
  // different days.
  clickDay(*view, kToday - 2);
  // Hover the newest column, so the read-out shows too.
  HoverableScoreBarChart* chart = view->trendChart();
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(chart->rect()), chart);
  const QPointF over(layout.x.map(6), layout.plot.center().y());
  QMouseEvent move(QEvent::MouseMove, over, chart->mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // The move is delivered straight to the chart and handled before sendEvent() returns, so the
  // picture does not depend on where the real pointer is.
  QApplication::sendEvent(chart, &move);
  ASSERT_TRUE(chart->hoveredSlot().has_value());
  // Makes sure the ring is at rest; a picture taken during its spring would differ from run to
  // run.
  ASSERT_FALSE(view->selectedDayRing()->isAnimating());
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("focus_score.png"))));
  // Grabbing the scroll area's inner widget draws the whole page, including what lies outside the
  // visible part of the 820 pixel high window.
  ASSERT_TRUE(view->scrollArea()->widget()->grab().save(screenshotPath(QStringLiteral("focus_score_full.png"))));

  view->resize(739, 600);
  // Lets the pending layout work finish, so that the next picture shows the narrow arrangement.
  QCoreApplication::processEvents();
  ASSERT_TRUE(view->scrollArea()->widget()->grab().save(screenshotPath(QStringLiteral("focus_score_narrow.png"))));

  view->setShowScoreInfo(true);
  // The popover is a window of its own and would not appear in a grab of the view, so it is saved
  // separately.
  ASSERT_TRUE(view->popover()->grab().save(screenshotPath(QStringLiteral("focus_score_popover.png"))));
}
