/*
 * Builds a table of applications whose rows open in place to list their sessions. AllAppsTable
 * makes one AppRow per GroupedAppStat and reports a click by name through rowActivated; it opens
 * nothing itself, so its owner answers with setExpanded. AppRow then asks SessionListMotion how
 * long the remaining way takes, runs a linear animation over it, and applyFrame turns the current
 * progress into the list's height, offset and opacity. The session widgets are created on
 * expansion and deleted once the collapse has settled, so closed rows stay light.
 */
#include "screens/analytics/analytics_table.h"

#include <QChildEvent>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "core/theme.h"
#include "shell/components/widget_kit.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "shell/components/motion.h"

namespace tamsindor::analytics {

using kit::Backdrop;
using kit::ElidedLabel;
using kit::makeLabel;

namespace {

// Shared by the row's icon tile and the blank lead of a session line, so that the session's dot
// starts where the application name does.
constexpr int kTileSide = 28;
constexpr double kExpandedTint = 0.05;

// A label `width` wide with its text at the trailing edge.
QLabel* columnLabel(const QString& text, int width, double pointSize, QFont::Weight weight, const QColor& color,
                    QWidget* parent) {
  QLabel* label = makeLabel(text, pointSize, weight, color, false, parent);
  // The header and each row have separate layouts, so equal fixed widths are what keep their
  // columns in line.
  label->setFixedWidth(width);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

// A capsule of `text` in `color` on `color` at 0.1.
Backdrop* capsuleBadge(const QString& text, const QColor& color, double pointSize, int paddingX, int paddingY,
                       QWidget* parent) {
  auto* badge = new Backdrop(withAlpha(color, 0.1), -1, QColor(), parent);
  auto* layout = new QHBoxLayout(badge);
  layout->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
  layout->addWidget(makeLabel(text, pointSize, QFont::Medium, color, false, badge));
  // Keeps the capsule at the size of its text instead of letting the surrounding layout stretch
  // it.
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return badge;
}

QWidget* fixedSpace(int width, QWidget* parent) {
  auto* space = new QWidget(parent);
  // One pixel high, so the spacer reserves width without affecting the height of the line.
  space->setFixedSize(width, 1);
  return space;
}

}  // namespace

// Follows the default locale, so the same session may read in 12-hour or 24-hour form.
QString sessionTimeText(Date date) { return QLocale().toString(date.toQDateTime().time(), QLocale::ShortFormat); }

// ---- SessionListMotion ------------------------------------------------------------------------

int SessionListMotion::aim(bool expanded, bool animate) {
  // Returns the time still needed, in proportion to the distance left: turning towards open at
  // progress 0.25 takes 0.75 of kMilliseconds. While a transition is due, progress_ is left alone
  // so the caller can start from it. A result of 0 means that progress_ already stands at the
  // target and no animation is needed.
  expanded_ = expanded;
  const double target = expanded ? 1.0 : 0.0;
  const int milliseconds = animate ? static_cast<int>(std::lround(std::abs(target - progress_) * kMilliseconds)) : 0;
  if (milliseconds == 0) progress_ = target;
  return milliseconds;
}

void SessionListMotion::setProgress(double progress) {
  // A value that is not finite falls back to the end being aimed for, so the list can't get stuck
  // halfway.
  progress_ = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : (expanded_ ? 1.0 : 0.0);
}

SessionListFrame SessionListMotion::frameAt(double progress, int fullHeight) {
  // With progress 0.25 and a full height of 200, the easing gives 0.125: a height of 25, an offset
  // of 25 - 200 = -175 and an opacity of 0.125. The last 25 pixels of the list are then what
  // shows.
  const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  const double eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(p);
  // A size hint may be negative when a widget has none, and a negative height must not reach the
  // frame.
  const int full = std::max(0, fullHeight);
  const int height = static_cast<int>(std::lround(eased * full));
  // The list's bottom edge stays on the bottom of its space: it comes down from under the row.
  return {height, height - full, eased};
}

// ---- SessionLine ------------------------------------------------------------------------------

SessionLine::SessionLine(const AppUsageRecord& record, const QColor& rowColor, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 7, 4, 7);

