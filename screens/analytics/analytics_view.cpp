/*
 * Builds the Analytics page once, as cards in a scroll area, and afterwards only changes what the
 * cards show. The store's changed signal runs redraw, which recomputes the heatmap, category
 * totals and hourly averages and switches the two middle cards between content and empty state.
 * The table has a path of its own: it is filled when the screen is shown, and again when the
 * watched key differs. A pressed row comes back as rowActivated and alters only the expansion. The
 * card builders must run before redraw, which uses their widgets unchecked.
 */
#include "screens/analytics/analytics_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/clock.h"
#include "core/format.h"
#include "core/theme.h"
#include "screens/analytics/analytics_table.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/donut_chart.h"
#include "shell/components/charts/heatmap_chart.h"
#include "shell/components/charts/hourly_bar_chart.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"

namespace tamsindor {

using kit::Backdrop;
using kit::makeLabel;

namespace {

constexpr double kCardPadding = 20;
constexpr double kCardRadius = 16;

// A card: the header, then the content, 16 apart.
GlassCard* card(const QString& title, const QString& subtitle, QVBoxLayout*& column) {
  // `column` is handed back so that the caller can add its parts under the header; it is already
  // the layout of `content`, so what is added becomes a child of that widget.
  auto* content = new QWidget;
  column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(sectionHeader(title, subtitle, content));
  return new GlassCard(content, kCardPadding, kCardRadius);
}

// The symbol over the message, centred, 40 above and below.
QWidget* emptyStateCard(const QString& symbol, const QString& message) {
  // The box has no parent yet: the caller puts it in a card's layout, and redraw decides whether
  // it or the real content shows.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 40, 0, 40);
  column->setSpacing(8);
  column->addWidget(new SymbolView(symbol, withAlpha(Theme::blue(), 0.4), 28, 0, box), 0, Qt::AlignHCenter);
  QLabel* text = makeLabel(message, 13, QFont::Normal, Theme::textTertiary(), false, box);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  return box;
}

}  // namespace

namespace analytics {

// The row has no setters, so redraw makes new rows when the totals change. `total` is the sum over
// the categories: 900 of 3600 seconds is a quarter.
CategoryLegendRow::CategoryLegendRow(AppCategory category, double seconds, double total, QWidget* parent)
    : QWidget(parent), category_(category) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* dot = new Backdrop(color(category), -1, QColor(), this);
  dot->setFixedSize(8, 8);
  row->addWidget(dot, 0, Qt::AlignVCenter);
  row->addWidget(makeLabel(rawValue(category), 12, QFont::Normal, Theme::textSecondary(), false, this));
  row->addStretch(1);
  share_ = makeLabel(categoryShareText(seconds, total), 12, QFont::Medium, Theme::textPrimary(), false, this);
  row->addWidget(share_);
  duration_ = makeLabel(formatDuration(seconds), 11, QFont::Normal, Theme::textTertiary(), false, this);
  // With at least 44 for the right-aligned duration, the shares before it line up from row to row
  // until a text needs more.
  duration_->setMinimumWidth(44);
  duration_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(duration_);
}

QString CategoryLegendRow::shareText() const { return share_->text(); }
QString CategoryLegendRow::durationText() const { return duration_->text(); }

}  // namespace analytics

// The view holds the store by reference, so the store must outlive it.
AnalyticsView::AnalyticsView(DataStore& dataStore, QWidget* parent) : QWidget(parent), dataStore_(dataStore) {
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);
  stack->addWidget(header());
  stack->addWidget(focusHeatmapCard());
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  // The equal stretch shares the width between the two cards; aligned to the top, the shorter one
  // keeps its own height instead of growing to match the other.
  row->addWidget(categoryCard(), 1, Qt::AlignTop);
  row->addWidget(hourlyProductivityCard(), 1, Qt::AlignTop);
  stack->addLayout(row);
  stack->addWidget(allAppsCard());
  stack->addStretch(1);
  scroll_ = kit::fillWithScrollPage(this, page);

  // The change handler does not fire for the value the screen starts with.
  watched_ = analytics::RecordsKey::of(dataStore_.todaySummary());
  connect(&dataStore_, &DataStore::changed, this, &AnalyticsView::redraw);
  // As watched_ has just been set, this first pass fills everything but the table, which waits for
  // showEvent.
  redraw();
}

void AnalyticsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, as when a minimised window is restored; only
  // a show made by the program regroups the records.
  if (!event->spontaneous()) refreshGroupedStats();
}

void AnalyticsView::refreshGroupedStats() {
  cachedGroupedStats_ = analytics::groupedStats(dataStore_.todaySummary().appUsageRecords);
  // The expanded name goes along with the new rows, so a refresh does not collapse it. It is kept
  // even when today's records hold no such application.
  table_->setRows(cachedGroupedStats_, expandedApp_);
}

void AnalyticsView::toggleExpanded(const QString& appName) {
  // An empty optional equals no name, so the first press expands. With A expanded, pressing A
  // clears it and pressing B replaces it, which keeps at most one row open.
  if (expandedApp_ == appName) {
    expandedApp_.reset();
  } else {
    expandedApp_ = appName;
  }
  table_->setExpanded(expandedApp_);
}

QWidget* AnalyticsView::header() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(makeLabel(QStringLiteral("Analytics"), 26, QFont::Bold, Theme::textPrimary(), false, box));
  column->addWidget(makeLabel(QStringLiteral("Trends & patterns across your sessions"), 13, QFont::Normal,
                              Theme::textTertiary(), false, box));
  return box;
}

QWidget* AnalyticsView::focusHeatmapCard() {
  QVBoxLayout* column = nullptr;
  GlassCard* result = card(QStringLiteral("Focus Heatmap"), QStringLiteral("This week by hour"), column);
  heatmap_ = new HoverableHeatmap(18, 3, 30, 16);
  column->addWidget(heatmap_);

  auto* legend = new QHBoxLayout;
  legend->setSpacing(6);
  legend->addWidget(makeLabel(QStringLiteral("Less"), 10, QFont::Normal, Theme::textTertiary()));
  for (const double intensity : {0.1, 0.3, 0.5, 0.7, 0.9}) {
    auto* swatch = new Backdrop(charts::heatmapCellColor(intensity), 2);
    swatch->setFixedSize(14, 14);
    legend->addWidget(swatch);
  }
  legend->addWidget(makeLabel(QStringLiteral("More focused"), 10, QFont::Normal, Theme::textTertiary()));
  legend->addStretch(1);
  // The legend's widgets were made without a parent; adding their layout here makes them children
  // of the card's content widget, which then owns them.
  column->addLayout(legend);
  return result;
}

QWidget* AnalyticsView::categoryCard() {
  QVBoxLayout* column = nullptr;
  GlassCard* result = card(QStringLiteral("By Category"), QStringLiteral("Today's split"), column);
  // The donut and its legend share one box, so redraw can hide both with one call and show the
  // empty state instead.
  donutBox_ = new QWidget;
  auto* donutColumn = new QVBoxLayout(donutBox_);
  donutColumn->setContentsMargins(0, 0, 0, 0);
  donutColumn->setSpacing(16);
  donut_ = new HoverableDonut({}, donutBox_);
  donut_->setFixedHeight(180);
  donutColumn->addWidget(donut_);
  legendLayout_ = new QVBoxLayout;
  legendLayout_->setSpacing(8);
  donutColumn->addLayout(legendLayout_);
  column->addWidget(donutBox_);
  categoryEmpty_ = emptyStateCard(QStringLiteral("chart.pie"), QStringLiteral("No category data yet"));
  column->addWidget(categoryEmpty_);
  return result;
}

QWidget* AnalyticsView::hourlyProductivityCard() {
  QVBoxLayout* column = nullptr;
  GlassCard* result =
      card(QStringLiteral("Hourly Productivity"), QStringLiteral("Average across the week"), column);
  // The insight row lies inside this box, so it disappears with the chart whatever its own
  // visibility.
  hourlyBox_ = new QWidget;
  auto* chartColumn = new QVBoxLayout(hourlyBox_);
  chartColumn->setContentsMargins(0, 0, 0, 0);
  chartColumn->setSpacing(16);
  hourlyChart_ = new HoverableBarChart({}, hourlyBox_);
  chartColumn->addWidget(hourlyChart_);

  insightRow_ = new Backdrop(withAlpha(Theme::amber(), 0.08), 8);
  auto* insight = new QHBoxLayout(insightRow_);
  insight->setContentsMargins(10, 10, 10, 10);
  insight->setSpacing(6);
  insight->addWidget(new SymbolView(QStringLiteral("lightbulb.fill"), Theme::amber(), 12, 0, insightRow_), 0,
                     Qt::AlignVCenter);
  // Our own text with one bold phrase, written as inline Markdown.
  insightLabel_ = new QLabel(insightRow_);
  insightLabel_->setTextFormat(Qt::MarkdownText);
  insightLabel_->setFont(tamsindor::font(12));
  setTextColor(insightLabel_, Theme::textSecondary());
  insight->addWidget(insightLabel_, 1);
  chartColumn->addWidget(insightRow_);
  column->addWidget(hourlyBox_);

  hourlyEmpty_ = emptyStateCard(QStringLiteral("chart.bar.fill"), QStringLiteral("No hourly data yet"));
  column->addWidget(hourlyEmpty_);
  return result;
}

