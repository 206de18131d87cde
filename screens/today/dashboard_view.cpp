/*
 * Shows today's figures from the DataStore as one scrolling page. The constructor builds the
 * sections once, then redraw copies the store's values into them, at the start and again on each
 * changed signal; refresh merely asks the store to load. Two parts carry state from one redraw to
 * the next: application rows are reused by name so their bars can move from the old length, and
 * tip cards stay until their visible content differs. The score ring is held at 0 until the page
 * is first shown, unless the caller asks otherwise.
 */
#include "screens/today/dashboard_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/theme.h"
#include "screens/today/coaching_tip_card.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/score_line_chart.h"
#include "shell/components/primitives.h"
#include "shell/components/score_ring.h"
#include "shell/components/section_header.h"
#include "shell/components/stat_badge.h"
#include "draw/style.h"
#include "shell/components/trend_arrow.h"

namespace tamsindor {

using kit::Backdrop;
using kit::ElidedLabel;
using kit::LayoutButton;
using kit::makeLabel;
using kit::SpringBar;

namespace {

// A share of the day that a bar can use: anything that is not a finite number counts as 0.
double share(double part, double total) {
  // Written as !(total > 0) instead of total <= 0 so that a total that is not a number is caught
  // too. This also rules out division by zero.
  if (!(total > 0) || !std::isfinite(total)) return 0.0;
  const double value = part / total;
  // Catches a part that is itself not finite. The result has no upper limit: 30 of 120 gives 0.25,
  // but 90 of 60 gives 1.5, and segmentWidths has to cope with that.
  return std::isfinite(value) ? value : 0.0;
}

// "~12m": the minutes lost, whole part only.
QString focusLostText(double minutes) {
  return QLatin1Char('~') + QString::number(static_cast<qlonglong>(wholePart(minutes))) + QLatin1Char('m');
}

// The form of std::equal with both end iterators returns false for lists of different length and
// does not read past the shorter one. Order counts: the same tips in another sequence are a
// difference.
bool sameTipsShown(const std::vector<CoachingTip>& a, const std::vector<CoachingTip>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CoachingTip& x, const CoachingTip& y) {
    return x.title == y.title && x.body == y.body && x.icon == y.icon;
  });
}

// The tips row scrolls sideways only: an up-and-down wheel over it scrolls the page.
class VerticalWheelForwarder : public QObject {
 public:
  // page_ is borrowed, not owned. The filter itself belongs to `parent`, which deletes it.
  VerticalWheelForwarder(QScrollArea* page, QObject* parent) : QObject(parent), page_(page) {}

 protected:
  // Returning true ends the event here, so the tips row does not react to it as well. A wheel
  // event with a sideways part, and other kinds of event, continue as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (wheel->angleDelta().x() == 0 && wheel->pixelDelta().x() == 0 && page_ != nullptr) {
        QScrollBar* bar = page_->verticalScrollBar();
        // Turning the wheel down gives a negative y, so subtracting it raises the bar's value. A
        // usual notch of -120 with a single step of 20 adds 2400 / 40 = 60, that is three steps.
        // Multiplying before the integer division keeps small movements: -10 still gives 5, where
        // -10 / 40 would be 0. setValue holds the result within the bar's range.
        bar->setValue(bar->value() - wheel->angleDelta().y() * bar->singleStep() / 40);
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QScrollArea* page_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// ScreenTimeSplitBar

ScreenTimeSplitBar::ScreenTimeSplitBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(8);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Runs the normal path once with no time, so the accessible name is set before the first data
  // arrives.
  setTimes(0, 0, 0);
}

