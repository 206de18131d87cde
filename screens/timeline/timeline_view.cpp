/*
 * Builds the page for one recorded day and keeps it current. The constructor creates the widget
 * tree once; later updates change texts, bar shares, visibility and the contents of the log.
 * Control runs in a loop: an arrow click asks state_ for another day, state_ emits signals, and
 * the handlers read state_ again and write into the widgets held as members. The builder methods
 * fill those member pointers, so they have to run before the signals are connected and before the
 * first redraw.
 */
#include "screens/timeline/timeline_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/format.h"
#include "core/theme.h"
#include "screens/timeline/timeline_activity_log.h"
#include "shell/components/widget_kit.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"

namespace tamsindor {

using kit::Backdrop;
using kit::LayoutButton;
using kit::makeLabel;

namespace {

// Both cards of the side column take this fixed width, so their edges line up and the log gets the
// rest of the row.
constexpr int kSideCardWidth = 210;

// The cast selects the integer overload of QString::number, so the figure is printed without
// decimals or an exponent. Each share is converted by itself; nothing here makes the three figures
// of the split add up to 100.
QString percentText(double share) { return QString::number(static_cast<qlonglong>(wholePercent(share))) + QLatin1Char('%'); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TimelineSplitBar

TimelineSplitBar::TimelineSplitBar(QColor color, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
  // The height is pinned and the width left to the layout, so the bar stretches sideways only.
  setFixedHeight(4);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The test for not-a-number has to come before the clamp: comparisons with such a value are false,
// so std::clamp would hand it back unchanged. Infinities need no test, as the clamp takes them to
// an end. A share of 1.3 becomes 1, and -0.2 becomes 0.
void TimelineSplitBar::setShare(double share) {
  share_ = std::isnan(share) ? 0.0 : std::clamp(share, 0.0, 1.0);
  update();
}

// The fill is drawn over the full track at the same height. With a width of 178 and a share of
// 0.25 it covers 44.5 points; QRectF keeps the half, which antialiasing can then show. A share of
// 0 draws the track alone.
void TimelineSplitBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  paintRoundedPanel(painter, box, 2, Theme::surfaceRaised(), QColor());
  if (share_ > 0.0) paintRoundedPanel(painter, QRectF(box.left(), box.top(), box.width() * share_, box.height()), 2, color_, QColor());
}

// ---------------------------------------------------------------------------------------------
// TimelineView

TimelineView::TimelineView(DataStore& dataStore, Defaults& store, Defaults& suite, QWidget* parent)
    : QWidget(parent), state_(dataStore, store, suite) {
  // Widgets made without a parent, here and in the builders, get one when they join a layout that
  // belongs to a widget. From then on that parent deletes them.
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(20);
  stack->addWidget(header());

  empty_ = emptyStateView();
  stack->addWidget(empty_);

  // The log and the side column share one container, so redrawRuns can swap both against the empty
  // state with a single call.
  content_ = new QWidget(page);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  log_ = new TimelineActivityLog(content_);
  // The stretch of 1 gives the log the spare width, while the top alignment keeps it at its own
  // height beside a taller column.
  row->addWidget(log_, 1, Qt::AlignTop);
  auto* side = new QVBoxLayout;
  side->setSpacing(14);
  summaryCard_ = summaryCardView();
  splitCard_ = splitCardView();
  side->addWidget(summaryCard_, 0, Qt::AlignHCenter);
  side->addWidget(splitCard_, 0, Qt::AlignHCenter);
  // Takes up the height left over when the log is taller, so the two cards stay at the top.
  side->addStretch(1);
  row->addLayout(side, 0);
  stack->addWidget(content_);
  stack->addStretch(1);

  scroll_ = kit::fillWithScrollPage(this, page);

  // Changes just the expanded state and the label. The runs of the new day are drawn by redrawRuns
  // when runsChanged arrives.
  connect(&state_, &TimelineState::selectedDateChanged, this, [this] {
    // A new day opens with every hour expanded.
    log_->expandAll();
    day_->setText(dayText());
  });
  connect(&state_, &TimelineState::runsChanged, this, &TimelineView::redrawRuns);
  connect(&state_, &TimelineState::summaryChanged, this, &TimelineView::redrawSummary);
  // state_ was constructed before the connections existed, so a signal it sent by then had no
  // receiver. These direct calls draw what it holds now.
  redrawRuns();
  redrawSummary();
}

// Reads state_ alone, because dayNavigator calls it while the constructor is still building
// widgets. state_ is ready by then, being set up in the initializer list.
QString TimelineView::dayText() const {
  return state_.showsToday() ? QStringLiteral("Today") : monthDayFormatter().string(state_.selectedDate());
}

// The subtitle starts empty; redrawSummary supplies its text and decides whether it shows.
QWidget* TimelineView::header() {
  auto* box = new QWidget;
  title_ = makeLabel(QStringLiteral("Timeline"), 26, QFont::Bold, Theme::textPrimary(), false, box);
  subtitle_ = makeLabel(QString(), 13, QFont::Normal, Theme::textTertiary(), false, box);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  row->addStretch(1);
  row->addWidget(dayNavigator(), 0, Qt::AlignVCenter);
  return box;
}

// The arrows do not touch the label. A click goes through showPreviousDay or showNextDay to
// state_, and the label follows from the signals that come back.
QWidget* TimelineView::dayNavigator() {
  auto* navigator = new Backdrop(Theme::surfaceAlt(), 8, Theme::border());
  const auto arrow = [navigator](const QString& symbol, const QString& name) {
    auto* button = new LayoutButton(QColor(), 8, QColor(), navigator);
    button->setFocusPolicy(Qt::StrongFocus);
    // The button holds a symbol and no text, so the name has to be given separately for screen
    // readers and for the tooltip.
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFixedSize(32, 32);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new SymbolView(symbol, Theme::textSecondary(), 12), 0, Qt::AlignCenter);
    return button;
  };
  previous_ = arrow(QStringLiteral("chevron.left"), QStringLiteral("Previous day"));
  next_ = arrow(QStringLiteral("chevron.right"), QStringLiteral("Next day"));
  connect(previous_, &QAbstractButton::clicked, this, &TimelineView::showPreviousDay);
  connect(next_, &QAbstractButton::clicked, this, &TimelineView::showNextDay);

  day_ = makeLabel(dayText(), 13, QFont::DemiBold, Theme::textPrimary(), false, navigator);
  day_->setAlignment(Qt::AlignCenter);
  // A fixed width keeps both arrows in place when the text changes between "Today" and a date, so
  // repeated clicks land on the same button.
  day_->setFixedWidth(72);

  auto* row = new QHBoxLayout(navigator);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(previous_);
  row->addWidget(day_);
  row->addWidget(next_);
  navigator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return navigator;
}

// The content is constant, so no pointers to its labels are kept; redrawRuns shows or hides the
// box as a whole.
QWidget* TimelineView::emptyStateView() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 60, 0, 60);
  column->setSpacing(12);
  column->addWidget(new SymbolView(QStringLiteral("clock.badge.questionmark"), withOpacity(Theme::textTertiary(), 0.35), 40, 0, box),
                    0, Qt::AlignHCenter);
  column->addWidget(makeLabel(QStringLiteral("No activity recorded"), 15, QFont::Medium, Theme::textTertiary(), false, box), 0,
                    Qt::AlignHCenter);
  column->addWidget(makeLabel(QStringLiteral("Activity will appear here as you use your computer."), 12, QFont::Normal,
                              withOpacity(Theme::textTertiary(), 0.6), false, box),
                    0, Qt::AlignHCenter);
  return box;
}

