/*
 * Builds the focus score screen as a scrolling page of cards and fills them from the data store.
 * The widgets are made once, in the constructor; redraw() then writes the weekly summary, score
 * history and streaks into them, at the end of construction, after each DataStore::changed and
 * after a day is picked. A click in the trend chart stores that day's date in selectedDate_, and
 * the day card, the breakdown and the chart's highlight all follow the one entry looked up from
 * it. The table in scoreComponents() supplies both the breakdown rows and the explanatory popover.
 * Whether that popover is wanted is held in showScoreInfo_, which its closed signal clears.
 */
#include "screens/focus_score/focus_score_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QResizeEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/score_bar_chart.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/score_ring.h"
#include "shell/components/section_header.h"
#include "draw/style.h"
#include "platform/main_thread.h"
#include "shell/components/tooltip_style.h"
#include "shell/components/motion.h"

namespace tamsindor {

using kit::Backdrop;
using kit::LayoutButton;
using kit::makeLabel;
using kit::SpringBar;

namespace {

// A symbol over a message, centred in the full width, 40 above and below.
QWidget* emptyState(const QString& symbol, const QString& message) {
  // The box starts without a parent, so the caller has to give it one; both callers here use
  // setParent() before putting it in their column.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 40, 0, 40);
  column->setSpacing(8);
  column->addWidget(new SymbolView(symbol, withAlpha(Theme::blue(), 0.4), 28), 0, Qt::AlignHCenter);
  QLabel* text = makeLabel(message, 13, QFont::Normal, Theme::textTertiary());
  text->setAlignment(Qt::AlignHCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  return box;
}

}  // namespace

// The order of the entries is the order of the breakdown rows and of the popover's lines. The
// maxima add up to 30 + 25 + 25 + 20 = 100, the figure the total row prints after the slash, so
// changing one means adjusting another. The last field points to the FocusScoreBreakdown member
// that redraw() reads for the row.
const std::array<ScoreComponent, 4>& scoreComponents() {
  // Built on the first call and kept for the rest of the run, so the theme colours are read once,
  // at that moment.
  static const std::array<ScoreComponent, 4> components = {
      ScoreComponent{QStringLiteral("Deep Work"), QStringLiteral("brain.fill"), Theme::green(), 30,
                     QStringLiteral("Hours of productive app time, capped at 6h. More deep work \u2192 more points "
                                    "(max 30)."),
                     QStringLiteral("Deep Work \u2014 30 pts"),
                     QStringLiteral("Hours of productive app time (capped at 6h)."), &FocusScoreBreakdown::deepWorkScore},
      ScoreComponent{QStringLiteral("Context Switching"), QStringLiteral("arrow.left.arrow.right"), Theme::teal(), 25,
                     QStringLiteral("Starts at full 25. The first 5 switches into a distracting or entertainment app "
                                    "are free; each one after that costs 1.5 points."),
                     QStringLiteral("Context Switching \u2014 25 pts"),
                     QStringLiteral("Full marks for up to 5 switches into distracting apps; 1.5 points off for each "
                                    "one after."),
                     &FocusScoreBreakdown::contextSwitchScore},
      ScoreComponent{QStringLiteral("Low Distraction"), QStringLiteral("shield.fill"), Theme::blue(), 25,
                     QStringLiteral("Share of your time NOT spent in distracting/entertainment apps. Less distraction "
                                    "\u2192 closer to 25."),
                     QStringLiteral("Low Distraction \u2014 25 pts"),
                     QStringLiteral("Proportion of time away from distracting & entertainment apps."),
                     &FocusScoreBreakdown::distractionScore},
      ScoreComponent{QStringLiteral("Focus Streak"), QStringLiteral("flame.fill"), Theme::violet(), 20,
                     QStringLiteral("Rewards your longest uninterrupted productive session. Longer unbroken focus "
                                    "\u2192 up to 20."),
                     QStringLiteral("Focus Streak \u2014 20 pts"),
                     QStringLiteral("Your longest uninterrupted productive session."), &FocusScoreBreakdown::streakScore},
  };
  return components;
}

// ---------------------------------------------------------------------------------------------
// ScoreComponentRow

ScoreComponentRow::ScoreComponentRow(const ScoreComponent& component, QWidget* parent)
    : QWidget(parent), maximum_(component.maximum) {
  // The title and bar colour are fixed here from the component; later calls change only the
  // number, the bar's length and the accessible description.
  title_ = makeLabel(component.title, 13, QFont::Normal, Theme::textSecondary(), false, this);
  valueLabel_ = makeLabel(QString(), 12, QFont::DemiBold, component.color, false, this);
  bar_ = new SpringBar(withAlpha(Qt::white, 0.1), component.color, 6, 4, 0.7, 0.825, this);

  auto* heading = new QHBoxLayout;
  heading->setContentsMargins(0, 0, 0, 0);
  heading->addWidget(new SymbolView(component.symbol, component.color, 12, 16, this), 0, Qt::AlignVCenter);
  heading->addWidget(title_, 0, Qt::AlignVCenter);
  heading->addStretch(1);
  heading->addWidget(valueLabel_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addLayout(heading);
  column->addWidget(bar_);

  setAccessibleName(component.title);
  setWhatsThis(component.explanation);  // the accessibility hint
  setToolTip(component.explanation);    // the hover help
  // This call uses up first_: the bar goes to 0 without animation, and the next different value
  // moves it from there.
  setValue(0);
}

// A value of 22 out of 30 reads "22/30"; accessibilityValue() gives the same pair as "22 of 30",
// which a screen reader speaks more clearly than a slash.
QString ScoreComponentRow::valueText() const {
  return QStringLiteral("%1/%2").arg(static_cast<qlonglong>(value_)).arg(static_cast<qlonglong>(maximum_));
}

QString ScoreComponentRow::accessibilityValue() const {
  return QStringLiteral("%1 of %2").arg(static_cast<qlonglong>(value_)).arg(static_cast<qlonglong>(maximum_));
}

// The texts are written on every call but the bar is touched only when the value differs, since
// redraw() calls this after each publish of the store, including those that leave the score alone.
void ScoreComponentRow::setValue(int64_t value) {
  // Counting the first call as a change lets the constructor's 0 reach the bar even when value_
  // already holds 0.
  const bool changed = value != value_ || first_;
  value_ = value;
  valueLabel_->setText(valueText());
  setAccessibleDescription(accessibilityValue());
  if (changed) {
    // Both sides become double before dividing, so 15 of 30 gives 0.5 where integer division would
    // give 0. A maximum of zero or less yields an empty bar instead of a division by zero.
    const double fraction = maximum_ > 0 ? static_cast<double>(value_) / static_cast<double>(maximum_) : 0.0;
    // The second argument is false on the first call and whenever reduced motion is asked for, so
    // the bar then takes its length at once.
    bar_->setFraction(fraction, !first_ && !reduceMotion());
  }
  first_ = false;
}

// ---------------------------------------------------------------------------------------------
// ScoreInfoPopover

ScoreInfoPopover::ScoreInfoPopover(QWidget* anchor) : QFrame(anchor, Qt::Popup), anchor_(anchor) {
  // One popover is made per view and shown again and again. Closing must only hide it, because the
  // view keeps the pointer and asks it for isVisible() later.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAccessibleName(QStringLiteral("How the Focus Score works"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(14);
  // Ties the window's size to what the layout needs, so it follows the texts and cannot be resized
  // by hand.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // The 36 is the left and right margin of 18 each.
  constexpr int kInnerWidth = kWidth - 36;
  // A wrapping label needs a known width before its height can be worked out, hence the fixed
  // width. The label is returned so that the call can be nested inside addWidget().
  const auto wrapping = [](QLabel* label) {
    label->setWordWrap(true);
    label->setFixedWidth(kInnerWidth);
    return label;
  };

  column->addWidget(makeLabel(QStringLiteral("How the Focus Score works"), 14, QFont::Bold, Theme::textPrimary(), false, this));
  column->addWidget(wrapping(makeLabel(QStringLiteral("Your daily score is out of 100, summed from four components:"), 12,
                                       QFont::Normal, Theme::textSecondary(), false, this)));
  for (const ScoreComponent& component : scoreComponents()) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* symbolBox = new QVBoxLayout;
    symbolBox->addWidget(new SymbolView(component.symbol, component.color, 12, 18, this));
    // Pushes the symbol to the top of its column, beside the title and not halfway down the
    // description.
    symbolBox->addStretch(1);
    line->addLayout(symbolBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(makeLabel(component.popoverTitle, 12, QFont::DemiBold, Theme::textPrimary(), false, this));
    QLabel* description = makeLabel(component.popoverDescription, 11, QFont::Normal, Theme::textTertiary(), false, this);
    description->setWordWrap(true);
    // The 28 is the symbol's 18 plus the line's spacing of 10, which leaves the description the
    // rest of the inner width.
    description->setFixedWidth(kInnerWidth - 28);
    texts->addWidget(description);
    line->addLayout(texts, 1);
    column->addLayout(line);
  }
  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(wrapping(makeLabel(
      scoreBandsLine(),
      11, QFont::Normal, Theme::textTertiary(), false, this)));
}

QString ScoreInfoPopover::scoreBandsLine() {
  const QStringList bands = {QStringLiteral("Needs Work <40"), QStringLiteral("Fair 40\u201354"),
                             QStringLiteral("Good 55\u201369"), QStringLiteral("Great 70\u201384"),
                             QStringLiteral("Excellent 85+")};
  QStringList held;
  // Each band is copied because replace() works in place. With non-breaking spaces inside a band
  // and before each dot, the line can break at a space only after "Labels:" or after a dot, so
  // "Fair" is not parted from its numbers.
  for (QString band : bands) held << band.replace(QLatin1Char(' '), QChar(0x00A0));
  return QStringLiteral("Labels: ") + held.join(QStringLiteral("\u00A0\u00B7 "));
}

// Searches the whole child tree, so a label added in the constructor appears here without being
// registered anywhere.
QStringList ScoreInfoPopover::texts() const {
  QStringList result;
  for (const QLabel* label : findChildren<QLabel*>()) result << label->text();
  return result;
}

void ScoreInfoPopover::open() {
  // The size has to be settled first, since the centring below uses width().
  adjustSize();
  // Below the button, centred on it, kept on the screen.
  const QPoint below = anchor_->mapToGlobal(QPoint(anchor_->width() / 2, anchor_->height() + 6));
  QPoint topLeft(below.x() - width() / 2, below.y());
  if (const QScreen* screen = anchor_->screen()) {
    const QRect area = screen->availableGeometry();
    // With a screen spanning 0 to 1079 and a popover 300 wide, a left edge of 857 is pulled back
    // to 1079 - 300 = 779. The inner max covers a popover wider than the screen: the upper limit
    // would fall below the lower one, and std::clamp is undefined for that.
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
  }
  move(topLeft);
  show();
  raise();
}

void ScoreInfoPopover::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  tooltipStyle::paintPanel(painter, QRectF(rect()));
}

// The window's shape is set again after each resize so that it goes with the new size.
void ScoreInfoPopover::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  tooltipStyle::shapeWindow(this);
}

// A press outside, Escape and a call to hide() all end in this event, so it is the one place from
// which the view can learn that the popover has gone.
void ScoreInfoPopover::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  Q_EMIT closed();
}

