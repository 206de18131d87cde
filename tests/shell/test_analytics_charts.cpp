// The heatmap, the category donut and the hourly bar chart: their colours, band texts, hit
// testing and read-out placement as plain functions, then the widgets under simulated pointer
// events offscreen.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/clock.h"
#include "core/data_store.h"
#include "core/theme.h"
#include "shell/components/charts/donut_chart.h"
#include "shell/components/charts/heatmap_accessible.h"
#include "shell/components/charts/heatmap_chart.h"
#include "shell/components/charts/hour_text.h"
#include "shell/components/charts/hourly_bar_chart.h"
#include "draw/style.h"
#include "tests/support/motion.h"
#include "tests/support/temp_store.h"
#include "tests/support/text_lines.h"

namespace tamsindor {
namespace {

using namespace charts;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Date at(int day, int hour = 0) { return Date::fromQDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, 0))); }

void move(QWidget& widget, double x, double y) {
  const QPointF local(x, y);
  QMouseEvent event(QEvent::MouseMove, local, widget.mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&widget, &event);
}

class AnalyticsChartsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setenv("TAMSINDOR_REDUCE_MOTION", "1", 1);
    clock::setNowProviderForTesting([] { return at(12, 15); });  // Wednesday 12 March 2025
    applyDarkPalette(*qApp);
  }
  void TearDown() override {
    clock::setNowProviderForTesting({});
    unsetenv("TAMSINDOR_REDUCE_MOTION");
  }

  // Where the week-start preference is read: nothing stored, so weeks start on Monday.
  TempStore store;
};

// ---- Texts and colours ------------------------------------------------------------------------

TEST_F(AnalyticsChartsTest, HourTextsOnATwelveHourClock) {
  const std::pair<int, const char*> cases[] = {{0, "12am"}, {7, "7am"}, {11, "11am"}, {12, "12pm"},
                                               {15, "3pm"}, {21, "9pm"}, {23, "11pm"}};
  for (const auto& [hour, text] : cases) EXPECT_EQ(shortHourText(hour), QString::fromLatin1(text)) << hour;
}

TEST_F(AnalyticsChartsTest, HeatmapBandsColoursAndMinutesAtTheirEdges) {
  struct Case {
    double intensity;
    const char* band;
    double opacity;  // 0 for the empty cell colour
  };
  const Case cases[] = {{0.0, "No data", 0},           {0.0099, "No data", 0},       {kNaN, "No data", 0},
                        {0.01, "Low focus", 0.2872},   {0.3, "Low focus", 0.496},    {0.31, "Moderate focus", 0.5032},
                        {0.6, "Moderate focus", 0.712}, {0.61, "High focus", 0.7192}, {1.5, "High focus", 1.0},
                        {kInf, "High focus", 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intensity);
    EXPECT_EQ(heatmapBandText(c.intensity), QString::fromLatin1(c.band));
    const QColor color = heatmapCellColor(c.intensity);
    if (c.opacity == 0) {
      EXPECT_EQ(color, Theme::surfaceRaised());
    } else {
      EXPECT_EQ(color.rgb(), Theme::blue().rgb());
      EXPECT_NEAR(color.alphaF(), c.opacity, 0.003);
    }
  }
  EXPECT_EQ(heatmapMinutesText(0.005), QStringLiteral("Under 1m productive"));
  EXPECT_EQ(heatmapMinutesText(1.0 / 120.0), QStringLiteral("1m productive"));  // half a minute rounds up
  EXPECT_EQ(heatmapMinutesText(0.01), QStringLiteral("1m productive"));
  EXPECT_EQ(heatmapMinutesText(0.5), QStringLiteral("30m productive"));
  EXPECT_EQ(heatmapMinutesText(1.5), QStringLiteral("90m productive"));
  // Values no clock produces still give a defined text.
  EXPECT_EQ(heatmapMinutesText(kNaN), QStringLiteral("Under 1m productive"));
  EXPECT_EQ(heatmapMinutesText(1e300), QStringLiteral("%1m productive").arg(std::numeric_limits<int64_t>::max()));
}