  auto* times = new QHBoxLayout;
  times->setSpacing(8);
  // The margin of 4, this space of 28 and the spacing of 8 put the dot at 40, which is also where
  // the row above starts its name.
  times->addWidget(fixedSpace(kTileSide, this));
  auto* dot = new Backdrop(withAlpha(rowColor, 0.5), -1, QColor(), this);
  dot->setFixedSize(6, 6);
  times->addWidget(dot, 0, Qt::AlignVCenter);
  // Kept as members because timesText() reads the shown texts back from them.
  start_ = makeLabel(sessionTimeText(record.startTime), 11, QFont::Normal, Theme::textTertiary(), false, this);
  end_ = makeLabel(sessionTimeText(record.endTime), 11, QFont::Normal, Theme::textTertiary(), false, this);
  times->addWidget(start_);
  times->addWidget(makeLabel(QStringLiteral("\u2192"), 10, QFont::Normal, Theme::textTertiary(), false, this));
  times->addWidget(end_);
  row->addLayout(times);
  // Takes up the spare width, pushing the badge and the duration to the trailing side.
  row->addStretch(1);
  // Judged per record, so a session can carry the badge even when its row shows another category,
  // taken from the earliest session.
  if (isDeepWork(record)) {
    deepWork_ = capsuleBadge(QStringLiteral("Deep Work"), Theme::green(), 10, 6, 2, this);
    row->addWidget(deepWork_, 0, Qt::AlignVCenter);
  }
  duration_ = columnLabel(formatDuration(record.sessionDuration), kTimeColumn, 12, QFont::Medium, rowColor, this);
  row->addWidget(duration_);
  // Under the Sessions, Avg Session and chevron columns: the duration stands under Time.
  row->addWidget(fixedSpace(kSessionsColumn + kAverageColumn + kChevronColumn, this));
}

QString SessionLine::timesText() const { return start_->text() + QStringLiteral(" \u2192 ") + end_->text(); }

QString SessionLine::durationText() const { return duration_->text(); }

void SessionLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Painted by hand because a plain QWidget subclass draws no background of its own here.
  painter.fillRect(rect(), withAlpha(Theme::surfaceRaised(), 0.5));
}

// ---- AppRowButton -----------------------------------------------------------------------------

AppRowButton::AppRowButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // Lets the row take focus by Tab as well as by click, so it can be toggled from the keyboard;
  // paintEvent draws the focus outline.
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppRowButton::setBackground(const QColor& color) {
  // An invalid color stands for no background, which is how a collapsed row clears its tint.
  background_ = color;
  update();
}

void AppRowButton::childEvent(QChildEvent* event) {
  // The row's texts and symbols never take the pointer: a click anywhere presses the row.
  if (event->added() && event->child()->isWidgetType()) {
    // The type check above guards this cast, since layouts arrive here as children too. The
    // attribute also covers the child's own descendants, so setting it on direct children is
    // enough for the symbol in the tile and the badge in its cell.
    static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QAbstractButton::childEvent(event);
}

void AppRowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Painted from the bottom up: the tint, the pressed highlight over it, then the focus outline,
  // which neither fill may cover.
  if (background_.isValid()) painter.fillRect(rect(), background_);
  if (isDown()) painter.fillRect(rect(), QColor(255, 255, 255, 12));
  if (hasFocus()) paintRoundedPanel(painter, QRectF(rect()), 6, Qt::NoBrush, Theme::blue());
}

// ---- AppRow -----------------------------------------------------------------------------------