void ScoreInfoPopover::mousePressEvent(QMouseEvent* event) {
  // A press on the button that opened it only closes it: the press is not handed on to the
  // button, which would open it again at once.
  if (anchor_ != nullptr && !rect().contains(event->position().toPoint()) &&
      anchor_->rect().contains(anchor_->mapFromGlobal(event->globalPosition().toPoint()))) {
    setAttribute(Qt::WA_NoMouseReplay);
  }
  // The base class closes a popup when the press lies outside it. That has cleared showScoreInfo_
  // by the time a replayed click would arrive, so the button's toggle would turn it on again; the
  // attribute set above prevents the replay.
  QFrame::mousePressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// FocusScoreView

FocusScoreView::FocusScoreView(DataStore& dataStore, QWidget* parent)
    : FocusScoreView(dataStore, std::nullopt, false, parent) {}

FocusScoreView::FocusScoreView(DataStore& dataStore, std::optional<Date> selectedDate, bool showScoreInfo,
                               QWidget* parent)
    : QWidget(parent), dataStore_(dataStore), selectedDate_(selectedDate) {
  // The card builders below also assign the member pointers that redraw() uses without checking,
  // so all of them must run before it. selectedDayCard() already reads the store and
  // selectedDate_, which the initialiser list has set by then.
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);
  stack->addWidget(headerRow());

  auto* dayRow = new QHBoxLayout;
  dayRow->setSpacing(16);
  dayRow->addWidget(selectedDayCard(), 1);
  dayRow->addWidget(breakdownCard(), 1);
  stack->addLayout(dayRow);

  stack->addWidget(trendCard());
  stack->addWidget(streakCard());
  stack->addStretch(1);

  scroll_ = kit::fillWithScrollPage(this, page);

  // Changes published later arrive through this connection; the direct call after it fills the
  // screen with what the store holds now.
  connect(&dataStore_, &DataStore::changed, this, &FocusScoreView::redraw);
  redraw();
  // Built open: the popover comes up once the screen is on screen (it needs the button's place).
  showScoreInfo_ = showScoreInfo;
}