TEST_F(AnalyticsChartsTest, HourlyBarColoursAndPercentages) {
  struct Case {
    double value;
    QColor bar;
    QColor figure;
    const char* percent;
  };
  const Case cases[] = {{0.71, Theme::green(), Theme::green(), "71%"},
                        {0.7, Theme::blue(), Theme::blue(), "70%"},
                        {0.46, Theme::blue(), Theme::blue(), "46%"},
                        {0.45, withAlpha(Theme::red(), 0.7), Theme::red(), "45%"},
                        {0.58, Theme::blue(), Theme::blue(), "58%"},  // 0.58 * 100 is 57.999...
                        {0.999, Theme::green(), Theme::green(), "99%"},
                        {1.0 / 3.0, withAlpha(Theme::red(), 0.7), Theme::red(), "33%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(hourlyBarColor(c.value, false), c.bar);
    EXPECT_EQ(hourlyTooltipColor(c.value), c.figure);
    EXPECT_EQ(hourlyPercentText(c.value), QString::fromLatin1(c.percent));
  }
  EXPECT_EQ(hourlyBarColor(0.9, true), withAlpha(Qt::white, 0.9));
  EXPECT_EQ(hourlyPercentText(kNaN), QStringLiteral("0%"));

  EXPECT_EQ(parseWholeNumber(u"12"), 12);
  EXPECT_EQ(parseWholeNumber(u"+7"), 7);
  EXPECT_EQ(parseWholeNumber(u"-3"), -3);
  for (const char16_t* bad : {u"", u"+", u"1.5", u" 7", u"7a", u"99999999999"}) {
    EXPECT_FALSE(parseWholeNumber(bad).has_value()) << QString::fromUtf16(bad).toStdString();
  }
}

// ---- Heatmap geometry -------------------------------------------------------------------------

TEST_F(AnalyticsChartsTest, HeatmapHitTestingAtTheGridsBordersAndGaps) {
  HeatmapGeometry g;
  g.gridW = 480;  // stride (480 + 3) / 24 = 20.125
  EXPECT_DOUBLE_EQ(g.stride(), 20.125);
  EXPECT_EQ(g.cellAt({20.1, 5}), (HeatmapCell{0, 0}));  // the gap after column 0 is column 0
  EXPECT_EQ(g.cellAt({20.2, 5}), (HeatmapCell{0, 1}));
  EXPECT_EQ(g.cellAt({5, 20.9}), (HeatmapCell{0, 0}));  // the gap below row 0 is row 0
  EXPECT_EQ(g.cellAt({5, 21}), (HeatmapCell{1, 0}));
  EXPECT_EQ(g.cellAt({0, 0}), (HeatmapCell{0, 0}));
  EXPECT_EQ(g.cellAt({480, g.gridHeight()}), (HeatmapCell{6, 23}));
  EXPECT_FALSE(g.cellAt({483, 5}).has_value());    // column 24
  EXPECT_FALSE(g.cellAt({5, 7 * 21}).has_value());  // row 7
  EXPECT_FALSE(g.cellAt({-21, 5}).has_value());
  EXPECT_FALSE(g.cellAt({kNaN, 5}).has_value());
  EXPECT_FALSE(g.cellAt({1e300, 5}).has_value());
  g.gridW = 0;  // not measured yet
  EXPECT_FALSE(g.cellAt({5, 5}).has_value());
}

TEST_F(AnalyticsChartsTest, HeatmapReadOutOpensTowardsTheGridsMiddle) {
  HeatmapGeometry g;
  g.gridW = 480;
  const QSizeF size(120, 60);
  const double s = g.stride();
  const double w = s - 3;
  // Column 11 starts on the cell's leading edge, column 12 ends on its trailing edge.
  EXPECT_DOUBLE_EQ(g.tooltipTopLeft({0, 11}, size).x(), 11 * s);
  EXPECT_DOUBLE_EQ(g.tooltipTopLeft({0, 12}, size).x(), 12 * s + w - 120);
  // Row 2 opens 6 below the cell, row 3 ends 6 above it.
  EXPECT_DOUBLE_EQ(g.tooltipTopLeft({2, 0}, size).y(), 2 * 21 + 18 + 6);
  EXPECT_DOUBLE_EQ(g.tooltipTopLeft({3, 0}, size).y(), 3 * 21 - 6 - 60);
}

TEST_F(AnalyticsChartsTest, HeatmapDayLabelsNameTheWeekTheyAreGiven) {
  const QStringList labels = heatmapDayLabels(weekDates(at(12, 15), store.standard()));
  EXPECT_EQ(labels, (QStringList{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}));
  // A short or missing row reads 0; the labels never run out before the rows.
  const HeatmapRows rows = {{0.5}, {}};
  EXPECT_EQ(heatmapValue(rows, 0, 0), 0.5);
  EXPECT_EQ(heatmapValue(rows, 0, 1), 0.0);
  EXPECT_EQ(heatmapValue(rows, 5, 3), 0.0);
  EXPECT_EQ(heatmapCellName(labels, {0, 15}), QStringLiteral("Mon, 3pm"));
  EXPECT_EQ(heatmapCellName({}, {6, 0}), QStringLiteral(", 12am"));
}

// ---- Donut ------------------------------------------------------------------------------------

TEST_F(AnalyticsChartsTest, DonutMapsAnglesToSectors) {
  const CategorySeconds two = {{AppCategory::productive, 100}, {AppCategory::neutral, 100}};
  // Frame 400 x 180: R = 90, hole 52.2; centre (200, 90).
  EXPECT_EQ(donutCategoryAt(two, 400, 180, 260, 90), AppCategory::productive);  // a = 90, on the ring
  EXPECT_EQ(donutCategoryAt(two, 400, 180, 140, 90), AppCategory::neutral);     // a = 270
  EXPECT_EQ(donutCategoryAt(two, 400, 180, 200, 180), AppCategory::productive);  // a = 180, the boundary
  EXPECT_EQ(donutCategoryAt(two, 400, 180, 200, 10), AppCategory::productive);   // a = 0, straight up
  EXPECT_EQ(donutCategoryAt(two, 400, 180, 290, 90), AppCategory::productive);   // exactly R away
  EXPECT_FALSE(donutCategoryAt(two, 400, 180, 250, 90).has_value());             // in the hole
  EXPECT_FALSE(donutCategoryAt(two, 400, 180, 290.5, 90).has_value());           // outside the ring
  EXPECT_EQ(donutCategoryAt(two, 400, 180, 200 + 52.25, 90), AppCategory::productive);  // by the hole's edge

  // The last sector reaches 360; a single category owns the whole ring.
  const CategorySeconds three = {
      {AppCategory::productive, 50}, {AppCategory::communication, 25}, {AppCategory::utilities, 25}};
  EXPECT_EQ(donutCategoryAt(three, 180, 180, 89.9, 20), AppCategory::utilities);  // just before 12 o'clock
  const CategorySeconds one = {{AppCategory::distracting, 30}};
  EXPECT_EQ(donutCategoryAt(one, 180, 180, 89.9, 20), AppCategory::distracting);
  // An empty week or a total of 0 finds nothing.
  EXPECT_FALSE(donutCategoryAt({}, 180, 180, 160, 90).has_value());
  EXPECT_FALSE(donutCategoryAt({{AppCategory::neutral, 0}}, 180, 180, 160, 90).has_value());
  EXPECT_TRUE(donutSectors({{AppCategory::neutral, 0}}).empty());
  // A category without time draws no sector, so the pointer is never over it, not even on the
  // boundary where its empty sector would lie.
  const CategorySeconds gaps = {
      {AppCategory::neutral, 0}, {AppCategory::productive, 100}, {AppCategory::utilities, 0}, {AppCategory::distracting, 100}};
  EXPECT_EQ(donutCategoryAt(gaps, 180, 180, 90, 10), AppCategory::productive);   // 12 o'clock
  EXPECT_EQ(donutCategoryAt(gaps, 180, 180, 90, 170), AppCategory::productive);  // 6 o'clock, the boundary
  EXPECT_EQ(donutCategoryAt(gaps, 180, 180, 10, 90), AppCategory::distracting);

  EXPECT_EQ(donutAngle(0, -1), 0.0);
  EXPECT_EQ(donutAngle(1, 0), 90.0);
  EXPECT_EQ(donutAngle(-1, -0.0), 270.0);
}

TEST_F(AnalyticsChartsTest, DonutCentreAndColoursFollowTheHoveredCategory) {
  const CategorySeconds three = {
      {AppCategory::productive, 3600}, {AppCategory::neutral, 600}, {AppCategory::entertainment, 59}};
  const DonutCenter total = donutCenter(three, std::nullopt);
  EXPECT_EQ(total.value, QStringLiteral("1h 10m"));
  EXPECT_EQ(total.caption, QStringLiteral("Total"));
  EXPECT_EQ(total.valueColor, Theme::textPrimary());
  const DonutCenter neutral = donutCenter(three, AppCategory::neutral);
  EXPECT_EQ(neutral.value, QStringLiteral("10m"));
  EXPECT_EQ(neutral.caption, QStringLiteral("Neutral"));
  EXPECT_EQ(neutral.valueColor, Theme::blue());
  // A hovered category missing from the list leaves the total in the hole and dims everything.
  EXPECT_EQ(donutCenter(three, AppCategory::utilities).caption, QStringLiteral("Total"));
  EXPECT_NEAR(donutSectorColor(AppCategory::productive, AppCategory::utilities).alphaF(), 0.35, 0.003);
  EXPECT_EQ(donutSectorColor(AppCategory::neutral, AppCategory::neutral), Theme::blue());
  EXPECT_EQ(donutSectorColor(AppCategory::neutral, std::nullopt), Theme::blue());
  EXPECT_EQ(donutCenter({}, std::nullopt).value, QStringLiteral("0s"));
}

// ---- Hourly bar chart geometry ----------------------------------------------------------------

HourlyValues fifteenHours() {
  HourlyValues values;
  for (int h = 7; h <= 21; ++h) values.emplace_back(h, (h - 6) / 16.0);
  return values;
}

TEST_F(AnalyticsChartsTest, HourlyChartMapsPositionsToHoursAndPlacesItsReadOut) {
  const HourlyBarLayout layout = HourlyBarLayout::make(QRectF(0, 0, 450, 180), fifteenHours(), nullptr);
  EXPECT_EQ(layout.xValueAt(0), QStringLiteral("7"));
  EXPECT_EQ(layout.xValueAt(450), QStringLiteral("21"));
  EXPECT_EQ(layout.xValueAt(*layout.positionOf(QStringLiteral("12"))), QStringLiteral("12"));
  // Half of each gap belongs to the bar on its side.
  const double between = (layout.x.start(5) + layout.x.bandwidth() + layout.x.start(6)) / 2.0;
  EXPECT_EQ(layout.xValueAt(between - 0.1), QStringLiteral("12"));
  EXPECT_EQ(layout.xValueAt(between + 0.1), QStringLiteral("13"));
  EXPECT_FALSE(layout.xValueAt(-1).has_value());
  EXPECT_FALSE(layout.xValueAt(kNaN).has_value());
  EXPECT_FALSE(layout.positionOf(QStringLiteral("3")).has_value());
  // Labels every third hour from the first.
  ASSERT_EQ(layout.labelled.size(), 5u);
  EXPECT_EQ(layout.categories[layout.labelled[1]], QStringLiteral("10"));

}

TEST_F(AnalyticsChartsTest, HourlyReadOutIsCentred36AboveTheBarsTopOnTheFullHeight) {
  struct Case {
    double value;
    double height;
    double centerY;
  };
  const Case cases[] = {
      {0.5, 180, 54}, {1.0, 180, -36}, {0.0, 180, 144}, {0.75, 180, 9}, {0.2, 180, 108},
      // The layer's height, whatever it is.
      {0.5, 240, 84}, {0.2, 0, -36},
      // Held to 0 ... 1, and a share that is not finite counts as 0, as for the bars.
      {1.5, 180, -36}, {-0.25, 180, 144}, {kNaN, 180, 144}, {kInf, 180, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " in " << c.height);
    const QPointF center = hourlyReadOutCenter(123.5, c.value, c.height);
    EXPECT_DOUBLE_EQ(center.x(), 123.5);
    EXPECT_NEAR(center.y(), c.centerY, 1e-9);
  }
}

// ---- Hourly read-out ---------------------------------------------------------------------------

TEST_F(AnalyticsChartsTest, HourlyReadOutShowsHourPercentAndCaptionCentredOnItsCard) {
  struct Case {
    int hour;
    double value;
    const char* hourText;
    const char* percent;
    QColor color;
  };
  const Case cases[] = {{12, 0.71, "12pm", "71%", Theme::green()}, {7, 0.7, "7am", "70%", Theme::blue()},
                        {21, 0.46, "9pm", "46%", Theme::blue()},   {0, 0.45, "12am", "45%", Theme::red()},
                        {15, 0.999, "3pm", "99%", Theme::green()}, {9, 0.0, "9am", "0%", Theme::red()}};
  BarTooltip tip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hour);
    tip.setContent(c.hour, c.value, hourlyTooltipColor(c.value));
    tip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
    EXPECT_EQ(tip.hourLabel()->text(), QString::fromLatin1(c.hourText));
    EXPECT_EQ(tip.percentLabel()->text(), QString::fromLatin1(c.percent));
    EXPECT_EQ(tip.captionLabel()->text(), QStringLiteral("productive"));
    // Only the figure takes the colour, at full opacity (the red is not the bar's faded red).
    EXPECT_EQ(tip.color(), c.color);
    EXPECT_EQ(tip.percentLabel()->palette().color(QPalette::WindowText), c.color);
    EXPECT_EQ(tip.hourLabel()->palette().color(QPalette::WindowText), Theme::textPrimary());
    EXPECT_EQ(tip.captionLabel()->palette().color(QPalette::WindowText), Theme::textTertiary());

    // A centred stack, 3 apart, inside padding of 10 by 7 that the widest line touches.
    const QRect lines[] = {tip.hourLabel()->geometry(), tip.percentLabel()->geometry(),
                           tip.captionLabel()->geometry()};
    EXPECT_EQ(lines[0].top(), 7);
    EXPECT_EQ(lines[2].bottom(), tip.height() - 1 - 7);
    EXPECT_EQ(lines[1].top() - lines[0].bottom() - 1, 3);
    EXPECT_EQ(lines[2].top() - lines[1].bottom() - 1, 3);
    int left = tip.width();
    for (const QRect& line : lines) {
      EXPECT_NEAR(line.left() + line.width() / 2.0, tip.width() / 2.0, 0.5);
      left = std::min(left, line.left());
    }
    EXPECT_EQ(left, 10);
  }

  EXPECT_EQ(tip.hourLabel()->font(), tamsindor::font(11, QFont::DemiBold));
  EXPECT_EQ(tip.percentLabel()->font(), tamsindor::font(14, QFont::Bold));
  EXPECT_EQ(tip.captionLabel()->font(), tamsindor::font(10));

  // The card: the alternate surface inside a 1-px border, with a soft shadow under it.
  const QImage card = tip.grab().toImage();
  EXPECT_EQ(card.pixelColor(card.width() / 2, 3), Theme::surfaceAlt());
  EXPECT_EQ(card.pixelColor(card.width() / 2, 0).rgb(), Theme::border().rgb());
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(tip.graphicsEffect());
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 77));
  EXPECT_EQ(shadow->blurRadius(), 6);
  EXPECT_EQ(shadow->offset(), QPointF(0, 2));
  EXPECT_TRUE(tip.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// ---- Widgets under the pointer ----------------------------------------------------------------

// The hourly chart 120 below the top of a window, with room above it for its read-out.
struct ChartInWindow {
  QWidget window;
  HoverableBarChart* chart = new HoverableBarChart(fifteenHours(), &window);

  ChartInWindow() {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 120, 0, 0);
    column->addWidget(chart);
    window.resize(450, 320);
    window.show();
  }
};

