// The chart kit's arithmetic and the three hoverable charts, driven by simulated pointer events
// offscreen; grabs of each chart with a realistic week are saved next to the test program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/components/chart_tooltip.h"
#include "draw/chart_kit.h"
#include "shell/components/charts/daily_bar_chart.h"
#include "shell/components/charts/score_bar_chart.h"
#include "shell/components/charts/score_line_chart.h"
#include "shell/components/glass_card.h"
#include "shell/components/section_header.h"
#include "draw/style.h"

namespace tamsindor {
namespace {

using charts::LinearScale;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Local time in March 2025 (Europe/Berlin, pinned by the fixture).
Date at(int day, int hour = 0, int minute = 0, int month = 3) {
  return Date::fromQDateTime(QDateTime(QDate(2025, month, day), QTime(hour, minute)));
}

FocusScoreHistory entry(Date date, int64_t score) { return {newId(), date, score, {}}; }

// A realistic week, Saturday 1 to Friday 7 March, each entry at the start of its day.
std::vector<FocusScoreHistory> week() {
  const int64_t scores[] = {62, 71, 48, 80, 55, 88, 74};
  std::vector<FocusScoreHistory> history;
  for (int i = 0; i < 7; ++i) history.push_back(entry(at(1 + i), scores[i]));
  return history;
}

// Whether names of days and months read in English here, so exact texts can be checked.
bool englishNames() {
  const QLocale locale = QLocale::system();
  return locale.language() == QLocale::English || locale.language() == QLocale::C;
}

void hover(QWidget& widget, double x, double y = 100) {
  // A fractional position, delivered like a pointer move over the widget.
  const QPointF local(x, y);
  QMouseEvent move(QEvent::MouseMove, local, widget.mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &move);
}

void leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}

// The line chart's plot lies in its card, 20 in from every edge.
void showCardWithPlotWidth(HoverableScoreLineChart& card, int plotWidth) {
  card.resize(plotWidth + 40, card.sizeHint().height());
  card.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
  ASSERT_EQ(card.plot()->width(), plotWidth);
}

void showAt(QWidget& widget, int width) {
  widget.resize(width, widget.height());
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  ASSERT_EQ(widget.width(), width);
}

// The read-out is shown standing over `anchor`: centred on it unless pulled in at an edge, clear
// of it, and inside the chart.
void expectReadOutOver(const HoverChart& chart, const QPointF& anchor) {
  const ChartTooltip& tip = *chart.tooltip();
  ASSERT_TRUE(tip.isVisible());
  const QRect g = tip.geometry();
  EXPECT_GE(g.left(), 0);
  EXPECT_LE(g.right(), chart.width() - 1);
  EXPECT_GE(g.top(), 0);
  EXPECT_LE(g.bottom(), chart.height() - 1);
  if (g.left() > 0 && g.right() < chart.width() - 1) {
    EXPECT_NEAR(g.x() + g.width() / 2.0, anchor.x(), 1.0);
  }
  if (g.width() < chart.width()) {
    EXPECT_FALSE(QRectF(g).adjusted(-4, -4, 4, 4).contains(anchor));
  }
}

int colorDistance(QRgb a, const QColor& b) {
  return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// `color` composited over the chart's background, as a grab shows it.
QColor over(const QColor& color, const QColor& background) {
  const double a = color.alphaF();
  return QColor::fromRgbF(static_cast<float>(color.redF() * a + background.redF() * (1 - a)),
                          static_cast<float>(color.greenF() * a + background.greenF() * (1 - a)),
                          static_cast<float>(color.blueF() * a + background.blueF() * (1 - a)));
}

// The chart as drawn, with its read-out unless `withReadOut` is false (it may cover the marks).
QImage grabOnBackground(QWidget& widget, bool withReadOut = true) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Theme::background());
  widget.render(&image, QPoint(), QRegion(), withReadOut ? QWidget::DrawChildren : QWidget::RenderFlags());
  return image;
}

class ChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    clock::setNowProviderForTesting([] { return at(7, 15, 0); });  // Friday 7 March, afternoon
    applyDarkPalette(*qApp);
  }
  void TearDown() override {
    clock::setNowProviderForTesting({});
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }
};

// ---- The kit ----------------------------------------------------------------------------------

TEST(ChartKit, LinearScaleMapsBothWaysAndRefusesWhatItCannotInvert) {
  const LinearScale y{0, 100, 200, 20};  // a y axis: 0 at the bottom
  EXPECT_DOUBLE_EQ(y.map(0), 200);
  EXPECT_DOUBLE_EQ(y.map(50), 110);
  EXPECT_DOUBLE_EQ(y.map(100), 20);
  EXPECT_DOUBLE_EQ(*y.invert(110), 50);
  EXPECT_DOUBLE_EQ(*y.invert(290), -50);  // beyond the range: extrapolated

  const LinearScale flat{5, 5, 0, 100};
  EXPECT_DOUBLE_EQ(flat.map(5), 50);
  EXPECT_FALSE(flat.invert(10).has_value());
  EXPECT_FALSE((LinearScale{0, 1, 30, 30}).invert(30).has_value());
  EXPECT_FALSE(y.invert(kNaN).has_value());
  EXPECT_FALSE(y.invert(kInf).has_value());
}