// The order of `lines` is a contract with redrawSummary, which writes the values by index: 0
// total, 1 productive, 2 streak, 3 switches. Moving a line here means moving its index there.
GlassCard* TimelineView::summaryCardView() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(sectionHeader(QStringLiteral("Day Summary")));
  struct Line {
    const char* symbol;
    QColor color;
    const char* title;
  };
  const std::array<Line, 4> lines = {{{"clock.fill", Theme::blue(), "Total Time"},
                                      {"brain.fill", Theme::green(), "Productive"},
                                      {"flame.fill", Theme::orange(), "Best Streak"},
                                      {"arrow.left.arrow.right", Theme::amber(), "Switches"}}};
  for (size_t i = 0; i < lines.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->addWidget(new SymbolView(QLatin1String(lines[i].symbol), lines[i].color, 11, 16, content), 0, Qt::AlignVCenter);
    row->addWidget(makeLabel(QLatin1String(lines[i].title), 12, QFont::Normal, Theme::textSecondary(), false, content), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    // Left empty on purpose of order: the constructor calls redrawSummary after the cards exist,
    // and that fills the slot.
    summaryValues_[i] = makeLabel(QString(), 13, QFont::DemiBold, Theme::textPrimary(), false, content);
    row->addWidget(summaryValues_[i], 0, Qt::AlignVCenter);
    column->addLayout(row);
  }
  auto* card = new GlassCard(content, 16, 16);
  card->setFixedWidth(kSideCardWidth);
  return card;
}