TEST_F(AnalyticsChartsTest, HeatmapHoverShowsTheReadOutAndLeavingRemovesIt) {
  HoverableHeatmap heatmap(18, 3, 30, 16);
  HeatmapRows rows(7, std::vector<double>(24, 0.0));
  rows[1][15] = 0.75;
  rows[5][2] = 0.005;
  heatmap.setData(rows, weekDates(at(12, 15), store.standard()));
  // Hovering before the first layout shows nothing.
  move(heatmap, 100, 40);
  EXPECT_FALSE(heatmap.hoveredCell().has_value());

  heatmap.resize(36 + 480, heatmap.height());
  heatmap.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&heatmap));
  ASSERT_DOUBLE_EQ(heatmap.gridW(), 480);
  QSignalSpy changes(&heatmap, &HoverableHeatmap::hoveredCellChanged);

  const auto cellPoint = [&heatmap](int row, int column) {
    const auto& g = heatmap.geometry();
    return QPointF(g.gridLeft() + column * g.stride() + 2, g.gridTop() + row * g.rowPitch() + 2);
  };
  QPointF p = cellPoint(1, 15);
  move(heatmap, p.x(), p.y());
  ASSERT_EQ(heatmap.hoveredCell(), (HeatmapCell{1, 15}));
  EXPECT_TRUE(heatmap.tooltip()->isVisible());
  EXPECT_EQ(heatmap.tooltip()->title(), QStringLiteral("Tue  3pm"));
  EXPECT_EQ(heatmap.tooltip()->bandText(), QStringLiteral("High focus"));
  EXPECT_EQ(heatmap.tooltip()->minutesText(), QStringLiteral("45m productive"));
  // Column 15: the read-out ends on the cell's trailing edge; row 1: it opens below the cell.
  const QRect tip = heatmap.tooltip()->geometry();
  const auto& g = heatmap.geometry();
  EXPECT_NEAR(tip.right() + 1, g.gridLeft() + 15 * g.stride() + g.cellWidth(), 1.0);
  EXPECT_NEAR(tip.top(), g.gridTop() + g.rowPitch() + 18 + 6, 1.0);
  EXPECT_TRUE(heatmap.tooltip()->testAttribute(Qt::WA_TransparentForMouseEvents));
  // With reduce motion on: no enlargement.
  EXPECT_EQ(heatmap.hoveredScale(), 1.0);

  // Moving within the cell changes nothing.
  move(heatmap, p.x() + 3, p.y() + 3);
  EXPECT_EQ(changes.count(), 1);

  // A nearly empty cell reads "No data" without a minutes line, with a tertiary dot.
  p = cellPoint(5, 2);
  move(heatmap, p.x(), p.y());
  EXPECT_EQ(heatmap.tooltip()->bandText(), QStringLiteral("No data"));
  EXPECT_TRUE(heatmap.tooltip()->minutesText().isEmpty());
  EXPECT_EQ(heatmap.tooltip()->dotColor(), Theme::textTertiary());
  EXPECT_LE(heatmap.tooltip()->geometry().bottom(), g.gridTop() + 5 * g.rowPitch() - 6);

  // The labels beside the grid are not part of it; leaving clears at once.
  move(heatmap, 10, p.y());
  EXPECT_FALSE(heatmap.hoveredCell().has_value());
  move(heatmap, p.x(), p.y());
  leave(heatmap);
  EXPECT_FALSE(heatmap.hoveredCell().has_value());
  EXPECT_FALSE(heatmap.tooltip()->isVisible());

  // New data while a cell is hovered refreshes the open read-out.
  p = cellPoint(1, 15);
  move(heatmap, p.x(), p.y());
  rows[1][15] = 0.2;
  heatmap.setData(rows, weekDates(at(12, 15), store.standard()));
  EXPECT_EQ(heatmap.hoveredCell(), (HeatmapCell{1, 15}));
  EXPECT_EQ(heatmap.tooltip()->bandText(), QStringLiteral("Low focus"));
}