// The neutral time is not a parameter; segmentWidths derives it as what the other two leave. A
// total of 0, a negative one or one that is not a number clears hasTime_ and makes both shares 0.
void ScreenTimeSplitBar::setTimes(double total, double productive, double distracting) {
  hasTime_ = total > 0;
  productive_ = share(productive, total);
  distracting_ = share(distracting, total);
  if (hasTime_) {
    setAccessibleName(QStringLiteral("Screen time split"));
    // accessibilityValue reads productive_ and distracting_, so this has to come after both are
    // assigned.
    setAccessibleDescription(accessibilityValue());
  } else {
    setAccessibleName(QStringLiteral("No screen time recorded yet"));
    setAccessibleDescription(QString());
  }
  update();
}

// With shares of 0.5 and 0.3 and a width of 200 the segments are 100, 60 and 40. Should the first
// two exceed the whole, say 0.7 and 0.4, the remainder of -0.1 is held at 0, so no segment gets a
// negative width.
std::array<double, 3> ScreenTimeSplitBar::segmentWidths(double width) const {
  const auto part = [width](double fraction) { return std::max(0.0, fraction * width); };
  return {part(productive_), part(distracting_), part(1.0 - productive_ - distracting_)};
}

// Describes the shares left by the last setTimes. Each is rounded separately, and the neutral rest
// is not spoken.
QString ScreenTimeSplitBar::accessibilityValue() const {
  return QStringLiteral("%1 percent productive, %2 percent distracting")
      .arg(roundHalfAway(productive_ * 100.0))
      .arg(roundHalfAway(distracting_ * 100.0));
}

void ScreenTimeSplitBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  QPainterPath capsule;
  // A radius of half the height makes the ends full half circles: 4 for the height of 8.
  capsule.addRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
  if (!hasTime_) {
    painter.fillPath(capsule, Theme::surfaceRaised());
    return;
  }
  // The segments are plain rectangles; this clip gives the row its round ends. It also cuts off
  // what would run past the right edge when the shares add up to more than 1.
  painter.setClipPath(capsule);
  const std::array<double, 3> widths = segmentWidths(box.width());
  const std::array<QColor, 3> colors = {Theme::green(), Theme::red(), withAlpha(Theme::blue(), 0.5)};
  // Each segment starts where the one before it ended, so a segment of width 0 leaves no gap.
  double x = box.left();
  for (size_t i = 0; i < widths.size(); ++i) {
    painter.fillRect(QRectF(x, box.top(), widths[i], box.height()), colors[i]);
    x += widths[i];
  }
}

// ---------------------------------------------------------------------------------------------
// Top applications

TopAppRow::TopAppRow(const QString& name, double seconds, double fraction, const QColor& color, QWidget* parent)
    : QWidget(parent), name_(name), seconds_(seconds) {
  // The row keeps its name for life, as TopAppsCard finds rows by it. The seconds and the bar are
  // replaced through setFigures.
  nameLabel_ = new ElidedLabel(name, tamsindor::font(13, QFont::Medium), Theme::textPrimary(), this);
  duration_ = makeLabel(formatDuration(seconds), 12, QFont::Medium, Theme::textSecondary(), false, this);
  bar_ = new SpringBar(Theme::surfaceRaised(), color, 4, 3, 0.8, 0.825, this);
  // A new row has no earlier length to move from, so the bar is set without its spring.
  bar_->setFraction(fraction, false);

  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->addWidget(nameLabel_, 1);
  line->addWidget(duration_, 0);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column->addLayout(line);
  column->addWidget(bar_);
}

void TopAppRow::setFigures(double seconds, double fraction) {
  // The bar's spring follows the entry's seconds: a change of the first entry alone moves the
  // other bars without it.
  const bool secondsChanged = !(seconds == seconds_);
  // The comparison above needs the old value, so it must stay ahead of this assignment. Otherwise
  // the times would always look equal and the spring would not run.
  seconds_ = seconds;
  duration_->setText(formatDuration(seconds));
  bar_->setFraction(fraction, secondsChanged);
}