void FocusScoreView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Serves a view built with the popover open. Once the popover has closed, the flag is false and
  // showing the screen again does not bring it back.
  if (showScoreInfo_ && !popover_->isVisible()) {
    // Opening is put off to a later turn of the event loop, because the button may not have its
    // final place while the show event is still being handled.
    postToMainThread(this, [this] {
      // All three conditions are tested again, since the view may have been hidden, or the popover
      // opened or dismissed, before this runs.
      if (showScoreInfo_ && isVisible() && !popover_->isVisible()) popover_->open();
    });
  }
}

// The popover belongs to the info button and is destroyed with the child widgets by the QWidget
// base, after this class's own members are gone. A closed signal at that point would write to
// showScoreInfo_.
FocusScoreView::~FocusScoreView() {
  // The popover may be hidden while the view is taken apart; it must not call back then.
  if (popover_ != nullptr) popover_->disconnect(this);
}

// Returns the first entry on the same calendar day as the selected date. With no date, or a date
// the history doesn't contain, it falls back to the last entry, so the result is empty only for an
// empty history. The entry is returned as a copy and does not depend on the vector afterwards.
std::optional<FocusScoreHistory> FocusScoreView::selectedEntry(const std::vector<FocusScoreHistory>& history,
                                                               const std::optional<Date>& selectedDate) {
  if (selectedDate) {
    for (const FocusScoreHistory& entry : history) {
      if (calendar::isSameDay(entry.date, *selectedDate)) return entry;
    }
  }
  // back() on an empty vector is undefined, so this test must stay ahead of it.
  if (history.empty()) return std::nullopt;
  return history.back();
}