TEST_F(AnalyticsChartsTest, HeatmapReadOutReachesPastTheHeatmapUnclippedInEitherFont) {
  textcheck::inEachDesktopFont([&](const QString&) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 100, 0, 100);
    auto* heatmap = new HoverableHeatmap(18, 3, 30, 16, &window);
    column->addWidget(heatmap);
    heatmap->setData(HeatmapRows(7, std::vector<double>(24, 0.5)), weekDates(at(12, 15), store.standard()));
    window.resize(36 + 480, 100 + heatmap->height() + 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const HeatmapGeometry& g = heatmap->geometry();
    for (const HeatmapCell cell : {HeatmapCell{0, 0}, HeatmapCell{2, 11}, HeatmapCell{3, 12}, HeatmapCell{6, 23}}) {
      const QRectF box = g.cellRect(cell).translated(g.gridLeft(), g.gridTop());
      move(*heatmap, box.center().x(), box.center().y());
      ASSERT_EQ(heatmap->hoveredCell(), cell);
      HeatmapTooltip* tip = heatmap->tooltip();
      ASSERT_TRUE(tip->isVisible());
      // Whole in the window, beside the cell and clear of it.
      const QRect shown = tip->geometry();
      EXPECT_EQ(tip->parentWidget(), &window);
      EXPECT_TRUE(window.rect().contains(shown)) << cell.row << "," << cell.column;
      const QRect cellInWindow = QRectF(heatmap->mapTo(&window, box.topLeft()), box.size()).toAlignedRect();
      EXPECT_FALSE(shown.intersects(cellInWindow.adjusted(1, 1, -1, -1))) << cell.row << "," << cell.column;
      EXPECT_GE(shown.height(), tip->sizeHint().height());
    }
  });
}