TopAppsCard::TopAppsCard(const QString& title, const QColor& color, QWidget* parent)
    : GlassCard(nullptr, 20, 16, parent), color_(color) {
  auto* content = new QWidget;
  header_ = sectionHeader(title);
  header_->setParent(content);

  // The "Today" tag on a raised capsule.
  auto* tagBox = new Backdrop(Theme::surfaceRaised(), -1, QColor(), content);
  tag_ = makeLabel(QStringLiteral("Today"), 10, QFont::DemiBold, Theme::textTertiary(), false, tagBox);
  auto* tagLayout = new QHBoxLayout(tagBox);
  tagLayout->setContentsMargins(6, 2, 6, 2);
  tagLayout->addWidget(tag_);
  tagBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* headerLine = new QHBoxLayout;
  headerLine->setContentsMargins(0, 0, 0, 0);
  headerLine->setSpacing(6);
  headerLine->addWidget(header_, 1, Qt::AlignTop);
  headerLine->addWidget(tagBox, 0, Qt::AlignTop);

  empty_ = makeLabel(QStringLiteral("No data yet"), 13, QFont::Normal, Theme::textTertiary(), false, content);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setContentsMargins(0, 20, 0, 20);

  // The rows live in a widget of their own, so setEntries can exchange the whole list and the "No
  // data yet" label by visibility.
  list_ = new QWidget(content);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(10);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addLayout(headerLine);
  column->addWidget(empty_);
  column->addWidget(list_);
  setContent(content);

  // Starts the card in its empty state. This must stay last, because setEntries uses empty_, list_
  // and listLayout_.
  setEntries({});
}

// Expects the entries with the largest first; it does not sort, and entries beyond kMaximumRows
// are ignored. Times of 3600, 1800 and 900 seconds give fractions of 1, 0.5 and 0.25.
void TopAppsCard::setEntries(const std::vector<AppSeconds>& entries) {
  const size_t count = std::min<size_t>(entries.size(), kMaximumRows);
  // Bars are relative to the first (largest) entry, never to less than one second.
  const double first = entries.empty() ? 1.0 : entries.front().second;
  // The floor of one second prevents a division by zero and keeps a tiny time from filling the
  // bar: a first entry of 0.5 seconds gives 0.5, not 1.
  const double divisor = first >= 1.0 ? first : 1.0;

  // Rows are kept by application name, so that a bar whose time changed springs from where it
  // was; rows of applications no longer listed go.
  std::vector<TopAppRow*> previous = std::move(rows_);
  // A vector that was moved from is valid but its contents are unspecified, so it is emptied
  // explicitly before being refilled.
  rows_.clear();
  for (size_t i = 0; i < count; ++i) {
    const auto& [name, seconds] = entries[i];
    const double fraction = seconds / divisor;
    auto found = std::find_if(previous.begin(), previous.end(), [&name](TopAppRow* row) { return row->name() == name; });
    TopAppRow* row = nullptr;
    if (found != previous.end()) {
      row = *found;
      // Taking the row out has two effects: what remains in `previous` after the loop is exactly
      // what must be deleted, and a second entry with the same name cannot claim the same row but
      // gets a new one.
      previous.erase(found);
      row->setFigures(seconds, fraction);
    } else {
      row = new TopAppRow(name, seconds, fraction, color_, list_);
    }
    rows_.push_back(row);
  }
  // Deleting a widget also takes it out of its parent and its layout, so list_ keeps no trace of
  // these rows.
  for (TopAppRow* row : previous) delete row;
  // Reused rows still sit at their old places in the layout. Removing and reinserting each one
  // makes the layout index equal to the index in rows_, which follows the order of the entries.
  for (size_t i = 0; i < rows_.size(); ++i) {
    listLayout_->removeWidget(rows_[i]);
    listLayout_->insertWidget(static_cast<int>(i), rows_[i]);
    // A widget created under a parent that is already on screen starts out hidden, so new rows
    // have to be shown explicitly.
    rows_[i]->show();
  }
  empty_->setVisible(rows_.empty());
  list_->setVisible(!rows_.empty());
}