TEST(ChartKit, BandScaleCentresLineUpWithColumnsAtWholeNumbers) {
  const charts::BandScale bands{7, 0, 700, 0.4, 0.2};
  const LinearScale columns{-0.5, 6.5, 0, 700};
  EXPECT_DOUBLE_EQ(bands.step(), 100);
  EXPECT_DOUBLE_EQ(bands.bandwidth(), 60);
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(bands.center(i), columns.map(i)) << i;
  EXPECT_EQ(bands.indexAt(50), 0);
  EXPECT_EQ(bands.indexAt(679), 6);
  EXPECT_FALSE(bands.indexAt(10).has_value());   // outer padding
  EXPECT_FALSE(bands.indexAt(90).has_value());   // gap between bands 0 and 1
  EXPECT_FALSE(bands.indexAt(700).has_value());  // outer padding at the end
  EXPECT_FALSE((charts::BandScale{0, 0, 100, 0, 0}).indexAt(5).has_value());
}

TEST(ChartKit, NiceTicksUseRoundStepsAndSurviveBadInput) {
  struct Case {
    double lo, hi;
    int count;
    std::vector<double> ticks;
  };
  const Case cases[] = {
      {0, 100, 4, {0, 20, 40, 60, 80, 100}},
      {0, 8, 4, {0, 2, 4, 6, 8}},
      {0, 0.8, 4, {0, 0.2, 0.4, 0.6, 0.8}},
      {100, 0, 2, {0, 50, 100}},  // reversed bounds
      {-3, 3, 3, {-2, 0, 2}},
      {7, 7, 4, {7}},
      {0, 10, 0, {}},
      {kNaN, 10, 4, {}},
      {0, kInf, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << " .. " << c.hi << " / " << c.count);
    const std::vector<double> ticks = charts::niceTicks(c.lo, c.hi, c.count);
    ASSERT_EQ(ticks.size(), c.ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-12);
  }
  // A span that would need more ticks than any axis shows gives none rather than millions.
  EXPECT_TRUE(charts::niceTicks(0, 1e300, 1 << 30).empty());

  EXPECT_DOUBLE_EQ(charts::niceUpperBound(7.3, 4), 8);
  EXPECT_DOUBLE_EQ(charts::niceUpperBound(0.75, 4), 0.8);
  EXPECT_DOUBLE_EQ(charts::niceUpperBound(6.2, 4), 8);
  EXPECT_DOUBLE_EQ(charts::niceUpperBound(12, 4), 12);
  for (const double empty : {0.0, -5.0, kNaN, kInf}) EXPECT_DOUBLE_EQ(charts::niceUpperBound(empty, 4), 1) << empty;

  EXPECT_EQ(charts::tickLabel(20, 20), QStringLiteral("20"));
  EXPECT_EQ(charts::tickLabel(0.6000000000000001, 0.2), QStringLiteral("0.6"));
  EXPECT_EQ(charts::tickLabel(0.75, 0.25), QStringLiteral("0.75"));
  EXPECT_EQ(charts::tickLabel(-1e-9, 0.5), QStringLiteral("0.0"));
  EXPECT_EQ(charts::tickLabel(kNaN, 1), QString());
}