TEST_F(AnalyticsChartsTest, HeatmapEnlargesTheHoveredCellUnlessMotionIsReduced) {
  unsetenv("TAMSINDOR_REDUCE_MOTION");
  HoverableHeatmap heatmap(18, 3, 30, 16);
  heatmap.setData({}, weekDates(at(12, 15), store.standard()));
  heatmap.resize(516, heatmap.height());
  heatmap.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&heatmap));
  move(heatmap, 40, 22);
  ASSERT_TRUE(heatmap.hoveredCell().has_value());
  // The cell grows along its own animation, moved here as its timer would move it.
  QVariantAnimation* grow = tamsindor::testing::ownAnimation(heatmap);
  ASSERT_NE(grow, nullptr);
  EXPECT_EQ(heatmap.hoveredScale(), 1.0);
  tamsindor::testing::holdAt(*grow, grow->duration() / 2);
  EXPECT_GT(heatmap.hoveredScale(), 1.0);
  EXPECT_LT(heatmap.hoveredScale(), 1.15);
  tamsindor::testing::runToEnd(*grow);
  EXPECT_EQ(heatmap.hoveredScale(), 1.15);
}

TEST_F(AnalyticsChartsTest, HeatmapCellsAreAccessibleElementsNamedByDayAndHour) {
  HoverableHeatmap heatmap(18, 3, 30, 16);
  HeatmapRows rows(7, std::vector<double>(24, 0.0));
  rows[0][0] = 0.6;  // the upper edge of "Moderate focus"
  rows[6][23] = 0.61;
  rows[3] = {0.3};  // a short row: the rest of it reads as no data
  rows.resize(5);   // and two rows missing
  heatmap.setData(rows, weekDates(at(12, 15), store.standard()));
  heatmap.resize(36 + 480, heatmap.height());
  heatmap.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&heatmap));

  QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(&heatmap);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->text(QAccessible::Name), QStringLiteral("Focus heatmap"));
  ASSERT_EQ(chart->childCount(), 7 * 24);

  struct Case {
    int row;
    int column;
    const char* name;
    const char* value;
  };
  const Case cases[] = {{0, 0, "Mon, 12am", "Moderate focus"}, {0, 23, "Mon, 11pm", "No data"},
                        {6, 0, "Sun, 12am", "No data"},        {6, 23, "Sun, 11pm", "No data"},
                        {3, 0, "Thu, 12am", "Low focus"},      {3, 15, "Thu, 3pm", "No data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int index = c.row * 24 + c.column;
    QAccessibleInterface* cell = chart->child(index);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), QString::fromUtf8(c.name));
    EXPECT_EQ(cell->text(QAccessible::Value), QString::fromUtf8(c.value));
    EXPECT_EQ(cell->parent(), chart);
    EXPECT_EQ(chart->indexOfChild(cell), index);
    EXPECT_EQ(chart->child(index), cell);  // one and the same element every time
    // On screen where it is drawn; the point at its centre finds it again.
    const QRectF drawn = heatmap.cellRectInWidget({c.row, c.column});
    EXPECT_EQ(cell->rect(), drawn.translated(QPointF(heatmap.mapToGlobal(QPoint(0, 0)))).toAlignedRect());
    const QPoint centre = cell->rect().center();
    EXPECT_EQ(chart->childAt(centre.x(), centre.y()), cell);
  }
  // The first cell sits right of the day labels (30 + 6) and under the hour labels (16 + 3).
  EXPECT_EQ(chart->child(0)->rect().topLeft(), heatmap.mapToGlobal(QPoint(36, 19)));
  EXPECT_EQ(chart->child(0)->rect().height(), 18);
  // Over the day labels there is no cell.
  const QPoint label = heatmap.mapToGlobal(QPoint(10, 40));
  EXPECT_EQ(chart->childAt(label.x(), label.y()), nullptr);

  // New data for a week that starts on a Thursday: the same elements now name its days, and
  // the values follow the new rows.
  QAccessibleInterface* first = chart->child(0);
  QAccessibleInterface* last = chart->child(7 * 24 - 1);
  rows.assign(7, std::vector<double>(24, 0.0));
  rows[6][23] = 0.61;
  std::vector<Date> thursdayFirst;
  for (int d = 13; d < 20; ++d) thursdayFirst.push_back(at(d));
  heatmap.setData(rows, thursdayFirst);
  EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Thu, 12am"));
  EXPECT_EQ(first->text(QAccessible::Value), QStringLiteral("No data"));
  EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("Wed, 11pm"));
  EXPECT_EQ(last->text(QAccessible::Value), QStringLiteral("High focus"));
}