AppRow::AppRow(const GroupedAppStat& stat, bool expanded, QWidget* parent) : QWidget(parent), stat_(stat) {
  const QColor rowColor = color(stat_.category);
  button_ = new AppRowButton(this);
  // The button has no text of its own, only child labels, so assistive technology needs the name
  // set here.
  button_->setAccessibleName(stat_.appName);

  auto* tile = new Backdrop(withAlpha(rowColor, 0.15), 6, QColor(), button_);
  tile->setFixedSize(kTileSide, kTileSide);
  // Kept because setExpanded swaps the category icon for a checkmark and back.
  tileSymbol_ = new SymbolView(icon(stat_.category), rowColor, 11, kTileSide, tile);
  auto* tileLayout = new QHBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  tileLayout->addWidget(tileSymbol_, 0, Qt::AlignCenter);

  auto* name = new ElidedLabel(stat_.appName, tamsindor::font(13, QFont::Medium), Theme::textPrimary(), button_);
  auto* nameCell = new QHBoxLayout;
  nameCell->setSpacing(8);
  nameCell->addWidget(tile, 0, Qt::AlignVCenter);
  // The name is the one part that stretches; a long one is elided rather than pushing the fixed
  // columns aside.
  nameCell->addWidget(name, 1, Qt::AlignVCenter);

  auto* categoryCell = new QWidget(button_);
  categoryCell->setFixedWidth(kCategoryColumn);
  auto* categoryLayout = new QHBoxLayout(categoryCell);
  categoryLayout->setContentsMargins(0, 0, 0, 0);
  categoryLayout->addStretch(1);
  Backdrop* badge = capsuleBadge(rawValue(stat_.category), rowColor, 11, 8, 3, categoryCell);
  // capsuleBadge returns just the capsule, so its single label is looked up to be kept.
  category_ = badge->findChild<QLabel*>();
  categoryLayout->addWidget(badge);

  total_ = columnLabel(formatDuration(stat_.totalTime), kTimeColumn, 13, QFont::Normal, Theme::textSecondary(), button_);
  sessions_ = columnLabel(QString::number(static_cast<qlonglong>(stat_.sessions.size())), kSessionsColumn, 13,
                          QFont::Normal, Theme::textSecondary(), button_);
  average_ = columnLabel(formatDuration(averageSession(stat_)), kAverageColumn, 13, QFont::Normal,
                         Theme::textSecondary(), button_);
  chevron_ = new SymbolView(QStringLiteral("chevron.down"), Theme::textTertiary(), 10, kChevronColumn, button_);

  auto* line = new QHBoxLayout(button_);
  // The side margins of 4 match those of the table header; a change to one needs the same change
  // to the other, or the columns shift.
  line->setContentsMargins(4, 10, 4, 10);
  line->addLayout(nameCell, 1);
  line->addWidget(categoryCell);
  line->addWidget(total_);
  line->addWidget(sessions_);
  line->addWidget(average_);
  line->addWidget(chevron_, 0, Qt::AlignVCenter | Qt::AlignRight);

  // The sessions' space: it clips the list while it slides in or out.
  sessionClip_ = new QWidget(this);
  sessionClip_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Starts closed; applyFrame sets the height and visibility from then on.
  sessionClip_->setFixedHeight(0);
  sessionClip_->hide();
  // The list inside is not managed by a layout, so eventFilter has to pass on changes of width.
  sessionClip_->installEventFilter(this);

  animation_ = new QVariantAnimation(this);
  animation_->setEasingCurve(QEasingCurve::Linear);  // the frames ease the progress themselves
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    motion_.setProgress(value.toDouble());
    applyFrame();
  });
  connect(animation_, &QVariantAnimation::finished, this, [this] {
    // Lands exactly on the end aimed for, whatever the last frame delivered, so that applyFrame
    // can recognize a finished collapse and delete the list.
    motion_.setProgress(motion_.expanded() ? 1.0 : 0.0);
    applyFrame();
  });

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  layout_->addWidget(button_);
  layout_->addWidget(sessionClip_);
  auto* divider = new Backdrop(withAlpha(Theme::border(), 0.5), 0, QColor(), this);
  divider->setFixedHeight(1);
  layout_->addWidget(divider);

  // Comes last because it uses the symbols, the clip and the animation created above. The row is
  // not visible yet, so one created open shows its sessions at once, without a transition.
  setExpanded(expanded);
}