TEST(ChartKit, ColumnIndexRoundsHalvesAwayFromZeroAndClamps) {
  struct Case {
    double value;
    std::optional<int> column;
  };
  const Case cases[] = {{0.5, 1},  {-0.5, 0}, {-0.4, 0}, {-30, 0},  {2.49, 2},           {2.5, 3},
                        {5.5, 6},  {6.49, 6}, {99, 6},   {1e300, 6}, {kNaN, std::nullopt}, {-kInf, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(charts::columnIndex(c.value, 7), c.column) << c.value;
  EXPECT_FALSE(charts::columnIndex(3, 0).has_value());
}

TEST_F(ChartsTest, TheItemOnTheDayUnderThePointerIsPicked) {
  // Items dated at midnight, at noon and late in the day; no item on Monday the 3rd.
  const std::vector<Date> items = {at(1), at(2, 12), at(4, 23, 30), at(5)};
  struct Case {
    Date instant;
    std::optional<size_t> item;
  };
  const Case cases[] = {
      {at(1, 12), 0},  {at(1, 23, 59), 0}, {at(2), 1},  {at(2, 18), 1},          {at(3, 12), std::nullopt},
      {at(4), 2},      {at(4, 23, 59), 2}, {at(5, 6), 3}, {at(28, 0, 0, 2), 0},  // before the first day
      {at(9), 3},                                                                  // after the last
      {Date(kNaN), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(charts::itemOnDayAt(items, c.instant), c.item) << c.instant.secondsSinceReference;
  EXPECT_FALSE(charts::itemOnDayAt({}, at(3)).has_value());
  EXPECT_EQ(charts::itemOnDayAt({at(3, 8), at(3, 9)}, at(3, 20)), 0u);  // the first on that day
  EXPECT_EQ(charts::itemOnDayAt({Date(kNaN), at(5)}, at(5, 1)), 1u);
}

TEST(ChartKit, ReadOutStandsOverItsAnchorInsideTheChart) {
  const QSizeF tip(100, 60);
  const QSizeF chart(400, 160);
  struct Case {
    QPointF anchor;
    QPointF topLeft;
  };
  const Case cases[] = {
      {{200, 120}, {150, 52}},  // centred, 8 above
      {{200, 40}, {150, 48}},   // no room above: 8 below
      {{200, 150}, {150, 82}},
      {{20, 120}, {0, 52}},     // pulled in at the left edge
      {{390, 120}, {300, 52}},  // and at the right
      {{200, 120}, {150, 52}},
  };
  for (const Case& c : cases) EXPECT_EQ(charts::readOutPosition(c.anchor, tip, chart, 8), c.topLeft) << c.anchor.x();
  // Below the anchor but never past the chart's bottom; a chart too small keeps it at 0, 0.
  EXPECT_EQ(charts::readOutPosition({200, 60}, tip, {400, 100}, 8), QPointF(150, 40));
  EXPECT_EQ(charts::readOutPosition({40, 10}, tip, {80, 40}, 8), QPointF(0, 0));
}

TEST(ChartKit, TooltipDatesFollowTheLocalesOwnOrderAndWords) {
  struct Case {
    QLocale::Language language;
    QLocale::Territory territory;
    const char* text;  // Saturday 12 December 2026
  };
  const Case cases[] = {
      {QLocale::C, QLocale::AnyTerritory, "Saturday, Dec 12"},
      {QLocale::English, QLocale::UnitedStates, "Saturday, Dec 12"},
      {QLocale::English, QLocale::UnitedKingdom, "Saturday, 12 Dec"},
      {QLocale::German, QLocale::Germany, "Samstag, 12. Dez."},
      {QLocale::French, QLocale::France, "samedi 12 déc."},
      {QLocale::Spanish, QLocale::Spain, "sábado, 12 de dic"},
      {QLocale::Japanese, QLocale::Japan, "12月12日土曜日"},
      {QLocale::Hungarian, QLocale::Hungary, "dec. 12., szombat"},
  };
  const QDateTime day(QDate(2026, 12, 12), QTime(10, 0));
  for (const Case& c : cases) {
    const QLocale locale(c.language, c.territory);
    const QString pattern = charts::weekdayDayMonthPattern(locale);
    EXPECT_FALSE(pattern.contains(QLatin1Char('y'))) << pattern.toStdString();
    EXPECT_EQ(locale.toString(day, pattern), QString::fromUtf8(c.text)) << pattern.toStdString();
  }

  // The read-out's own text takes the program's default locale.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(charts::weekdayMonthDayText(Date::fromQDateTime(day)), QStringLiteral("Samstag, 12. Dez."));
  EXPECT_EQ(charts::fullWeekdayText(Date::fromQDateTime(day)), QStringLiteral("Samstag"));
  QLocale::setDefault(saved);
}

TEST(ChartKit, CrowdedLabelsAreThinnedFirstToLast) {
  EXPECT_EQ(charts::thinLabels({10, 30, 50, 70}, {30, 30, 30, 30}, 4), (std::vector<size_t>{0, 2}));
  EXPECT_EQ(charts::thinLabels({10, 60, 110}, {30, 30, 30}, 4), (std::vector<size_t>{0, 1, 2}));
  EXPECT_TRUE(charts::thinLabels({}, {}, 4).empty());
}

TEST_F(ChartsTest, DayStartsFollowTheCalendarAcrossAClockChange) {
  // Sunday 30 March 2025 has 23 hours in Berlin.
  const std::vector<Date> days = charts::dayStarts(at(29, 12), at(1, 0, 0, 4));
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0], at(29));
  EXPECT_EQ(days[1], at(30));
  EXPECT_EQ(days[2], at(31));
  EXPECT_DOUBLE_EQ(days[2] - days[1], 23 * 3600.0);
  EXPECT_EQ(charts::nextDayStart(at(30, 18)), at(31));
  EXPECT_TRUE(charts::dayStarts(Date(kNaN), at(31)).empty());
}

// ---- Hours label ------------------------------------------------------------------------------

TEST(DailyBarChartHours, MinutesBelowAnHourAndOneDecimalFromThereOn) {
  struct Case {
    double hours;
    const char* text;
  };
  const Case cases[] = {{0, "0m"},       {0.5, "30m"},     {0.999, "59m"},  {0.0166, "0m"},  {0.25, "15m"},
                        {1, "1.0h"},     {12.46, "12.5h"}, {1.25, "1.2h"},  {1.35, "1.4h"},  {24, "24.0h"},
                        {99.96, "100.0h"}};
  for (const Case& c : cases) EXPECT_EQ(HoverableDailyBarChart::hoursLabel(c.hours), QString::fromUtf8(c.text)) << c.hours;

  // The separator is a point whatever the user's number format.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(HoverableDailyBarChart::hoursLabel(2.5), QStringLiteral("2.5h"));
  QLocale::setDefault(previous);
  // Nonsense amounts give a text, never undefined behaviour.
  EXPECT_FALSE(HoverableDailyBarChart::hoursLabel(kNaN).isEmpty());
  EXPECT_EQ(HoverableDailyBarChart::hoursLabel(-kInf), QString::number(std::numeric_limits<int64_t>::min()) + "m");
}

// ---- Score bar chart --------------------------------------------------------------------------

TEST_F(ChartsTest, DaySlotsAreTheLastSevenCalendarDaysWithTheFirstEntryOfEach) {
  const FocusScoreHistory first = entry(at(4, 9), 70);
  const FocusScoreHistory second = entry(at(4, 18), 20);  // same day: never shown
  const std::vector<FocusScoreHistory> history = {entry(at(7, 10), 74), second, first, entry(at(28, 12, 0, 2), 90),
                                                  entry(at(8, 1), 66)};
  // `second` comes first in the list, so it is the one that day shows.
  const auto slots = HoverableScoreBarChart::makeDaySlots(history);
  ASSERT_EQ(slots.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(slots[i].id, i);
    EXPECT_EQ(slots[i].date, at(1 + i)) << i;
  }
  EXPECT_FALSE(slots[0].entry.has_value());  // 28 February and 8 March lie outside the week
  ASSERT_TRUE(slots[3].entry.has_value());
  EXPECT_EQ(slots[3].entry->id, second.id);
  ASSERT_TRUE(slots[6].entry.has_value());
  EXPECT_EQ(slots[6].entry->score, 74);

  // Across the change to summer time every slot still starts at midnight.
  clock::setNowProviderForTesting([] { return at(31, 8); });
  const auto spring = HoverableScoreBarChart::makeDaySlots({});
  EXPECT_EQ(spring[0].date, at(25));
  EXPECT_EQ(spring[5].date, at(30));
  EXPECT_EQ(spring[6].date, at(31));
}

TEST_F(ChartsTest, ScoreBarsHoverTheColumnUnderThePointerAndPlaceTheReadOut) {
  HoverableScoreBarChart chart(week(), std::nullopt, {});
  EXPECT_EQ(chart.chartWidth(), 280);  // until the chart is measured
  showAt(chart, 400);
  EXPECT_EQ(chart.chartWidth(), 400);
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(chart.rect()), &chart);

  struct Case {
    double x;
    int column;
    const char* title;
    const char* value;
    const char* subtitle;
  };
  const Case cases[] = {
      {layout.x.map(0), 0, "Saturday, Mar 1", "62", "Good · tap to inspect"},
      {1, 0, "Saturday, Mar 1", "62", "Good · tap to inspect"},  // left of the first column
      {layout.x.map(3), 3, "Tuesday, Mar 4", "80", "Great · tap to inspect"},
      {layout.x.map(2.55), 3, "Tuesday, Mar 4", "80", "Great · tap to inspect"},
      {layout.x.map(3.45), 3, "Tuesday, Mar 4", "80", "Great · tap to inspect"},
      {layout.x.map(6), 6, "Today", "74", "Great · tap to inspect"},
      {399, 6, "Today", "74", "Great · tap to inspect"},  // over the axis labels, right of the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    hover(chart, c.x);
    ASSERT_TRUE(chart.hoveredSlot().has_value());
    EXPECT_EQ(chart.hoveredSlot()->id, c.column);
    ASSERT_TRUE(chart.tooltipAnchor().has_value());
    const double score = QString::fromUtf8(c.value).toDouble();
    EXPECT_EQ(*chart.tooltipAnchor(), QPointF(layout.x.map(c.column), layout.y.map(score)));
    expectReadOutOver(chart, *chart.tooltipAnchor());
    ChartTooltip* tip = chart.tooltip();
    if (englishNames() || QString::fromUtf8(c.title) == QStringLiteral("Today")) {
      EXPECT_EQ(tip->title(), QString::fromUtf8(c.title));
    }
    EXPECT_EQ(tip->value(), QString::fromUtf8(c.value));
    EXPECT_EQ(tip->subtitle(), QString::fromUtf8(c.subtitle));
    EXPECT_EQ(tip->valueColor(), scoreColor(QString::fromUtf8(c.value).toLongLong()));
  }

  leave(chart);
  EXPECT_FALSE(chart.hoveredSlot().has_value());
  EXPECT_FALSE(chart.tooltipAnchor().has_value());
  EXPECT_FALSE(chart.tooltip()->isVisible());
}

TEST_F(ChartsTest, ScoreBarsInANarrowChartPutTheReadOutAtTheLeftEdge) {
  HoverableScoreBarChart chart(week(), std::nullopt, {});
  showAt(chart, 90);
  for (const double x : {1.0, 45.0, 89.0}) {
    hover(chart, x);
    ASSERT_TRUE(chart.tooltip()->isVisible()) << x;
    EXPECT_EQ(chart.tooltip()->x(), 0);
  }
  hover(chart, 89);
  EXPECT_EQ(chart.hoveredSlot()->id, 6);
}

TEST_F(ChartsTest, ScoreBarsWithoutAnEntryHoverButShowNothingAndIgnoreClicks) {
  // Only Monday (column 2) and today (column 6) have scores.
  std::vector<FocusScoreHistory> history = {entry(at(3), 45), entry(at(7, 9), 81)};
  int calls = 0;
  HoverableScoreBarChart chart(history, std::nullopt, [&](const FocusScoreHistory&) { ++calls; });
  showAt(chart, 400);
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(chart.rect()), &chart);
  const QImage before = grabOnBackground(chart);

  hover(chart, layout.x.map(4));
  ASSERT_TRUE(chart.hoveredSlot().has_value());
  EXPECT_EQ(chart.hoveredSlot()->id, 4);
  EXPECT_FALSE(chart.hoveredSlot()->entry.has_value());
  EXPECT_FALSE(chart.tooltipAnchor().has_value());
  EXPECT_FALSE(chart.tooltip()->isVisible());
  EXPECT_EQ(grabOnBackground(chart), before);  // nothing new is drawn

  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(static_cast<int>(layout.x.map(4)), 100));
  EXPECT_EQ(calls, 0);

  HoverableScoreBarChart empty({}, std::nullopt, [&](const FocusScoreHistory&) { ++calls; });
  showAt(empty, 400);
  for (int column = 0; column < 7; ++column) {
    const int x = static_cast<int>(layout.x.map(column));
    hover(empty, x);
    EXPECT_FALSE(empty.tooltip()->isVisible());
    QTest::mouseClick(&empty, Qt::LeftButton, {}, QPoint(x, 100));
  }
  EXPECT_EQ(calls, 0);
}