TEST_F(AnalyticsChartsTest, HeatmapCellChangesAreTheCellsWhoseNameOrBandChanged) {
  const QStringList week = heatmapDayLabels(weekDates(at(12, 15), store.standard()));
  HeatmapRows before(7, std::vector<double>(24, 0.0));
  HeatmapRows after = before;
  after[2][9] = 0.7;     // into another band
  after[4][4] = 0.001;   // within its band
  after.resize(6);       // a row gone: all of it still "No data"
  HeatmapCellChanges changes = heatmapCellChanges(week, before, week, after);
  EXPECT_TRUE(changes.names.empty());
  EXPECT_EQ(changes.values, std::vector<int>{2 * 24 + 9});

  // Rows of a week that starts on another day: every name changes, no band does.
  changes = heatmapCellChanges(week, after, week.mid(3) + week.mid(0, 3), after);
  EXPECT_EQ(changes.names.size(), 7u * 24u);
  EXPECT_TRUE(changes.values.empty());
  // Labels for fewer rows: only the rows that lost theirs.
  changes = heatmapCellChanges(week, after, week.mid(0, 6), after);
  EXPECT_EQ(changes.names.size(), 24u);
  EXPECT_EQ(changes.names.front(), 6 * 24);
}

TEST_F(AnalyticsChartsTest, DonutHoverAndLeave) {
  HoverableDonut donut({{AppCategory::productive, 100}, {AppCategory::neutral, 100}, {AppCategory::utilities, 100}});
  donut.resize(400, 180);
  donut.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&donut));
  QSignalSpy changes(&donut, &HoverableDonut::hoveredCategoryChanged);
  move(donut, 200 + 70, 90 + 10);  // just past 3 o'clock: the first third ends at 4 o'clock
  EXPECT_EQ(donut.hoveredCategory(), AppCategory::productive);
  move(donut, 200, 90 + 70);  // 6 o'clock: the second third
  EXPECT_EQ(donut.hoveredCategory(), AppCategory::neutral);
  EXPECT_EQ(donut.center().caption, QStringLiteral("Neutral"));
  move(donut, 200, 90 + 71);  // the same sector: nothing to redraw
  EXPECT_EQ(changes.count(), 2);
  move(donut, 200, 90);  // the hole
  EXPECT_FALSE(donut.hoveredCategory().has_value());
  move(donut, 200 - 70, 90);
  leave(donut);
  EXPECT_FALSE(donut.hoveredCategory().has_value());
  EXPECT_EQ(donut.center().caption, QStringLiteral("Total"));
}