// ---------------------------------------------------------------------------------------------
// DashboardView

DashboardView::DashboardView(DataStore& dataStore, QWidget* parent) : DashboardView(dataStore, false, parent) {}

// With animateScore false, which the shorter constructor passes, the ring waits at 0 for the first
// showEvent. With true it has the real score from the start. The flag is set in the initializer
// list because scoreCard reads it while the page is being built.
DashboardView::DashboardView(DataStore& dataStore, bool animateScore, QWidget* parent)
    : QWidget(parent), dataStore_(dataStore), animateScore_(animateScore) {
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);

  stack->addWidget(header());

  auto* row1 = new QHBoxLayout;
  row1->setSpacing(16);
  QWidget* score = scoreCard();
  row1->addWidget(score, 1, Qt::AlignTop);
  auto* rightColumn = new QVBoxLayout;
  rightColumn->setSpacing(16);
  rightColumn->addWidget(screenTimeCard());
  rightColumn->addWidget(switchCard());
  rightColumn->addStretch(1);
  row1->addLayout(rightColumn, 1);
  stack->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  row2->setSpacing(16);
  topProductive_ = new TopAppsCard(QStringLiteral("Top Productive"), Theme::green());
  topDistractions_ = new TopAppsCard(QStringLiteral("Top Distractions"), Theme::red());
  row2->addWidget(topProductive_, 1, Qt::AlignTop);
  row2->addWidget(topDistractions_, 1, Qt::AlignTop);
  stack->addLayout(row2);

  stack->addWidget(coachingSection());

  weekChart_ = new HoverableScoreLineChart(dataStore_.scoreHistory(), QStringLiteral("This Week"));
  stack->addWidget(weekChart_);

  stack->addWidget(researchNote());
  stack->addStretch(1);

  scroll_ = kit::fillWithScrollPage(this, page);

  // A scroll area receives its wheel events through the viewport, so the filter is installed there
  // and not on the area. Both scroll_ and tipScroll_ must exist by now.
  tipScroll_->viewport()->installEventFilter(new VerticalWheelForwarder(scroll_, this));

  connect(&dataStore_, &DataStore::changed, this, &DashboardView::redraw);
  // The signal reports later changes only; this call draws what the store already holds. It needs
  // the widgets of all the sections above.
  redraw();
}

// The limits belong to the later greeting: hours 0 to 11 are morning, 12 to 16 afternoon, and 17
// onwards evening.
QString DashboardView::greeting(int hour) {
  if (hour < 12) return QStringLiteral("Good Morning \u2600\uFE0F");
  if (hour < 17) return QStringLiteral("Good Afternoon \U0001F324");
  return QStringLiteral("Good Evening \U0001F319");
}

QString DashboardView::greeting() { return greeting(calendar::hourOf(clock::now())); }

void DashboardView::refresh() {
  // Nothing waits for the load: the page redraws when it publishes.
  dataStore_.loadData();
}

// Qt sends this event again when the page returns to the screen. Setting the flag limits the sweep
// to the first time, and from then on redraw passes the real score as well.
void DashboardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!animateScore_) {
    // On screen for the first time: the ring sweeps from 0 to the score.
    animateScore_ = true;
    const DailySummary& today = dataStore_.todaySummary();
    ring_->setValues(today.focusScore, today.totalScreenTime > 0);
  }
}