TEST_F(ChartsTest, ScoreBarsReportAClickOnAScoredColumnAndChangeNothingElse) {
  const FocusScoreHistory tuesday = entry(at(4, 8), 80);
  const FocusScoreHistory sameDay = entry(at(4, 20), 10);
  std::vector<FocusScoreHistory> history = week();
  history[3] = tuesday;
  history.push_back(sameDay);
  std::vector<QUuid> picked;
  HoverableScoreBarChart chart(history, std::nullopt, [&](const FocusScoreHistory& e) { picked.push_back(e.id); });
  std::vector<QUuid> signalled;
  QObject::connect(&chart, &HoverableScoreBarChart::entrySelected,
                   [&](const FocusScoreHistory& e) { signalled.push_back(e.id); });
  showAt(chart, 400);
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(chart.rect()), &chart);

  hover(chart, layout.x.map(1));
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(static_cast<int>(layout.x.map(3)), 100));
  EXPECT_EQ(picked, std::vector<QUuid>{tuesday.id});  // the first entry of that day
  EXPECT_EQ(signalled, picked);
  EXPECT_EQ(chart.hoveredSlot()->id, 1);  // a click does not move the hover
  EXPECT_FALSE(chart.selectedID().has_value());  // selection belongs to the caller

  // Left of the first column and right of the last click the edge columns.
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(2, 100));
  QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(398, 100));
  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[1], history[0].id);
  EXPECT_EQ(picked[2], history[6].id);
  // Other buttons do not select.
  QTest::mouseClick(&chart, Qt::RightButton, {}, QPoint(static_cast<int>(layout.x.map(3)), 100));
  EXPECT_EQ(picked.size(), 3u);
}

