// The Today dashboard against a data store that loads stored days for real: the page before
// the first load and after a load without data, a full day, the top lists and their bars, the
// switch badge, the trend arrow, the Refresh button and the coaching row; plus screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "core/format.h"
#include "core/theme.h"
#include "screens/today/coaching_tip_card.h"
#include "screens/today/dashboard_view.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/score_line_chart.h"
#include "shell/components/score_ring.h"
#include "shell/components/stat_badge.h"
#include "draw/style.h"
#include "shell/components/trend_arrow.h"
#include "tests/support/stored_days.h"
#include "tests/support/motion.h"

using namespace tamsindor;
using namespace screentest;

namespace {

class DashboardTest : public ScreenTest {
 protected:
  // The page as the main window builds it, on screen at the size the window gives it.
  std::unique_ptr<DashboardView> showDashboard() {
    auto view = std::make_unique<DashboardView>(*dataStore);
    view->resize(1019, 820);
    view->show();
    return view;
  }
};

// What the page shows without any figure: before the first load and after a load of nothing.
void expectEmptyPage(const DashboardView& view) {
  EXPECT_FALSE(view.scoreRing()->hasData());
  EXPECT_EQ(view.scoreRing()->accessibleDescription(), QStringLiteral("No data yet"));
  for (QLabel* figure : {view.deepWorkValue(), view.distractionsValue(), view.bestStreakValue(),
                         view.productiveLegendValue(), view.distractingLegendValue(), view.neutralLegendValue()}) {
    EXPECT_EQ(figure->text(), formatDuration(0));
  }
  EXPECT_FALSE(view.splitBar()->hasScreenTime());
  EXPECT_EQ(view.splitBar()->accessibleName(), QStringLiteral("No screen time recorded yet"));
  EXPECT_EQ(view.switchBadge()->value(), QStringLiteral("0"));
  EXPECT_EQ(view.switchBadge()->color(), Theme::amber());
  EXPECT_EQ(view.focusLostBadge()->value(), QStringLiteral("~0m"));
  EXPECT_FALSE(view.trendArrow()->isVisibleTo(&view));
  for (TopAppsCard* card : {view.topProductiveCard(), view.topDistractionsCard()}) {
    EXPECT_TRUE(card->rows().empty());
    EXPECT_TRUE(card->emptyLabel()->isVisibleTo(&view));
    EXPECT_EQ(card->emptyLabel()->text(), QStringLiteral("No data yet"));
  }
  EXPECT_TRUE(view.tipCards().empty());
  EXPECT_EQ(view.tipScrollArea()->height(), 0);
  EXPECT_TRUE(view.weekChart()->emptyState()->isVisibleTo(&view));
}

}  // namespace

TEST_F(DashboardTest, BeforeTheFirstLoadAndWithoutDataThePageShowsItsEmptyStates) {
  makeStore();
  auto view = showDashboard();
  ASSERT_FALSE(dataStore->hasEverLoaded());
  {
    SCOPED_TRACE("before the first load");
    expectEmptyPage(*view);
  }
  EXPECT_EQ(view->greetingLabel()->text(), QStringLiteral("Good Afternoon \U0001F324"));
  EXPECT_EQ(view->dateLabel()->text(), QStringLiteral("Wednesday, March 12, 2025"));
  EXPECT_TRUE(view->animateScore());

  load();
  SCOPED_TRACE("after a load without data");
  expectEmptyPage(*view);
}