// The greeting and the date are taken from the clock here and again in redraw. No timer runs, so
// they move on when the store reports a change.
QWidget* DashboardView::header() {
  auto* box = new QWidget;
  greeting_ = makeLabel(greeting(), 26, QFont::Bold, Theme::textPrimary(), false, box);
  date_ = makeLabel(kit::fullDateText(clock::now()), 13, QFont::Normal, Theme::textTertiary(), false, box);

  refreshButton_ = new LayoutButton(Theme::surfaceAlt(), 8, Theme::border(), box);
  refreshButton_->setAccessibleName(QStringLiteral("Refresh"));
  auto* label = new QHBoxLayout(refreshButton_);
  label->setContentsMargins(12, 7, 12, 7);
  label->setSpacing(6);
  label->addWidget(new SymbolView(QStringLiteral("arrow.clockwise"), Theme::textSecondary(), 12), 0, Qt::AlignVCenter);
  label->addWidget(makeLabel(QStringLiteral("Refresh"), 13, QFont::Medium, Theme::textSecondary()), 0, Qt::AlignVCenter);
  connect(refreshButton_, &QAbstractButton::clicked, this, &DashboardView::refresh);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(greeting_);
  texts->addWidget(date_);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  row->addStretch(1);
  row->addWidget(refreshButton_, 0, Qt::AlignVCenter);
  return box;
}

// The ring starts with the same rule redraw applies: a score of 0 while animateScore_ is false.
// The second condition tells it whether the day has screen time at all.
QWidget* DashboardView::scoreCard() {
  auto* content = new QWidget;
  const DailySummary& today = dataStore_.todaySummary();
  ring_ = new ScoreRing(animateScore_ ? today.focusScore : 0, 130, 10, true, today.totalScreenTime > 0, content);

  auto* figures = new QVBoxLayout;
  figures->setSpacing(14);
  // Builds one row and returns just the value label, the part that redraw rewrites. The zero
  // duration stands there until then.
  const auto figure = [content, figures](const QString& symbol, const QColor& color, const QString& caption) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SymbolView(symbol, color, 13, 18, content), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(makeLabel(caption, 11, QFont::Normal, Theme::textSecondary(), false, content));
    QLabel* value = makeLabel(formatDuration(0), 14, QFont::DemiBold, Theme::textPrimary(), false, content);
    texts->addWidget(value);
    row->addLayout(texts);
    row->addStretch(1);
    figures->addLayout(row);
    return value;
  };
  deepWork_ = figure(QStringLiteral("brain.fill"), Theme::green(), QStringLiteral("Deep Work"));
  distractions_ = figure(QStringLiteral("xmark.circle.fill"), Theme::red(), QStringLiteral("Distractions"));
  bestStreak_ = figure(QStringLiteral("flame.fill"), Theme::teal(), QStringLiteral("Best Streak"));

  auto* body = new QHBoxLayout;
  body->setSpacing(24);
  body->addWidget(ring_, 0, Qt::AlignVCenter);
  body->addLayout(figures, 1);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(sectionHeader(QStringLiteral("Focus Score")));
  column->addLayout(body);

  auto* card = new GlassCard(content, 20, 16);
  card->setMaximumWidth(340);
  return card;
}

// The bar and the legend are separate widgets with no link between them; redraw gives both their
// figures from the same summary.
QWidget* DashboardView::screenTimeCard() {
  auto* content = new QWidget;
  splitBar_ = new ScreenTimeSplitBar(content);

  auto* legend = new QHBoxLayout;
  legend->setSpacing(16);
  const auto item = [content, legend](const QString& caption, const QColor& color) {
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    auto* dot = new Backdrop(color, -1, QColor(), content);
    dot->setFixedSize(7, 7);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(makeLabel(caption, 10, QFont::Normal, Theme::textTertiary(), false, content));
    QLabel* value = makeLabel(formatDuration(0), 12, QFont::DemiBold, Theme::textPrimary(), false, content);
    texts->addWidget(value);
    row->addLayout(texts);
    legend->addLayout(row);
    return value;
  };
  legendProductive_ = item(QStringLiteral("Productive"), Theme::green());
  legendDistracting_ = item(QStringLiteral("Distracting"), Theme::red());
  legendNeutral_ = item(QStringLiteral("Neutral"), withAlpha(Theme::blue(), 0.7));
  legend->addStretch(1);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(sectionHeader(QStringLiteral("Screen Time")));
  column->addWidget(splitBar_);
  column->addLayout(legend);
  return new GlassCard(content, 16, 16);
}