// Averages the last seven entries, or all of them when there are fewer, dividing by the number
// used: 60, 70 and 80 give 210 / 3 = 70. It counts entries, not calendar days, so a gap in the
// history lets older days in. An empty history gives 0.
int64_t FocusScoreView::sevenDayAverage(const std::vector<FocusScoreHistory>& history) {
  const size_t n = std::min<size_t>(7, history.size());
  if (n == 0) return 0;
  int64_t sum = 0;
  // With ten entries this runs from index 3 to 9. The subtraction cannot wrap below zero because n
  // is at most the history's size.
  for (size_t i = history.size() - n; i < history.size(); ++i) sum += history[i].score;
  return roundHalfAway(static_cast<double>(sum) / static_cast<double>(n));
}

std::optional<FocusScoreHistory> FocusScoreView::selectedEntry() const {
  return selectedEntry(dataStore_.scoreHistory(), selectedDate_);
}

int64_t FocusScoreView::sevenDayAverage() const { return sevenDayAverage(dataStore_.scoreHistory()); }

// An empty date drops the pick, and the view goes back to the last entry of the history.
void FocusScoreView::setSelectedDate(const std::optional<Date>& date) {
  selectedDate_ = date;
  redraw();
}

void FocusScoreView::setShowScoreInfo(bool show) {
  // Flag and visibility are both compared because they can differ: a view built open has the flag
  // set before the popover is on screen, and a call with true must still open it then.
  if (show == showScoreInfo_ && show == popover_->isVisible()) return;
  showScoreInfo_ = show;
  if (show) {
    popover_->open();
  } else if (popover_->isVisible()) {
    // Hiding emits closed, whose handler sets showScoreInfo_ to false; it already has that value
    // here, so nothing is undone.
    popover_->hide();
  }
}