TEST_F(ChartsTest, ScoreBarColoursLetSelectionWinOverHover) {
  const FocusScoreHistory e = entry(at(5), 30);
  EXPECT_EQ(scoreBarColor(e, e.id, true), Theme::blue());
  EXPECT_EQ(scoreBarColor(e, e.id, false), Theme::blue());
  EXPECT_EQ(scoreBarColor(e, newId(), true), charts::withOpacity(Qt::white, 0.9));
  EXPECT_EQ(scoreBarColor(e, std::nullopt, false), charts::withOpacity(scoreColor(30), 0.75));

  // Drawn: hovering the selected Tuesday keeps it blue; hovering Thursday turns it white.
  std::vector<FocusScoreHistory> history = week();
  HoverableScoreBarChart chart(history, history[3].id, {});
  showAt(chart, 420);
  const ScoreBarChartLayout layout = ScoreBarChartLayout::make(QRectF(chart.rect()), &chart);
  const auto barPixel = [&](const QImage& image, int column) {
    return image.pixel(static_cast<int>(layout.x.map(column)), static_cast<int>(layout.y.map(10)));
  };
  hover(chart, layout.x.map(3));
  QImage image = grabOnBackground(chart);
  EXPECT_LT(colorDistance(barPixel(image, 3), Theme::blue()), 12);
  hover(chart, layout.x.map(5));
  image = grabOnBackground(chart);
  EXPECT_LT(colorDistance(barPixel(image, 5), over(charts::withOpacity(Qt::white, 0.9), Theme::background())), 12);
  EXPECT_LT(colorDistance(barPixel(image, 3), Theme::blue()), 12);
  // An entry selected outside the seven days makes no bar blue.
  chart.setSelectedID(entry(at(20, 0, 0, 2), 50).id);
  leave(chart);
  image = grabOnBackground(chart);
  for (int column = 0; column < 7; ++column) EXPECT_GT(colorDistance(barPixel(image, column), Theme::blue()), 40);
}

// ---- Score line chart -------------------------------------------------------------------------