void AppRow::setExpanded(bool expanded) {
  // Asked again for where it is going already: the transition runs on undisturbed.
  if (expanded == expanded_) return;
  expanded_ = expanded;
  const QColor rowColor = color(stat_.category);
  tileSymbol_->setSymbol(expanded ? QStringLiteral("checkmark.circle.fill") : icon(stat_.category), rowColor);
  chevron_->setSymbol(expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), Theme::textTertiary());
  button_->setBackground(expanded ? withAlpha(rowColor, kExpandedTint) : QColor());
  button_->setAccessibleDescription(expanded ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
  // Built on first need. A row reopened while still closing finds its list in place and reuses it.
  if (expanded && sessionList_ == nullptr) {
    sessionList_ = new QWidget(sessionClip_);
    auto* list = new QVBoxLayout(sessionList_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const AppUsageRecord& record : stat_.sessions) list->addWidget(new SessionLine(record, rowColor, sessionList_));
    fade_ = new QGraphicsOpacityEffect(sessionList_);
    // The widget takes ownership of the effect, so fade_ is valid just as long as sessionList_ is.
    sessionList_->setGraphicsEffect(fade_);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    sessionList_->show();
  }
  // A second toggle on the way turns the list round from where it stands.
  const int milliseconds = motion_.aim(expanded, isVisible() && !reduceMotion());
  // Read after aim(), which has moved the progress to the target when there is nothing to animate.
  const double from = motion_.progress();
  {
    // Stopping and setting up the animation passes through values of the previous run: none of
    // them may move the list.
    const QSignalBlocker quiet(animation_);
    animation_->stop();
    if (milliseconds > 0) {
      animation_->setDuration(milliseconds);
      animation_->setStartValue(from);
      animation_->setEndValue(expanded ? 1.0 : 0.0);
    }
  }
  // Started outside the block above, once the signals are on again, so that the first values reach
  // the list.
  if (milliseconds > 0) animation_->start();
  // Shows the starting frame without waiting for the animation, and is the sole update when the
  // change is immediate.
  applyFrame();
}

void AppRow::applyFrame() {
  // Both conditions count: a list that has just begun to open also stands at progress 0 but must
  // be kept, and a closing one must stay until it has settled.
  if (sessionList_ != nullptr && !motion_.expanded() && motion_.isSettled()) {
    // Gone: nothing of it stays behind.
    delete sessionList_;
    sessionList_ = nullptr;
    // The effect was deleted along with the list, so this pointer must not outlive it.
    fade_ = nullptr;
  }
  if (sessionList_ == nullptr) {
    sessionClip_->setFixedHeight(0);
    // Hidden as well as flattened, so that a closed row gives the clip no place in its layout.
    sessionClip_->hide();
    return;
  }
  // Measured again on each frame, so the result follows any change in the lines' own height.
  const int fullHeight = sessionList_->sizeHint().height();
  const SessionListFrame frame = motion_.frame(fullHeight);
  sessionClip_->setFixedHeight(frame.height);
  sessionClip_->show();
  // The list keeps its full height and is shifted up by the hidden part; the clip cuts it off, so
  // the lines are not squeezed during the slide.
  sessionList_->setGeometry(0, frame.contentOffset, sessionClip_->width(), fullHeight);
  // fade_ is set here because it is created and cleared together with sessionList_, which was
  // checked above.
  fade_->setOpacity(frame.opacity);
  // Drawn straight (not through the effect's off-screen copy) once it is fully shown.
  fade_->setEnabled(frame.opacity < 1.0);
}

bool AppRow::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