QWidget* DashboardView::switchCard() {
  auto* content = new QWidget;
  switchBadge_ = new StatBadge(QStringLiteral("0"), QStringLiteral("Context Switches"), Theme::amber(), content);
  focusLostBadge_ = new StatBadge(focusLostText(0), QStringLiteral("Focus Time Lost"), Theme::orange(), content);
  trend_ = new TrendArrow(0, false, content);
  // Hidden explicitly, so that showing the page does not bring it up with its starting value of 0.
  // redraw shows it once there is an average to compare with.
  trend_->hide();

  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(20);
  row->addWidget(switchBadge_, 0, Qt::AlignVCenter);
  row->addWidget(new Rule(Qt::Vertical, 40, content), 0, Qt::AlignVCenter);
  row->addWidget(focusLostBadge_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(trend_, 0, Qt::AlignVCenter);
  return new GlassCard(content, 16, 16);
}

QWidget* DashboardView::coachingSection() {
  auto* box = new QWidget;
  tipRow_ = new QWidget;
  tipLayout_ = new QHBoxLayout(tipRow_);
  tipLayout_->setContentsMargins(0, 0, 0, 0);
  tipLayout_->setSpacing(12);
  // This stretch stays the last item of the row. redrawTips inserts the cards ahead of it, which
  // keeps them packed to the left when they do not fill the width.
  tipLayout_->addStretch(1);

  tipScroll_ = new QScrollArea(box);
  tipScroll_->setFrameShape(QFrame::NoFrame);
  tipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the row widen to the viewport when there are few cards. It does not shrink below its
  // minimum size, so more cards overflow and can be scrolled.
  tipScroll_->setWidgetResizable(true);
  tipScroll_->setWidget(tipRow_);
  tipScroll_->viewport()->setAutoFillBackground(false);
  // QScrollArea::setWidget turns this property on for the widget it is given, so it has to be
  // switched off afterwards, not before.
  tipRow_->setAutoFillBackground(false);
  // Without cards the row takes no height; redrawTips sets the real one after measuring them.
  tipScroll_->setFixedHeight(0);

  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(sectionHeader(QStringLiteral("Coaching Insights"), QStringLiteral("Based on your own patterns")));
  column->addWidget(tipScroll_);
  return box;
}

// The note does not depend on the data, so redraw leaves it alone.
QWidget* DashboardView::researchNote() {
  auto* note = new Backdrop(withAlpha(Theme::blue(), 0.06), 10);
  // Our own fixed text with one bold phrase, written as inline Markdown.
  researchNote_ = new QLabel(note);
  researchNote_->setTextFormat(Qt::MarkdownText);
  researchNote_->setText(QStringLiteral(
      "Research shows protecting **23-minute** focus sessions dramatically improves cognitive output. Context "
      "switches cost up to 23 minutes of recovery time each."));
  researchNote_->setWordWrap(true);
  researchNote_->setFont(tamsindor::font(12));
  setTextColor(researchNote_, Theme::textSecondary());

  auto* symbolBox = new QVBoxLayout;
  symbolBox->setContentsMargins(0, 1, 0, 0);
  symbolBox->addWidget(new SymbolView(QStringLiteral("info.circle.fill"), Theme::blue(), 14, 0, note));
  symbolBox->addStretch(1);

  auto* row = new QHBoxLayout(note);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  row->addLayout(symbolBox);
  row->addWidget(researchNote_, 1, Qt::AlignTop);
  return note;
}

// Rewrites the page as a whole, whatever part of the store changed. Avoiding needless movement is
// left to the parts: setFigures compares seconds, and redrawTips compares the tips.
void DashboardView::redraw() {
  const DailySummary& today = dataStore_.todaySummary();
  const bool hasData = today.totalScreenTime > 0;

  greeting_->setText(greeting());
  date_->setText(kit::fullDateText(clock::now()));

  // While the page has not been shown, the ring gets 0 even if data has arrived, so the sweep is
  // still to come when showEvent runs.
  ring_->setValues(animateScore_ ? today.focusScore : 0, hasData);
  deepWork_->setText(formatDuration(today.productiveTime));
  distractions_->setText(formatDuration(today.distractingTime));
  bestStreak_->setText(formatDuration(today.longestFocusStreak));

  // The bar draws as neutral whatever the productive and distracting times leave of the total,
  // while the legend below prints the summary's own neutral time.
  splitBar_->setTimes(today.totalScreenTime, today.productiveTime, today.distractingTime);
  legendProductive_->setText(formatDuration(today.productiveTime));
  legendDistracting_->setText(formatDuration(today.distractingTime));
  legendNeutral_->setText(formatDuration(today.neutralTime));

  switchBadge_->setValue(QString::number(static_cast<qlonglong>(today.contextSwitches)));
  // The limit is inclusive: 40 switches are still amber, 41 turn red.
  switchBadge_->setColor(today.contextSwitches <= 40 ? Theme::amber() : Theme::red());
  focusLostBadge_->setValue(focusLostText(dataStore_.totalSwitchCostMinutes()));
  // The condition asks whether a value is present, not whether it differs from 0, so a change of
  // exactly 0 still shows the arrow.
  if (const std::optional<double> change = dataStore_.switchesVsAverage()) {
    trend_->setValue(*change);
    trend_->show();
  } else {
    trend_->hide();
  }

  topProductive_->setEntries(dataStore_.topProductiveApps());
  topDistractions_->setEntries(dataStore_.topDistractingApps());

  redrawTips();
  weekChart_->setHistory(dataStore_.scoreHistory());
}

void DashboardView::redrawTips() {
  const std::vector<CoachingTip>& tips = dataStore_.weeklySummary().coachingTips;
  // Every load brings new tip ids; cards are rebuilt only when what they show changed.
  if (!tipCards_.empty() && sameTipsShown(tips, shownTips_)) return;
  // The check above skips an empty card list, so the case of no cards and no tips ends here. If
  // cards exist and the new list is empty, the code goes on: the cards are deleted, the loop does
  // nothing and the row closes to height 0.
  if (tipCards_.empty() && tips.empty()) return;
  // Deleting the cards also removes them from tipLayout_. The trailing stretch is then its sole
  // item, and inserting can begin at index 0 again.
  for (CoachingTipCard* card : tipCards_) delete card;
  tipCards_.clear();
  // A copy is needed, as `tips` refers to the store's own list, which can have changed by the next
  // comparison.
  shownTips_ = tips;

  constexpr int kCardWidth = 280;
  int rowHeight = 0;
  for (const CoachingTip& tip : tips) {
    auto* card = new CoachingTipCard(tip, tipRow_);
    // Asks how tall the card must be for its wrapped text at this fixed width. A result that is
    // not positive, such as the -1 Qt uses for no such dependency, falls back to the size hint.
    const int height = card->heightForWidth(kCardWidth);
    card->setFixedSize(kCardWidth, height > 0 ? height : card->sizeHint().height());
    rowHeight = std::max(rowHeight, card->height());
    // The number of cards placed so far is the next free index, so they keep the order of the tips
    // and stay ahead of the stretch. Shorter cards are centred against the tallest.
    tipLayout_->insertWidget(static_cast<int>(tipCards_.size()), card, 0, Qt::AlignVCenter);
    tipCards_.push_back(card);
  }
  // The row becomes as high as its tallest card: heights of 96 and 120 give 120. With the vertical
  // scroll bar off, a smaller value would cut that card.
  tipScroll_->setFixedHeight(rowHeight);
}

}  // namespace tamsindor