TEST_F(DashboardTest, AFullDayFillsEveryCard) {
  storeWeek();
  makeStore();
  // Built before it is shown, as the main window does: the ring waits at 0 until then.
  DashboardView view(*dataStore);
  load();
  const DailySummary& today = dataStore->todaySummary();
  ASSERT_GT(today.totalScreenTime, 0);
  ASSERT_GT(today.focusScore, 0);
  EXPECT_FALSE(view.animateScore());
  EXPECT_EQ(view.scoreRing()->score(), 0);
  view.resize(1019, 820);
  view.show();
  EXPECT_TRUE(view.animateScore());
  EXPECT_EQ(view.scoreRing()->score(), today.focusScore);
  EXPECT_TRUE(view.scoreRing()->hasData());

  EXPECT_EQ(view.deepWorkValue()->text(), formatDuration(today.productiveTime));
  EXPECT_EQ(view.distractionsValue()->text(), formatDuration(today.distractingTime));
  EXPECT_EQ(view.bestStreakValue()->text(), formatDuration(today.longestFocusStreak));
  EXPECT_EQ(view.neutralLegendValue()->text(), formatDuration(today.neutralTime));

  const double p = today.productiveTime / today.totalScreenTime;
  const double d = today.distractingTime / today.totalScreenTime;
  EXPECT_DOUBLE_EQ(view.splitBar()->productiveShare(), p);
  EXPECT_DOUBLE_EQ(view.splitBar()->distractingShare(), d);
  EXPECT_EQ(view.splitBar()->accessibleName(), QStringLiteral("Screen time split"));
  EXPECT_EQ(view.splitBar()->accessibleDescription(), QStringLiteral("%1 percent productive, %2 percent distracting")
                                                          .arg(roundHalfAway(p * 100))
                                                          .arg(roundHalfAway(d * 100)));

  EXPECT_EQ(view.switchBadge()->value(), QString::number(today.contextSwitches));
  EXPECT_EQ(view.focusLostBadge()->value(),
            QStringLiteral("~%1m").arg(wholePart(dataStore->totalSwitchCostMinutes())));
  ASSERT_TRUE(dataStore->switchesVsAverage().has_value());
  EXPECT_TRUE(view.trendArrow()->isVisibleTo(&view));
  EXPECT_EQ(view.trendArrow()->value(), *dataStore->switchesVsAverage());

  // One tip card per tip of the week, in order, each 280 wide.
  const std::vector<CoachingTip>& tips = dataStore->weeklySummary().coachingTips;
  ASSERT_FALSE(tips.empty());
  ASSERT_EQ(view.tipCards().size(), tips.size());
  for (size_t i = 0; i < tips.size(); ++i) {
    EXPECT_EQ(view.tipCards()[i]->tip().title, tips[i].title);
    EXPECT_EQ(view.tipCards()[i]->width(), 280);
  }
  EXPECT_GT(view.tipScrollArea()->height(), 0);

  EXPECT_EQ(view.weekChart()->history().size(), dataStore->scoreHistory().size());
  EXPECT_EQ(view.weekChart()->title(), std::optional<QString>(QStringLiteral("This Week")));
  // Our own text, with its one bold phrase; the asterisks are not shown.
  EXPECT_TRUE(view.researchNoteLabel()->text().contains(QStringLiteral("**23-minute**")));
  EXPECT_EQ(view.researchNoteLabel()->textFormat(), Qt::MarkdownText);
}

TEST_F(DashboardTest, TopListsShowFiveRowsWithBarsRelativeToTheFirst) {
  // Seven productive applications and two distracting ones today.
  storeDay(kToday, sessions(day(kToday, 9), {{"com.example.editor", 80},
                                             {"com.example.terminal", 60},
                                             {"com.example.clips", 20},
                                             {"com.example.docs", 40},
                                             {"com.example.design", 30},
                                             {"com.example.sheets", 20},
                                             {"com.example.social", 5},
                                             {"com.example.db", 10},
                                             {"com.example.notebook", 5}}));
  makeStore();
  auto view = showDashboard();
  load();

  struct Expected {
    QString name;
    double minutes;
  };
  const std::vector<Expected> productive = {{QStringLiteral("Code Editor"), 80}, {QStringLiteral("Terminal"), 60},
                                            {QStringLiteral("Docs"), 40},        {QStringLiteral("Design Studio"), 30},
                                            {QStringLiteral("Sheets"), 20}};
  const auto& rows = view->topProductiveCard()->rows();
  ASSERT_EQ(rows.size(), productive.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->name(), productive[i].name);
    EXPECT_EQ(rows[i]->durationLabel()->text(), formatDuration(productive[i].minutes * 60));
    EXPECT_DOUBLE_EQ(rows[i]->bar()->fraction(), productive[i].minutes / 80.0);
  }
  EXPECT_FALSE(view->topProductiveCard()->emptyLabel()->isVisibleTo(view.get()));

  // The distracting list, with a name that looks like markup: shown as it is.
  const auto& distracting = view->topDistractionsCard()->rows();
  ASSERT_EQ(distracting.size(), 2u);
  EXPECT_EQ(distracting[0]->nameLabel()->text(), QStringLiteral("<b>Clips</b> & more"));
  EXPECT_TRUE(distracting[0]->nameLabel()->shownText().startsWith(QStringLiteral("<b>Clips")));
  EXPECT_DOUBLE_EQ(distracting[0]->bar()->fraction(), 1.0);
  EXPECT_DOUBLE_EQ(distracting[1]->bar()->fraction(), 0.25);
}