QWidget* FocusScoreView::headerRow() {
  auto* box = new QWidget;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  titles->addWidget(makeLabel(QStringLiteral("Focus Score"), 26, QFont::Bold, Theme::textPrimary(), false, box));
  titles->addWidget(
      makeLabel(QStringLiteral("How deeply you focused this week"), 13, QFont::Normal, Theme::textTertiary(), false, box));

  auto* badge = new Backdrop(Theme::surfaceAlt(), 12, Theme::border(), box);
  // Both labels start empty and grey; redraw() gives them their text and colour.
  weeklyScore_ = makeLabel(QString(), 32, QFont::Bold, Theme::textTertiary(), true, badge);
  weeklyLabel_ = makeLabel(QString(), 13, QFont::DemiBold, Theme::textTertiary(), false, badge);
  auto* badgeTexts = new QVBoxLayout;
  badgeTexts->setSpacing(2);
  badgeTexts->addWidget(makeLabel(QStringLiteral("Weekly Score"), 11, QFont::Normal, Theme::textTertiary(), false, badge));
  badgeTexts->addWidget(weeklyLabel_);
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(20, 14, 20, 14);
  badgeRow->setSpacing(10);
  badgeRow->addWidget(weeklyScore_, 0, Qt::AlignVCenter);
  badgeRow->addLayout(badgeTexts);
  // Keeps the badge at the size of its texts, so the spare width goes to the stretch in the row.
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(titles);
  row->addStretch(1);
  row->addWidget(badge, 0, Qt::AlignVCenter);
  return box;
}

QWidget* FocusScoreView::selectedDayCard() {
  auto* content = new QWidget;
  // dayContent_ and dayEmpty_ share one column, and redraw() shows exactly one of them, depending
  // on whether there is an entry.
  dayContent_ = new QWidget(content);
  dayDate_ = makeLabel(QString(), 12, QFont::Normal, Theme::textTertiary(), false, dayContent_);
  // Looked up here so that the ring is created with the day's score; without an entry it starts at
  // 0 and stays hidden.
  const std::optional<FocusScoreHistory> initial = selectedEntry();
  dayRing_ = new ScoreRing(initial ? initial->score : 0, 160, 14, true, true, dayContent_);
  QLabel* hint = makeLabel(QStringLiteral("Click a day in the chart to explore"), 11, QFont::Normal,
                           Theme::textTertiary(), false, dayContent_);
  hint->setAlignment(Qt::AlignHCenter);
  hint->setWordWrap(true);
  auto* dayColumn = new QVBoxLayout(dayContent_);
  dayColumn->setContentsMargins(0, 0, 0, 0);
  dayColumn->setSpacing(20);
  dayColumn->addWidget(dayDate_, 0, Qt::AlignHCenter);
  dayColumn->addWidget(dayRing_, 0, Qt::AlignHCenter);
  dayColumn->addWidget(hint);

  dayEmpty_ = emptyState(QStringLiteral("chart.line.uptrend.xyaxis"),
                         QStringLiteral("No focus score yet.\nUse your computer for a while and today's score will "
                                        "appear here."));
  dayEmpty_->setParent(content);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Together with the stretch at the end, this centres whichever of the two blocks is visible.
  column->addStretch(1);
  column->addWidget(dayContent_);
  column->addWidget(dayEmpty_);
  column->addStretch(1);

  auto* card = new GlassCard(content, 20, 16);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return card;
}