TEST_F(AnalyticsChartsTest, HourlyChartHoversTheBarUnderThePointerWithItsReadOutOverIt) {
  ChartInWindow shown;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  QWidget& window = shown.window;
  HoverableBarChart* chart = shown.chart;
  const HourlyBarLayout layout = chart->layout();
  const HourlyValues& data = chart->hourlyData();
  BarTooltip* tip = chart->tooltip();
  for (size_t i = 0; i < data.size(); ++i) {
    const auto& [hour, value] = data[i];
    const QRectF bar = layout.barRect(i, value);
    // Over the bar's middle, near its foot, and either side of the gap that follows it.
    for (const QPointF at : {QPointF(bar.center().x(), bar.center().y()), QPointF(bar.left() + 0.5, bar.bottom() - 1),
                             QPointF(bar.right() - 0.5, 20)}) {
      move(*chart, at.x(), at.y());
      EXPECT_EQ(chart->hoveredHour(), hour) << at.x();
    }
    // Centred over the bar at (1 - v) x 180 - 36, the window's edges only pulling it sideways.
    ASSERT_TRUE(tip->isVisible()) << hour;
    EXPECT_EQ(tip->hourLabel()->text(), shortHourText(hour));
    const QPointF center =
        QPointF(chart->mapTo(&window, QPoint(0, 0))) + QPointF(bar.center().x(), (1 - value) * 180 - 36);
    const QRectF shown(tip->pos(), tip->size());
    const double halfWidth = shown.width() / 2.0;
    EXPECT_NEAR(shown.center().y(), center.y(), 0.5) << hour;
    EXPECT_NEAR(shown.center().x(), std::clamp(center.x(), halfWidth, window.width() - halfWidth), 0.5) << hour;
    EXPECT_TRUE(shown.left() >= 0 && shown.right() <= window.width()) << hour;
    if (i + 1 < data.size()) {
      const double gapMiddle = (bar.right() + layout.x.start(static_cast<int>(i + 1))) / 2.0;
      move(*chart, gapMiddle - 0.25, 100);
      EXPECT_EQ(chart->hoveredHour(), hour);
      move(*chart, gapMiddle + 0.25, 100);
      EXPECT_EQ(chart->hoveredHour(), data[i + 1].first);
    }
  }
}