TEST_F(ChartsTest, LineChartCardShowsHeaderOnlyWithATitleAndAnEmptyStateWithoutEntries) {
  HoverableScoreLineChart titled(week(), QStringLiteral("This Week"));
  ASSERT_NE(titled.header(), nullptr);
  EXPECT_EQ(titled.header()->title(), QStringLiteral("This Week"));
  EXPECT_EQ(titled.header()->subtitle(), QStringLiteral("Daily focus scores — hover for details"));
  EXPECT_FALSE(titled.header()->hasAction());
  EXPECT_EQ(titled.header()->actionLabel(), QStringLiteral("See all"));
  EXPECT_EQ(titled.padding(), 20);
  EXPECT_EQ(titled.cornerRadius(), 16);
  titled.show();
  EXPECT_TRUE(titled.plot()->isVisible());
  EXPECT_FALSE(titled.emptyState()->isVisible());
  EXPECT_EQ(titled.plot()->height(), 160);

  HoverableScoreLineChart bare({}, std::nullopt);
  EXPECT_EQ(bare.header(), nullptr);
  bare.show();
  EXPECT_FALSE(bare.plot()->isVisible());
  EXPECT_TRUE(bare.emptyState()->isVisible());
  bool found = false;
  for (const QLabel* label : bare.emptyState()->findChildren<QLabel*>()) {
    found = found || label->text() == QStringLiteral("No score history yet");
  }
  EXPECT_TRUE(found);

  // Entries arriving later replace the empty state with the chart.
  bare.setHistory(week());
  EXPECT_TRUE(bare.plot()->isVisible());
  EXPECT_FALSE(bare.emptyState()->isVisible());
}

TEST_F(ChartsTest, LineChartHoversThePointUnderThePointerAndStandsTheReadOutOverIt) {
  // Entries dated at the start of their day as stored, one late in the day, and none on Monday
  // the 3rd; each point is drawn in the middle of its day.
  std::vector<FocusScoreHistory> history = week();
  history.erase(history.begin() + 2);
  history[2].date = at(4, 23);
  HoverableScoreLineChart card(history, QStringLiteral("This Week"));
  ScoreLinePlot& plot = *card.plot();
  showCardWithPlotWidth(card, 420);
  const ScoreLineChartLayout layout = plot.layout();
  const auto pointOf = [&](const FocusScoreHistory& e) {
    return QPointF(layout.dayCenterOf(e.date), layout.y.map(static_cast<double>(e.score)));
  };

  for (const FocusScoreHistory& e : history) {
    const QPointF point = pointOf(e);
    // Exactly over the point, a pixel either side, and whole pixels as a real pointer gives them.
    for (const double x : {point.x(), point.x() - 1, point.x() + 1, std::floor(point.x()), std::ceil(point.x())}) {
      SCOPED_TRACE(x);
      hover(plot, x);
      ASSERT_EQ(plot.hoveredDate(), e.date);
      ASSERT_TRUE(plot.tooltipAnchor().has_value());
      EXPECT_EQ(*plot.tooltipAnchor(), point);
      expectReadOutOver(plot, point);
      EXPECT_EQ(plot.tooltip()->value(), QString::number(e.score));
      EXPECT_EQ(plot.tooltip()->subtitle(), scoreLabel(e.score));
      EXPECT_EQ(plot.tooltip()->valueColor(), scoreColor(e.score));
      if (englishNames()) {
        EXPECT_EQ(plot.tooltip()->title(), calendar::localDateTime(e.date).date().toString(QStringLiteral("dddd")));
      }
    }
  }

  // Between two points the nearer one wins: a quarter of the way from Tuesday's to Wednesday's.
  const QPointF tuesday = pointOf(history[2]);
  const QPointF wednesday = pointOf(history[3]);
  hover(plot, tuesday.x() + (wednesday.x() - tuesday.x()) * 0.25);
  EXPECT_EQ(plot.hoveredDate(), history[2].date);
  hover(plot, tuesday.x() + (wednesday.x() - tuesday.x()) * 0.75);
  EXPECT_EQ(plot.hoveredDate(), history[3].date);

  // Over Monday, which has no point, nothing is read out.
  hover(plot, layout.dayCenterOf(at(3)));
  EXPECT_FALSE(plot.hoveredDate().has_value());
  EXPECT_FALSE(plot.tooltip()->isVisible());

  // Left of the first point and over the axis labels right of the last.
  hover(plot, 1);
  EXPECT_EQ(plot.hoveredDate(), history.front().date);
  hover(plot, 419);
  EXPECT_EQ(plot.hoveredDate(), history.back().date);
  expectReadOutOver(plot, pointOf(history.back()));

  // New entries on the same days keep the highlight on the stored day.
  std::vector<FocusScoreHistory> reloaded = week();
  card.setHistory(reloaded);
  ASSERT_TRUE(card.hoveredEntry().has_value());
  EXPECT_EQ(card.hoveredEntry()->id, reloaded.back().id);

  leave(plot);
  EXPECT_FALSE(card.hoveredDate().has_value());
  EXPECT_FALSE(plot.tooltip()->isVisible());
}