QWidget* FocusScoreView::breakdownCard() {
  auto* content = new QWidget;

  infoButton_ = new LayoutButton(QColor(), 4, QColor(), content);
  auto* infoLabel = new QHBoxLayout(infoButton_);
  infoLabel->setContentsMargins(0, 0, 0, 0);
  infoLabel->addWidget(new SymbolView(QStringLiteral("info.circle"), Theme::textTertiary(), 14));
  infoButton_->setAccessibleName(QStringLiteral("How the focus score works"));
  infoButton_->setToolTip(QStringLiteral("How is the focus score calculated?"));
  // The button is the popover's parent as well as the point it is placed against, so the popover
  // is destroyed along with it.
  popover_ = new ScoreInfoPopover(infoButton_);
  connect(infoButton_, &QAbstractButton::clicked, this, [this] { setShowScoreInfo(!showScoreInfo_); });
  // Keeps the flag true to the screen when the popover closes by itself, for instance on a press
  // elsewhere. Otherwise the next click on the button would ask to close what is already closed.
  connect(popover_, &ScoreInfoPopover::closed, this, [this] { showScoreInfo_ = false; });

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  header->addWidget(sectionHeader(QStringLiteral("Score Breakdown")), 1, Qt::AlignVCenter);
  header->addWidget(infoButton_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addLayout(header);
  // Row i shows component i, here and in redraw(). The two arrays must have the same length, so a
  // new component also needs a larger rows_.
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i] = new ScoreComponentRow(scoreComponents()[i], content);
    column->addWidget(rows_[i]);
  }
  breakdownDivider_ = new Rule(Qt::Horizontal, 0, content);
  column->addWidget(breakdownDivider_);

  totalRow_ = new QWidget(content);
  totalValue_ = makeLabel(QString(), 18, QFont::Bold, Theme::textPrimary(), true, totalRow_);
  auto* total = new QHBoxLayout(totalRow_);
  total->setContentsMargins(0, 0, 0, 0);
  total->addWidget(makeLabel(QStringLiteral("Total"), 14, QFont::DemiBold, Theme::textSecondary(), false, totalRow_), 0,
                   Qt::AlignVCenter);
  total->addStretch(1);
  total->addWidget(totalValue_, 0, Qt::AlignVCenter);
  column->addWidget(totalRow_);

  breakdownEmpty_ = emptyState(QStringLiteral("square.stack.3d.up.slash"), QStringLiteral("Nothing to break down yet."));
  breakdownEmpty_->setParent(content);
  column->addWidget(breakdownEmpty_);
  // Takes up the spare height when the card is taller than its content, which keeps the rows at
  // the top.
  column->addStretch(1);

  auto* card = new GlassCard(content, 20, 16);
  card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return card;
}

QWidget* FocusScoreView::trendCard() {
  auto* content = new QWidget;
  // The chart starts with no bars and no selection; redraw() supplies both. The clicked date is
  // copied into an optional for the call, so it does not depend on the entry while redraw() hands
  // the chart a new history.
  trendChart_ = new HoverableScoreBarChart({}, std::nullopt,
                                           [this](const FocusScoreHistory& entry) { setSelectedDate(entry.date); },
                                           content);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(sectionHeader(QStringLiteral("7-Day Trend"), QStringLiteral("Hover for details \u00B7 Click to select")));
  column->addWidget(trendChart_);
  return new GlassCard(content, 20, 16);
}