TEST(TopAppsCardTest, BarsAreScaledToTheFirstEntryButNeverToLessThanOneSecond) {
  TopAppsCard card(QStringLiteral("Top Productive"), Theme::green());
  struct Case {
    std::vector<AppSeconds> entries;
    std::vector<double> fractions;
  };
  const std::vector<Case> cases = {
      {{{QStringLiteral("A"), 0.5}}, {0.5}},
      {{{QStringLiteral("A"), 0.0}, {QStringLiteral("B"), 0.0}}, {0.0, 0.0}},
      {{{QStringLiteral("A"), 100.0}, {QStringLiteral("B"), 25.0}}, {1.0, 0.25}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    card.setEntries(c.entries);
    ASSERT_EQ(card.rows().size(), c.fractions.size());
    for (size_t i = 0; i < c.fractions.size(); ++i) EXPECT_DOUBLE_EQ(card.rows()[i]->bar()->fraction(), c.fractions[i]);
    EXPECT_EQ(card.emptyLabel()->isHidden(), !c.entries.empty());
  }

  // Rows are kept by name. A row whose time stayed jumps to its new length when the first entry
  // moved the scale; a row whose time changed springs there.
  card.setEntries({{QStringLiteral("A"), 100.0}, {QStringLiteral("B"), 50.0}});
  TopAppRow* b = card.rows()[1];
  card.setEntries({{QStringLiteral("A"), 200.0}, {QStringLiteral("B"), 50.0}});
  ASSERT_EQ(card.rows()[1], b);
  EXPECT_FALSE(b->bar()->isAnimating());
  EXPECT_DOUBLE_EQ(b->bar()->shownFraction(), 0.25);
  card.setEntries({{QStringLiteral("A"), 200.0}, {QStringLiteral("B"), 100.0}});
  EXPECT_TRUE(b->bar()->isAnimating());
  EXPECT_DOUBLE_EQ(b->bar()->fraction(), 0.5);
  // A new order moves the rows with their names.
  card.setEntries({{QStringLiteral("B"), 300.0}, {QStringLiteral("A"), 200.0}});
  EXPECT_EQ(card.rows()[0], b);
}

TEST_F(DashboardTest, TheSwitchBadgeTurnsRedAbove40) {
  for (const auto& [switches, color] : {std::pair{40, Theme::amber()}, std::pair{41, Theme::red()}}) {
    SCOPED_TRACE(switches);
    TearDown();
    SetUp();
    storeDay(kToday, switchingDay(kToday, switches));
    makeStore();
    auto view = showDashboard();
    load();
    ASSERT_EQ(dataStore->todaySummary().contextSwitches, switches);
    EXPECT_EQ(view->switchBadge()->value(), QString::number(switches));
    EXPECT_EQ(view->switchBadge()->color(), color);
    view.reset();
  }
}

TEST_F(DashboardTest, TheTrendArrowShowsOnlyWhenThereIsAnAverageToCompareWith) {
  // Today alone: nothing to compare with.
  storeDay(kToday, switchingDay(kToday, 15));
  makeStore();
  auto view = showDashboard();
  load();
  EXPECT_FALSE(dataStore->switchesVsAverage().has_value());
  EXPECT_FALSE(view->trendArrow()->isVisibleTo(view.get()));

  // Two earlier days of 10 switches on average: today's 15 are 50% more, a red rise.
  storeDay(kToday - 2, switchingDay(kToday - 2, 8));
  storeDay(kToday - 1, switchingDay(kToday - 1, 12));
  load();
  ASSERT_TRUE(view->trendArrow()->isVisibleTo(view.get()));
  EXPECT_DOUBLE_EQ(view->trendArrow()->value(), 50.0);
  EXPECT_EQ(view->trendArrow()->text(), QStringLiteral("50%"));
  EXPECT_EQ(view->trendArrow()->color(), Theme::red());

  // Earlier days without switches give a mean of 0: no arrow again.
  storeDay(kToday - 2, sessions(day(kToday - 2, 9), {{"com.example.editor", 30}}));
  storeDay(kToday - 1, sessions(day(kToday - 1, 9), {{"com.example.editor", 30}}));
  load();
  EXPECT_FALSE(view->trendArrow()->isVisibleTo(view.get()));
}

TEST_F(DashboardTest, RefreshStartsAReloadWithoutWaitingAndThePageFollowsIt) {
  makeStore();
  auto view = showDashboard();
  QSignalSpy finished(dataStore.get(), &DataStore::loadFinished);
  storeDay(kToday - 1, workDay(kToday - 1, 2));

  QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
  // The click returned before the load ended.
  EXPECT_TRUE(dataStore->isLoading());
  ASSERT_TRUE(finished.wait(20000));
  EXPECT_EQ(view->weekChart()->history().size(), 1u);

  // Every press starts one more load.
  QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
  QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() >= 3 && !dataStore->isLoading(); }, 20000));
  EXPECT_EQ(finished.count(), 3);
}