TEST_F(ChartsTest, LineChartWithOneEntryPicksItAnywhereAndANarrowChartReadsOutAtTheLeft) {
  const std::vector<FocusScoreHistory> one = {entry(at(5, 10), 58)};
  HoverableScoreLineChart card(one, std::nullopt);
  ScoreLinePlot& plot = *card.plot();
  showCardWithPlotWidth(card, 100);
  for (const double x : {1.0, 50.0, 99.0}) {
    hover(plot, x);
    EXPECT_EQ(plot.hoveredDate(), one[0].date) << x;
    EXPECT_EQ(plot.tooltip()->x(), 0);
  }
}

TEST_F(ChartsTest, LineChartPointGrowsWhiteAndFillDeepensWhileHovered) {
  HoverableScoreLineChart card(week(), std::nullopt);
  ScoreLinePlot& plot = *card.plot();
  showCardWithPlotWidth(card, 420);
  const ScoreLineChartLayout layout = plot.layout();
  const QPoint point(static_cast<int>(layout.dayCenterOf(at(4))), static_cast<int>(layout.y.map(80)));
  // Inside the area, below the line, away from the points and grid lines.
  const QPoint fill(static_cast<int>((layout.dayCenterOf(at(2)) + layout.dayCenterOf(at(3))) / 2.0 + 3),
                    static_cast<int>(layout.y.map(52)));
  const QImage rest = grabOnBackground(plot, false);
  EXPECT_LT(colorDistance(rest.pixel(point), Theme::blue()), 12);

  hover(plot, layout.dayCenterOf(at(4)));
  QImage hovered = grabOnBackground(plot, false);
  EXPECT_LT(colorDistance(hovered.pixel(point), Qt::white), 12);
  // A size-80 point is about 10 across: white 4 units from its centre, where a size-45 one is not.
  EXPECT_LT(colorDistance(hovered.pixel(point + QPoint(4, 0)), Qt::white), 40);
  EXPECT_GT(colorDistance(rest.pixel(point + QPoint(4, 0)), Theme::blue()), 20);
  EXPECT_GT(qBlue(hovered.pixel(fill)), qBlue(rest.pixel(fill)) + 10);

  leave(plot);
  EXPECT_EQ(grabOnBackground(plot, false), rest);
}

// ---- Daily bar chart --------------------------------------------------------------------------

DailyHours usageWeek() {
  const double hours[] = {1.5, 0.0, 2.75, 0.4, 3.2, 1.0, 2.1};
  DailyHours data;
  for (int i = 0; i < 7; ++i) data.emplace_back(at(1 + i, 12), hours[i]);
  return data;
}

TEST_F(ChartsTest, DailyBarsHoverTheBarUnderThePointerAndStandTheReadOutOverIt) {
  // Items dated at noon, as the screens give them, and one at midnight.
  DailyHours data = usageWeek();
  data[3].first = at(4);
  HoverableDailyBarChart chart(data, Theme::green());
  EXPECT_EQ(chart.chartWidth(), 280);
  showAt(chart, 420);
  const DailyBarChartLayout layout = chart.layout();
  const char* const titles[] = {"Saturday, Mar 1", "Sunday, Mar 2",  "Monday, Mar 3", "Tuesday, Mar 4",
                                "Wednesday, Mar 5", "Thursday, Mar 6", "Friday, Mar 7"};
  const char* const values[] = {"1.5h", "0m", "2.8h", "24m", "3.2h", "1.0h", "2.1h"};
  for (size_t i = 0; i < data.size(); ++i) {
    const QRectF bar = layout.barRect(data[i].first, data[i].second);
    // Over the bar's middle, its left and right edges, and the gap on either side of it.
    const double step = bar.width() / 0.6;
    for (const double x : {bar.center().x(), bar.left() + 1, bar.right() - 1, bar.left() - step * 0.15,
                           bar.right() + step * 0.15}) {
      SCOPED_TRACE(testing::Message() << "item " << i << " at " << x);
      hover(chart, x);
      ASSERT_EQ(chart.hoveredDate(), data[i].first);
      ASSERT_TRUE(chart.tooltipAnchor().has_value());
      EXPECT_EQ(*chart.tooltipAnchor(), QPointF(bar.center().x(), bar.top()));
      expectReadOutOver(chart, *chart.tooltipAnchor());
      ChartTooltip* tip = chart.tooltip();
      if (englishNames()) {
        EXPECT_EQ(tip->title(), QString::fromUtf8(titles[i]));
      }
      EXPECT_EQ(tip->value(), QString::fromUtf8(values[i]));
      EXPECT_EQ(tip->subtitle(), i == 6 ? std::optional<QString>(QStringLiteral("Today")) : std::nullopt);
      EXPECT_EQ(tip->valueColor(), Theme::green());
    }
  }
  hover(chart, 419);  // over the axis labels
  EXPECT_EQ(chart.hoveredDate(), data.back().first);
  leave(chart);
  EXPECT_FALSE(chart.hoveredDate().has_value());
  EXPECT_FALSE(chart.tooltip()->isVisible());
}