QWidget* FocusScoreView::streakCard() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(30);

  // Adds a disc with its three texts to the row and returns only the number's label, the one part
  // that redraw() changes later.
  const auto tile = [content, row](const QString& symbol, const QColor& color, const QString& title,
                                   const QString& caption) {
    Backdrop* disc = kit::tintedSymbolDisc(symbol, color, 17, 42, content);

    QLabel* value = makeLabel(QStringLiteral("0"), 22, QFont::Bold, color, true, content);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(value);
    texts->addWidget(makeLabel(title, 12, QFont::DemiBold, Theme::textPrimary(), false, content));
    texts->addWidget(makeLabel(caption, 11, QFont::Normal, Theme::textTertiary(), false, content));

    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(12);
    tileRow->addWidget(disc, 0, Qt::AlignVCenter);
    tileRow->addLayout(texts);
    row->addLayout(tileRow);
    return value;
  };
  currentStreak_ = tile(QStringLiteral("flame.fill"), Theme::orange(), QStringLiteral("Current Streak"),
                        QStringLiteral("days above 70"));
  row->addWidget(new Rule(Qt::Vertical, 50, content), 0, Qt::AlignVCenter);
  bestStreak_ = tile(QStringLiteral("trophy.fill"), Theme::amber(), QStringLiteral("Best Streak"),
                     QStringLiteral("days above 70"));
  row->addWidget(new Rule(Qt::Vertical, 50, content), 0, Qt::AlignVCenter);
  average_ = tile(QStringLiteral("chart.line.uptrend.xyaxis"), Theme::blue(), QStringLiteral("7-Day Average"),
                  QStringLiteral("this week"));
  row->addStretch(1);
  return new GlassCard(content, 20, 16);
}

// Brings every card up to date from the store. The selected entry is looked up once and used for
// the day card, the breakdown and the chart, so the three agree on the day.
void FocusScoreView::redraw() {
  const WeeklySummary& week = dataStore_.weeklySummary();
  const std::vector<FocusScoreHistory>& history = dataStore_.scoreHistory();

  // The week's badge.
  const bool weekHasData =
      std::any_of(week.days.begin(), week.days.end(), [](const DailySummary& day) { return day.totalScreenTime > 0; });
  // A week counts as having data once a day in it has screen time. Without any, the badge turns
  // grey and says "No data yet", so that an unused week isn't labelled as a poor score.
  const QColor badgeColor = weekHasData ? scoreColor(week.weeklyFocusScore) : Theme::textTertiary();
  weeklyScore_->setText(week.scoreText());
  weeklyLabel_->setText(weekHasData ? scoreLabel(week.weeklyFocusScore) : QStringLiteral("No data yet"));
  setTextColor(weeklyScore_, badgeColor);
  setTextColor(weeklyLabel_, badgeColor);

  // The chosen day, looked up again by calendar day.
  const std::optional<FocusScoreHistory> entry = selectedEntry();
  dayContent_->setVisible(entry.has_value());
  dayEmpty_->setVisible(!entry.has_value());
  // With no entry the old texts are left as they are, since the widgets holding them have just
  // been hidden.
  if (entry) {
    dayDate_->setText(kit::abbreviatedDateText(entry->date));
    dayRing_->setValues(entry->score, true);
  }

  // Its breakdown; the total is the sum of the four parts.
  for (ScoreComponentRow* row : rows_) row->setVisible(entry.has_value());
  breakdownDivider_->setVisible(entry.has_value());
  totalRow_->setVisible(entry.has_value());
  breakdownEmpty_->setVisible(!entry.has_value());
  if (entry) {
    // The pointer to member picks the matching part of the breakdown; row 0, for example, reads
    // deepWorkScore.
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i]->setValue(entry->breakdown.*(scoreComponents()[i].value));
    // Number and colour both come from the sum of the parts, while the ring takes entry->score.
    const int64_t total = entry->breakdown.total();
    totalValue_->setText(QStringLiteral("%1 / 100").arg(static_cast<qlonglong>(total)));
    setTextColor(totalValue_, scoreColor(total));
  }

  trendChart_->setHistory(history);
  // Set after the history, so the identifier names an entry the chart has already been given.
  // Taking it from the entry and not from selectedDate_ also highlights the last day when nothing
  // has been picked.
  trendChart_->setSelectedID(entry ? std::optional<QUuid>(entry->id) : std::nullopt);

  const FocusStreaks streaks = dataStore_.focusStreaks();
  currentStreak_->setText(QString::number(static_cast<qlonglong>(streaks.current)));
  bestStreak_->setText(QString::number(static_cast<qlonglong>(streaks.best)));
  average_->setText(QString::number(static_cast<qlonglong>(sevenDayAverage())));
}

}  // namespace tamsindor