TEST_F(AnalyticsChartsTest, ReadOutsInTheWindowMoveWithTheirChartWhenThePageScrolls) {
  QWidget window;
  auto* scroll = new QScrollArea(&window);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 200, 0, 400);
  auto* chart = new HoverableBarChart(fifteenHours(), page);
  auto* heatmap = new HoverableHeatmap(18, 3, 30, 16, page);
  heatmap->setData(HeatmapRows(7, std::vector<double>(24, 0.5)), weekDates(at(12, 15), store.standard()));
  column->addWidget(chart);
  column->addWidget(heatmap);
  scroll->setWidget(page);
  scroll->setWidgetResizable(true);
  (new QVBoxLayout(&window))->addWidget(scroll);
  window.resize(500, 500);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  move(*chart, *chart->layout().positionOf(QStringLiteral("12")), 100);
  move(*heatmap, 100, 60);
  ASSERT_TRUE(chart->tooltip()->isVisible());
  ASSERT_TRUE(heatmap->tooltip()->isVisible());
  const QPoint hourlyBefore = chart->tooltip()->pos() - chart->mapTo(&window, QPoint(0, 0));
  const QPoint heatmapBefore = heatmap->tooltip()->pos() - heatmap->mapTo(&window, QPoint(0, 0));
  scroll->verticalScrollBar()->setValue(60);
  EXPECT_EQ(chart->tooltip()->pos() - chart->mapTo(&window, QPoint(0, 0)), hourlyBefore);
  EXPECT_EQ(heatmap->tooltip()->pos() - heatmap->mapTo(&window, QPoint(0, 0)), heatmapBefore);
}

TEST_F(AnalyticsChartsTest, HourlyChartHoverKeepsTheLastBarWhereThereIsNoneAndClearsOnLeaving) {
  ChartInWindow shown;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  QWidget& window = shown.window;
  HoverableBarChart* chart = shown.chart;
  const HourlyBarLayout layout = chart->layout();

  const double x12 = *layout.positionOf(QStringLiteral("12"));
  move(*chart, x12, 100);
  ASSERT_EQ(chart->hoveredHour(), 12);
  BarTooltip* tip = chart->tooltip();
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->hourLabel()->text(), QStringLiteral("12pm"));
  EXPECT_EQ(tip->percentLabel()->text(), QStringLiteral("37%"));  // 6 / 16 = 0.375
  EXPECT_EQ(tip->captionLabel()->text(), QStringLiteral("productive"));
  EXPECT_EQ(tip->color(), Theme::red());
  EXPECT_EQ(chart->tooltipCenter(), QPointF(x12, 0.625 * 180 - 36));

  // The last bar's read-out stays inside the window at the right edge.
  move(*chart, 449, 100);
  EXPECT_EQ(chart->hoveredHour(), 21);
  EXPECT_LE(tip->geometry().right(), window.width() - 1);
  EXPECT_EQ(tip->percentLabel()->text(), QStringLiteral("93%"));
  EXPECT_GE(tip->geometry().top(), 0);

  // Left of the plot the chart has no x value: the last bar stays hovered.
  move(*chart, -5, 100);
  EXPECT_EQ(chart->hoveredHour(), 21);
  leave(*chart);
  EXPECT_FALSE(chart->hoveredHour().has_value());
  EXPECT_FALSE(tip->isVisible());
}

}  // namespace
}  // namespace tamsindor