bool AppRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sessionClip_ && event->type() == QEvent::Resize && sessionList_ != nullptr) {
    // Changes the width alone; height and offset belong to applyFrame, and touching them here
    // would disturb a running slide.
    sessionList_->resize(sessionClip_->width(), sessionList_->height());
  }
  // Passes the event on, so the clip still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

std::vector<SessionLine*> AppRow::sessionLines() const {
  // A closing list still has its widgets, but the row already counts as collapsed and reports
  // none.
  if (sessionList_ == nullptr || !expanded_) return {};
  const QList<SessionLine*> lines = sessionList_->findChildren<SessionLine*>(Qt::FindDirectChildrenOnly);
  return {lines.begin(), lines.end()};
}

// ---- AllAppsTable -----------------------------------------------------------------------------

AllAppsTable::AllAppsTable(QWidget* parent) : QWidget(parent) {
  header_ = new QWidget(this);
  auto* headerLayout = new QHBoxLayout(header_);
  // The same side margins as a row's button, and the cells below follow the same order and widths
  // as its columns.
  headerLayout->setContentsMargins(4, 0, 4, 0);
  QFont headerFont = tamsindor::font(11, QFont::DemiBold);
  headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  const auto headerCell = [this, &headerFont](const QString& text, int width) {
    QLabel* label = tamsindor::makeLabel(text.toUpper(), headerFont, Theme::textTertiary(), header_);
    // A width of 0 marks the application column, which keeps its default alignment and takes the
    // stretch.
    if (width > 0) {
      label->setFixedWidth(width);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    return label;
  };
  headerLayout->addWidget(headerCell(QStringLiteral("App"), 0), 1);
  headerLayout->addWidget(headerCell(QStringLiteral("Category"), kCategoryColumn));
  headerLayout->addWidget(headerCell(QStringLiteral("Time"), kTimeColumn));
  headerLayout->addWidget(headerCell(QStringLiteral("Sessions"), kSessionsColumn));
  headerLayout->addWidget(headerCell(QStringLiteral("Avg Session"), kAverageColumn));
  // An empty cell over the chevrons; without it the other headings would move right by that
  // column.
  headerLayout->addWidget(headerCell(QString(), kChevronColumn));

  empty_ = kit::makeLabel(QStringLiteral("No app data recorded yet"), 13, QFont::Normal, Theme::textTertiary(),
                                 false, this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setContentsMargins(0, 24, 0, 24);

  list_ = new QWidget(this);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addSpacing(8);
  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(empty_);
  column->addWidget(list_);
  // Gives a new table its empty state, with the message visible and the list hidden.
  setRows({}, std::nullopt);
}

void AllAppsTable::setRows(const std::vector<GroupedAppStat>& stats, const std::optional<QString>& expanded) {
  // Rows are rebuilt rather than updated, which ends any transition in progress. Deleting a row
  // also removes it from the layout, and the pointers are cleared right after.
  for (AppRow* row : rows_) delete row;
  rows_.clear();
  for (const GroupedAppStat& stat : stats) {
    // A name that matches no row leaves them all closed. The open row is built open, so refreshed
    // data does not replay the slide.
    auto* row = new AppRow(stat, expanded.has_value() && *expanded == stat.appName, list_);
    // The handler needs its own copy, since stat belongs to the caller's vector and may be gone by
    // the time of a click.
    const QString name = stat.appName;
    connect(row->button(), &QAbstractButton::clicked, this, [this, name] { Q_EMIT rowActivated(name); });
    listLayout_->addWidget(row);
    rows_.push_back(row);
  }
  empty_->setVisible(rows_.empty());
  list_->setVisible(!rows_.empty());
}

void AllAppsTable::setExpanded(const std::optional<QString>& expanded) {
  // Goes through all rows, so opening one closes the one that was open, and both transitions run
  // together. Rows whose state is unchanged return early and are not disturbed.
  for (AppRow* row : rows_) row->setExpanded(expanded.has_value() && *expanded == row->stat().appName);
}

}  // namespace tamsindor::analytics