TEST(DashboardGreetingTest, FollowsTheHour) {
  const std::pair<int, QString> cases[] = {
      {0, QStringLiteral("Good Morning \u2600\uFE0F")},   {11, QStringLiteral("Good Morning \u2600\uFE0F")},
      {12, QStringLiteral("Good Afternoon \U0001F324")}, {16, QStringLiteral("Good Afternoon \U0001F324")},
      {17, QStringLiteral("Good Evening \U0001F319")},   {23, QStringLiteral("Good Evening \U0001F319")},
  };
  for (const auto& [hour, text] : cases) EXPECT_EQ(DashboardView::greeting(hour), text) << hour;
}

TEST(ScreenTimeSplitBarTest, SegmentsAndSpokenShares) {
  ScreenTimeSplitBar bar;
  struct Case {
    double total, productive, distracting;
    std::array<double, 3> widths;  // of a 100-wide bar
    QString spoken;
  };
  const Case cases[] = {
      {4 * 3600, 2 * 3600, 3600, {50, 25, 25}, QStringLiteral("50 percent productive, 25 percent distracting")},
      {800, 100, 0, {12.5, 0, 87.5}, QStringLiteral("13 percent productive, 0 percent distracting")},
      // Shares adding to more than the whole day: the remainder has no width.
      {100, 80, 40, {80, 40, 0}, QStringLiteral("80 percent productive, 40 percent distracting")},
  };
  for (const Case& c : cases) {
    bar.setTimes(c.total, c.productive, c.distracting);
    EXPECT_TRUE(bar.hasScreenTime());
    const auto widths = bar.segmentWidths(100);
    for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(widths[i], c.widths[i]) << c.spoken.toStdString() << " segment " << i;
    EXPECT_EQ(bar.accessibleDescription(), c.spoken);
  }
  // No screen time (or a total that is not a number): the plain capsule, shares 0.
  for (double total : {0.0, -5.0, std::nan("")}) {
    bar.setTimes(total, 10, 10);
    EXPECT_FALSE(bar.hasScreenTime());
    EXPECT_EQ(bar.productiveShare(), 0.0);
    EXPECT_EQ(bar.accessibleName(), QStringLiteral("No screen time recorded yet"));
  }
}

TEST(CoachingTipCardTest, TitleAndBodyAreCutToTwoAndThreeLines) {
  CoachingTip tip{newId(), QString(200, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("word ")),
                  QString(60, QLatin1Char('b')).replace(QLatin1Char('b'), QStringLiteral("long body ")),
                  QStringLiteral("brain.fill"), 3};
  CoachingTipCard card(tip);
  card.setFixedWidth(280);
  const int titleWidth = 280 - 32 - 34 - 10;
  const QStringList title = card.titleLabel()->linesForWidth(titleWidth);
  ASSERT_EQ(title.size(), 2);
  EXPECT_TRUE(title.back().endsWith(QStringLiteral("\u2026")));
  const QStringList body = card.bodyLabel()->linesForWidth(280 - 32);
  ASSERT_EQ(body.size(), 3);
  EXPECT_TRUE(body.back().endsWith(QStringLiteral("\u2026")));

  // A short tip: one line each, and a card only as tall as that.
  CoachingTipCard shortCard(CoachingTip{newId(), QStringLiteral("Short"), QStringLiteral("Brief."),
                                        QStringLiteral("star.fill"), 1});
  EXPECT_EQ(shortCard.titleLabel()->linesForWidth(titleWidth), QStringList{QStringLiteral("Short")});
  EXPECT_LT(shortCard.heightForWidth(280), card.heightForWidth(280));

  // Every kind of line break starts a line; "\r\n" is one break, and an empty paragraph a line.
  kit::LimitedTextLabel lines(QStringLiteral("One\r\nTwo\rThree\u2028Four\n\nSix\u2029"), QFont(), Qt::white, 10);
  EXPECT_EQ(lines.linesForWidth(280), (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"),
                                                 QStringLiteral("Four"), QString(), QStringLiteral("Six"), QString()}));
}

TEST_F(DashboardTest, ScreenshotOfASeededWeek) {
  // The ring drawn where it settles, without waiting for its sweep.
  const tamsindor::testing::ReducedMotion still;
  applyDarkPalette(*qApp);  // as the application does
  storeWeek();
  makeStore();
  auto view = showDashboard();
  load();
  ASSERT_FALSE(view->scoreRing()->isAnimating());
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("dashboard.png"))));
  // The whole page, as far as it scrolls.
  QWidget* page = view->scrollArea()->widget();
  ASSERT_TRUE(page->grab().save(screenshotPath(QStringLiteral("dashboard_full.png"))));
  EXPECT_GT(page->height(), view->scrollArea()->viewport()->height());
  // The narrowest window: 960 less the sidebar and its rule.
  view->resize(739, 600);
  QCoreApplication::processEvents();
  ASSERT_TRUE(page->grab().save(screenshotPath(QStringLiteral("dashboard_narrow.png"))));
}