QWidget* AnalyticsView::allAppsCard() {
  QVBoxLayout* column = nullptr;
  GlassCard* result = card(QStringLiteral("All Apps"), QStringLiteral("Click any row to expand sessions"), column);
  table_ = new analytics::AllAppsTable;
  // The press is reported by name and toggleExpanded sends the outcome back to the table, so
  // expandedApp_ decides what is open.
  connect(table_, &analytics::AllAppsTable::rowActivated, this, &AnalyticsView::toggleExpanded);
  column->addWidget(table_);
  return result;
}

void AnalyticsView::redraw() {
  const DailySummary& today = dataStore_.todaySummary();

  // The heatmap names the days of the week its rows belong to.
  const std::vector<Date>& storedWeek = dataStore_.hourlyHeatmapWeek();
  // Without a stored week the current one stands in, so the heatmap's rows still have dates; the
  // same list also sets the days for the averages below.
  const std::vector<Date> week = storedWeek.empty() ? weekDates(clock::now(), dataStore_.stores().standard()) : storedWeek;
  heatmap_->setData(dataStore_.hourlyHeatmapData(), week);

  // Category totals: the donut and its legend.
  CategorySeconds totals = analytics::categoryTotals(today.appUsageRecords);
  double sum = 0.0;
  for (const auto& pair : totals) sum += pair.second;
  // Records of zero length give categories whose sum is 0; that counts as no data and shows the
  // empty state.
  const bool hasCategories = !totals.empty() && sum != 0.0;
  // The legend is rebuilt only when the totals differ from those it shows, so other changes in the
  // store leave its widgets alone.
  if (totals != categoryTotals_ || legendRows_.empty() != totals.empty()) {
    // Deleting a row is enough to take it out of the layout, since Qt layouts drop a widget that
    // is destroyed.
    for (analytics::CategoryLegendRow* row : legendRows_) delete row;
    legendRows_.clear();
    for (const auto& [category, seconds] : totals) {
      auto* row = new analytics::CategoryLegendRow(category, seconds, sum, donutBox_);
      legendLayout_->addWidget(row);
      legendRows_.push_back(row);
    }
    donut_->setCategories(totals);
    // Moved from last: the legend and the donut have read the totals by now, and hasCategories was
    // worked out earlier.
    categoryTotals_ = std::move(totals);
  }
  donutBox_->setVisible(hasCategories);
  categoryEmpty_->setVisible(!hasCategories);

  // Hourly averages over the days of the heatmap's week that have begun.
  hourlyAverages_ = analytics::hourlyAverages(dataStore_.hourlyHeatmapData(), analytics::elapsedDays(week, clock::now()));
  const bool hasHours =
      std::any_of(hourlyAverages_.begin(), hourlyAverages_.end(), [](const auto& pair) { return pair.second != 0.0; });
  hourlyChart_->setHourlyData(hourlyAverages_);
  const std::optional<QString> insight = analytics::peakWindowInsight(hourlyAverages_);
  // Without an insight the label keeps its former text, unseen because its row is hidden.
  if (insight) insightLabel_->setText(*insight);
  insightRow_->setVisible(insight.has_value());
  hourlyBox_->setVisible(hasHours);
  hourlyEmpty_->setVisible(!hasHours);

  // The table follows today's total and the categories of its records.
  analytics::RecordsKey key = analytics::RecordsKey::of(today);
  // The new key is stored before regrouping, so the next signal with the same total and categories
  // leaves the rows alone. A later show regroups in any case.
  if (!watched_ || !(key == *watched_)) {
    watched_ = std::move(key);
    refreshGroupedStats();
  }
}

}  // namespace tamsindor