TEST_F(ChartsTest, DailyBarsWithOneItemNoItemsOrLittleRoom) {
  HoverableDailyBarChart single({{at(5, 9), 0.75}}, Theme::violet());
  showAt(single, 400);
  for (const double x : {1.0, 200.0, 399.0}) {
    hover(single, x);
    EXPECT_EQ(single.hoveredDate(), at(5, 9));
    expectReadOutOver(single, *single.tooltipAnchor());
    EXPECT_EQ(single.tooltip()->value(), QStringLiteral("45m"));
  }

  HoverableDailyBarChart empty({}, Theme::violet());
  showAt(empty, 400);
  hover(empty, 200);
  EXPECT_FALSE(empty.hoveredDate().has_value());
  EXPECT_FALSE(empty.tooltip()->isVisible());

  HoverableDailyBarChart narrow(usageWeek(), Theme::violet());
  showAt(narrow, 90);
  for (const double x : {1.0, 45.0, 89.0}) {
    hover(narrow, x);
    ASSERT_TRUE(narrow.tooltip()->isVisible());
    EXPECT_EQ(narrow.tooltip()->x(), 0);
  }
}

TEST_F(ChartsTest, DailyBarsBringTheHoveredDayForward) {
  const QColor c = Theme::teal();
  EXPECT_EQ(dailyBarColor(c, true, false), c);
  EXPECT_EQ(dailyBarColor(c, true, true), charts::withOpacity(Qt::white, 0.9));
  EXPECT_EQ(dailyBarColor(c, false, false), charts::withOpacity(c, 0.55));
  EXPECT_EQ(dailyBarColor(c, false, true), c);

  HoverableDailyBarChart chart(usageWeek(), c);
  showAt(chart, 420);
  const DailyBarChartLayout layout = chart.layout();
  const auto pixel = [&](const QImage& image, int day) {
    const QRectF bar = layout.barRect(at(day), 0.3);
    return image.pixel(bar.center().toPoint());
  };
  const QColor background = Theme::background();
  QImage image = grabOnBackground(chart);
  EXPECT_LT(colorDistance(pixel(image, 7), c), 12);
  EXPECT_LT(colorDistance(pixel(image, 5), over(charts::withOpacity(c, 0.55), background)), 12);
  // Without the read-out, which stands over the hovered bar.
  hover(chart, layout.barRect(at(5), 1).center().x());
  image = grabOnBackground(chart, false);
  EXPECT_LT(colorDistance(pixel(image, 5), c), 12);
  hover(chart, layout.barRect(at(7), 1).center().x());
  image = grabOnBackground(chart, false);
  EXPECT_LT(colorDistance(pixel(image, 7), over(charts::withOpacity(Qt::white, 0.9), background)), 12);
}

// ---- Pictures ---------------------------------------------------------------------------------

// Each chart with a realistic week, at rest and hovered, on the window's background, for a
// person to look at.
TEST_F(ChartsTest, GrabsOfEachChart) {
  const QString dir = QCoreApplication::applicationDirPath();
  const auto page = [](QWidget* content, int width) {
    auto* window = new QWidget;
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Theme::background());
    window->setPalette(palette);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(content);
    window->resize(width, window->sizeHint().height());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return std::unique_ptr<QWidget>(window);
  };

  auto* line = new HoverableScoreLineChart(week(), QStringLiteral("This Week"));
  auto linePage = page(line, 760);
  const ScoreLineChartLayout lineLayout = line->plot()->layout();
  hover(*line->plot(), lineLayout.dayCenterOf(at(4)));
  EXPECT_TRUE(linePage->grab().save(dir + QStringLiteral("/charts_score_line.png")));
  hover(*line->plot(), lineLayout.dayCenterOf(at(7)));
  EXPECT_TRUE(linePage->grab().save(dir + QStringLiteral("/charts_score_line_last.png")));
  auto emptyPage = page(new HoverableScoreLineChart({}, QStringLiteral("This Week")), 760);
  EXPECT_TRUE(emptyPage->grab().save(dir + QStringLiteral("/charts_score_line_empty.png")));

  std::vector<FocusScoreHistory> history = week();
  history.erase(history.begin() + 1);  // Sunday without a score
  auto* bars = new HoverableScoreBarChart(history, history[2].id, {});
  auto barPage = page(new GlassCard(bars, 20, 16), 640);
  const ScoreBarChartLayout barLayout = ScoreBarChartLayout::make(QRectF(bars->rect()), bars);
  hover(*bars, barLayout.x.map(6));
  EXPECT_TRUE(barPage->grab().save(dir + QStringLiteral("/charts_score_bars.png")));
  hover(*bars, barLayout.x.map(1));
  EXPECT_TRUE(barPage->grab().save(dir + QStringLiteral("/charts_score_bars_empty_day.png")));

  auto* daily = new HoverableDailyBarChart(usageWeek(), color(AppCategory::productive));
  auto dailyPage = page(new GlassCard(daily, 20, 16), 640);
  hover(*daily, daily->layout().barRect(at(4), 1).center().x());
  EXPECT_TRUE(dailyPage->grab().save(dir + QStringLiteral("/charts_daily_bars.png")));
  hover(*daily, daily->layout().barRect(at(7), 1).center().x());
  EXPECT_TRUE(dailyPage->grab().save(dir + QStringLiteral("/charts_daily_bars_today.png")));
}

}  // namespace
}  // namespace tamsindor