// Row i owns splitPercents_[i] and splitBars_[i], and redrawSummary fills them from a `shares`
// array in the same order. The percentage and its bar take one colour from the table, so they stay
// matched.
GlassCard* TimelineView::splitCardView() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(sectionHeader(QStringLiteral("Category Split")));
  const std::array<std::pair<const char*, QColor>, 3> rows = {
      {{"Productive", Theme::green()}, {"Distracting", Theme::red()}, {"Neutral", Theme::blue()}}};
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* line = new QHBoxLayout;
    line->addWidget(makeLabel(QLatin1String(rows[i].first), 11, QFont::Normal, Theme::textTertiary(), false, content), 0,
                    Qt::AlignVCenter);
    line->addStretch(1);
    splitPercents_[i] = makeLabel(QString(), 11, QFont::DemiBold, rows[i].second, false, content);
    line->addWidget(splitPercents_[i], 0, Qt::AlignVCenter);
    splitBars_[i] = new TimelineSplitBar(rows[i].second, content);
    auto* item = new QVBoxLayout;
    item->setSpacing(4);
    item->addLayout(line);
    item->addWidget(splitBars_[i]);
    column->addLayout(item);
  }
  auto* card = new GlassCard(content, 16, 16);
  card->setFixedWidth(kSideCardWidth);
  return card;
}

// Whether the day counts as empty is decided by entries() alone, not by the sessions or the hour
// groups.
void TimelineView::redrawRuns() {
  const bool hasRuns = !state_.entries().empty();
  // The empty state and the log swap places; the page keeps its scroll position otherwise.
  empty_->setVisible(!hasRuns);
  content_->setVisible(hasRuns);
  // The log is handed the day even while it is hidden, so it also learns of a day without runs.
  log_->setDay(state_.hourGroups(), state_.sessions().size(), state_.entries().size());
  day_->setText(dayText());
}

// Writes into the slots made by summaryCardView and splitCardView, relying on their index order.
// It can run repeatedly, since it replaces texts and shares and creates no widgets.
void TimelineView::redrawSummary() {
  const DailySummary& summary = state_.summary();
  const size_t runs = state_.entries().size();
  subtitle_->setVisible(runs > 0);
  // The first arg call fills %1 with a plain number, which cannot contain a marker, so the second
  // finds %2 untouched.
  subtitle_->setText(QStringLiteral("%1 activities \u00B7 %2 total").arg(runs).arg(formatDuration(summary.totalScreenTime)));

  summaryValues_[0]->setText(formatDuration(summary.totalScreenTime));
  summaryValues_[1]->setText(formatDuration(summary.productiveTime));
  summaryValues_[2]->setText(formatDuration(summary.longestFocusStreak));
  summaryValues_[3]->setText(QString::number(static_cast<qlonglong>(summary.contextSwitches)));

  // The percentage text and the bar are fed from the same share. setShare limits its copy to
  // 0...1, while percentText receives the value as it is.
  const CategorySplit split = timeline::categorySplit(summary);
  const std::array<double, 3> shares = {split.productive, split.distracting, split.neutral};
  for (size_t i = 0; i < shares.size(); ++i) {
    splitPercents_[i]->setText(percentText(shares[i]));
    splitBars_[i]->setShare(shares[i]);
  }
}

}  // namespace tamsindor
