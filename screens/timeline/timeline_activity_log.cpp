#include "screens/timeline/timeline_activity_log.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "draw/icons.h"
#include "shell/components/motion.h"

namespace tamsindor {

namespace {

// Row geometry, in design points.
constexpr int kSidePadding = 20;
constexpr int kRowVerticalPadding = 9;
constexpr int kRowSpacing = 14;
constexpr int kRowGap = 1;
constexpr int kRowsPadding = 4;
constexpr int kDotSize = 8;
constexpr int kDurationWidth = 40;
constexpr int kHeaderVerticalPadding = 10;
constexpr int kHourLabelWidth = 58;
constexpr int kHeaderSpacing = 10;
constexpr int kToggleMilliseconds = 180;

QFont monospacedFont(double pointSize) {
  QFont f = tamsindor::font(pointSize);
  f.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family(), QStringLiteral("DejaVu Sans Mono"),
                 QStringLiteral("Noto Sans Mono")});
  f.setStyleHint(QFont::Monospace);
  return f;
}

QString shortTime(Date date, const QLocale& locale) {
  return locale.toString(calendar::localDateTime(date).time(), QLocale::ShortFormat);
}

int textWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

// A capsule badge: `text` in `font` and `color`, padded, on `fill`. Returns its width.
int badgeWidth(const QFont& font, const QString& text, int horizontalPadding) {
  return textWidth(font, text) + 2 * horizontalPadding;
}

void drawBadge(QPainter& painter, const QRect& box, const QFont& font, const QString& text, const QColor& color,
               const QColor& fill) {
  paintRoundedPanel(painter, QRectF(box), -1, fill, QColor());
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TimelineHourHeader

TimelineHourHeader::TimelineHourHeader(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TimelineHourHeader::setGroup(const QString& label, int runCount, bool collapsed) {
  label_ = label;
  runCount_ = runCount;
  collapsed_ = collapsed;
  setAccessibleName(label_ + QStringLiteral(", ") + countText());
  setAccessibleDescription(collapsed_ ? QStringLiteral("Collapsed") : QStringLiteral("Expanded"));
  updateGeometry();
  update();
}

QString TimelineHourHeader::countText() const {
  return QString::number(runCount_) + (runCount_ == 1 ? QStringLiteral(" app") : QStringLiteral(" apps"));
}

QSize TimelineHourHeader::sizeHint() const {
  const int text = std::max(QFontMetrics(tamsindor::font(11, QFont::Bold)).height(),
                            QFontMetrics(tamsindor::font(10, QFont::Medium)).height());
  return {400, text + 2 * kHeaderVerticalPadding};
}

void TimelineHourHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRect box = rect();
  painter.fillRect(box, withOpacity(Theme::surface(), 0.5));
  if (isDown()) painter.fillRect(box, QColor(255, 255, 255, 12));

  const QFont labelFont = painterFont(painter, 11, QFont::Bold);
  const QFont countFont = painterFont(painter, 10, QFont::Medium);
  const int chevronSide = symbolPixelSize(9);
  const QString count = countText();
  const int countWidth = textWidth(countFont, count);

  int x = kSidePadding;
  const int right = box.width() - kSidePadding;
  painter.setPen(Theme::textTertiary());
  painter.setFont(labelFont);
  painter.drawText(QRect(x, 0, kHourLabelWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
  x += kHourLabelWidth + kHeaderSpacing;

  const int chevronLeft = right - chevronSide;
  const int countLeft = chevronLeft - kHeaderSpacing - countWidth;
  const int ruleRight = countLeft - kHeaderSpacing;
  if (ruleRight > x) painter.fillRect(QRect(x, box.height() / 2, ruleRight - x, 1), Theme::border());

  painter.setFont(countFont);
  painter.drawText(QRect(countLeft, 0, countWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
  drawSymbol(painter, QRectF(chevronLeft, 0, chevronSide, box.height()),
             collapsed_ ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
             withOpacity(Theme::textTertiary(), 0.5), 9, devicePixelRatioF());

  if (hasFocus()) {
    painter.setPen(QPen(Theme::blue(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
  }
}

void TimelineHourHeader::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TimelineHourRows

TimelineHourRows::TimelineHourRows(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<TimelineHourRows::Row> TimelineHourRows::rowsFor(const std::vector<TimelineEntry>& entries,
                                                             const QLocale& locale) {
  std::vector<Row> rows;
  rows.reserve(entries.size());
  for (const TimelineEntry& entry : entries) {
    Row& row = rows.emplace_back();
    row.appName = entry.appName;
    row.categoryText = rawValue(entry.category);
    row.color = color(entry.category);
    if (entry.sessionCount >= 2) row.countText = QString::number(entry.sessionCount) + QChar(0x00D7);
    row.deepWork = entry.hasDeepWork;
    row.timeSpan = shortTime(entry.startTime, locale) + QStringLiteral(" \u2013 ") + shortTime(entry.endTime, locale);
    row.duration = formatDuration(entry.totalDuration);
  }
  return rows;
}

void TimelineHourRows::setRows(std::vector<Row> rows) {
  rows_ = std::move(rows);
  // The rows are painted: assistive tools read them from here.
  QStringList lines;
  for (const Row& row : rows_) {
    QString line = row.appName + QStringLiteral(", ") + row.categoryText + QStringLiteral(", ") + row.timeSpan +
                   QStringLiteral(", ") + row.duration;
    if (!row.countText.isEmpty()) line += QStringLiteral(", ") + row.countText;
    if (row.deepWork) line += QStringLiteral(", deep work");
    lines << line;
  }
  setAccessibleDescription(lines.join(QStringLiteral("; ")));
  updateGeometry();
  update();
}

int TimelineHourRows::rowHeight() const {
  const int text = std::max({QFontMetrics(tamsindor::font(13, QFont::DemiBold)).height(),
                             QFontMetrics(tamsindor::font(12, QFont::Bold)).height(),
                             QFontMetrics(tamsindor::font(9, QFont::DemiBold)).height() + 4});
  return text + 2 * kRowVerticalPadding;
}

int TimelineHourRows::fullHeight() const {
  if (rows_.empty()) return 2 * kRowsPadding;
  const int count = static_cast<int>(rows_.size());
  return 2 * kRowsPadding + count * rowHeight() + (count - 1) * kRowGap;
}

QRect TimelineHourRows::rowRect(int index) const {
  const int height = rowHeight();
  return {0, kRowsPadding + index * (height + kRowGap), width(), height};
}

int TimelineHourRows::rowAt(const QPoint& point) const {
  const int height = rowHeight();
  const int y = point.y() - kRowsPadding;
  if (y < 0 || point.x() < 0 || point.x() >= width()) return -1;
  const int index = y / (height + kRowGap);
  if (index >= static_cast<int>(rows_.size()) || y - index * (height + kRowGap) >= height) return -1;
  return index;
}

QSize TimelineHourRows::sizeHint() const { return {400, fullHeight()}; }

bool TimelineHourRows::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // The full name and category of the run under the pointer (names are cut to fit).
    auto* help = static_cast<QHelpEvent*>(event);
    const int index = rowAt(help->pos());
    if (index < 0) {
      QToolTip::hideText();
    } else {
      const Row& row = rows_[static_cast<size_t>(index)];
      // Escaped inside markup of our own: an application's name shows as it is, never as markup.
      const QString text = (row.appName + QStringLiteral(" \u00B7 ") + row.categoryText).toHtmlEscaped();
      QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>") + text + QStringLiteral("</p>"),
                         this, rowRect(index));
    }
    return true;
  }
  return QWidget::event(event);
}

void TimelineHourRows::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QFont nameFont = painterFont(painter, 13, QFont::DemiBold);
  const QFont badgeFont = painterFont(painter, 9, QFont::DemiBold);
  const QFont countFont = painterFont(painter, 9, QFont::Bold);
  const QFont timeFont = monospacedFont(10);
  const QFont durationFont = painterFont(painter, 12, QFont::Bold);
  const QFontMetrics nameMetrics(nameFont);
  const int badgeHeight = QFontMetrics(badgeFont).height() + 4;
  const int brainSide = symbolPixelSize(9);

  const int height = rowHeight();
  const int first = std::max(0, (event->rect().top() - kRowsPadding) / (height + kRowGap));
  const int last = std::min(static_cast<int>(rows_.size()) - 1, (event->rect().bottom() - kRowsPadding) / (height + kRowGap));
  for (int index = first; index <= last; ++index) {
    const Row& row = rows_[static_cast<size_t>(index)];
    const QRect box = rowRect(index);
    painter.fillRect(box, Theme::background());
    const int middle = box.center().y();

    // From the trailing edge: the duration, the time span.
    int right = box.right() + 1 - kSidePadding;
    painter.setFont(durationFont);
    painter.setPen(row.color);
    painter.drawText(QRect(right - kDurationWidth, box.top(), kDurationWidth, box.height()),
                     Qt::AlignRight | Qt::AlignVCenter, row.duration);
    right -= kDurationWidth + kRowSpacing;
    const int spanWidth = textWidth(timeFont, row.timeSpan);
    painter.setFont(timeFont);
    painter.setPen(Theme::textTertiary());
    painter.drawText(QRect(right - spanWidth, box.top(), spanWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter,
                     row.timeSpan);
    right -= spanWidth + kRowSpacing;

    // From the leading edge: the dot, the name (cut to what is left), the badges.
    int x = kSidePadding;
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.color);
    painter.drawEllipse(QRectF(x, middle - kDotSize / 2.0, kDotSize, kDotSize));
    x += kDotSize + kRowSpacing;

    const int categoryWidth = badgeWidth(badgeFont, row.categoryText, 6);
    const int countWidth = row.countText.isEmpty() ? 0 : badgeWidth(countFont, row.countText, 5);
    int badges = kRowSpacing + categoryWidth;
    if (countWidth > 0) badges += kRowSpacing + countWidth;
    if (row.deepWork) badges += kRowSpacing + brainSide;
    const int nameRoom = std::max(0, right - kRowSpacing - badges - x);
    const QString name = nameMetrics.elidedText(row.appName, Qt::ElideRight, nameRoom);
    const int nameWidth = std::min(nameRoom, nameMetrics.horizontalAdvance(name));
    painter.setFont(nameFont);
    painter.setPen(Theme::textPrimary());
    painter.drawText(QRect(x, box.top(), nameWidth, box.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameWidth + kRowSpacing;

    const int badgeTop = middle - badgeHeight / 2;
    drawBadge(painter, QRect(x, badgeTop, categoryWidth, badgeHeight), badgeFont, row.categoryText, row.color,
              withOpacity(row.color, 0.13));
    x += categoryWidth + kRowSpacing;
    if (countWidth > 0) {
      drawBadge(painter, QRect(x, badgeTop, countWidth, badgeHeight), countFont, row.countText, Theme::blue(),
                withOpacity(Theme::blue(), 0.1));
      x += countWidth + kRowSpacing;
    }
    if (row.deepWork) {
      drawSymbol(painter, QRectF(x, box.top(), brainSide, box.height()), QStringLiteral("brain.fill"), Theme::green(), 9,
                 devicePixelRatioF());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// TimelineHourGroupView

TimelineHourGroupView::TimelineHourGroupView(int hour, QWidget* parent)
    : QWidget(parent), hour_(hour), header_(new TimelineHourHeader(this)), rows_(new TimelineHourRows(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(rows_);
  connect(header_, &QAbstractButton::clicked, this, [this] { Q_EMIT toggleRequested(hour_); });

  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kToggleMilliseconds);
  animation_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { rows_->setFixedHeight(value.toInt()); });
  connect(animation_, &QVariantAnimation::finished, this, [this] { setCollapsed(isCollapsed(), false); });
}

void TimelineHourGroupView::setGroup(const HourGroup& group, bool collapsed, const QLocale& locale) {
  label_ = group.label;
  runCount_ = static_cast<int>(group.entries.size());
  rows_->setRows(TimelineHourRows::rowsFor(group.entries, locale));
  rows_->setAccessibleName(label_);
  animation_->stop();
  setCollapsed(collapsed, false);
}

void TimelineHourGroupView::setCollapsed(bool collapsed, bool animate) {
  header_->setGroup(label_, runCount_, collapsed);
  const int full = rows_->fullHeight();
  if (animate && isVisible() && !reduceMotion()) {
    const int from = rows_->isHidden() ? 0 : rows_->height();
    animation_->stop();
    rows_->setFixedHeight(from);
    rows_->show();
    animation_->setStartValue(from);
    animation_->setEndValue(collapsed ? 0 : full);
    animation_->start();
    return;
  }
  animation_->stop();
  rows_->setFixedHeight(full);
  rows_->setVisible(!collapsed);
}

bool TimelineHourGroupView::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

// ---------------------------------------------------------------------------------------------
// TimelineActivityLog

TimelineActivityLog::TimelineActivityLog(QWidget* parent) : GlassCard(nullptr, 0, 16, parent) {
  auto* content = new QWidget;
  title_ = makeLabel(QStringLiteral("Activity Log"), tamsindor::font(13, QFont::DemiBold), Theme::textSecondary(), content);
  merge_ = makeLabel(QString(), tamsindor::font(11), Theme::textTertiary(), content);
  merge_->hide();

  auto* headerLine = new QHBoxLayout;
  headerLine->setContentsMargins(kSidePadding, 16, kSidePadding, 12);
  headerLine->addWidget(title_, 0, Qt::AlignVCenter);
  headerLine->addStretch(1);
  headerLine->addWidget(merge_, 0, Qt::AlignVCenter);

  groupsBox_ = new QWidget(content);
  groupsLayout_ = new QVBoxLayout(groupsBox_);
  groupsLayout_->setContentsMargins(0, 0, 0, 0);
  groupsLayout_->setSpacing(0);

  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(headerLine);
  column->addWidget(new Rule(Qt::Horizontal, 0, content));
  column->addWidget(groupsBox_);
  setContent(content);
}

void TimelineActivityLog::setDay(const std::vector<HourGroup>& groups, size_t sessionCount, size_t entryCount) {
  if (entryCount < sessionCount) {
    merge_->setText(QStringLiteral("%1 sessions \u2192 %2 entries").arg(sessionCount).arg(entryCount));
    merge_->show();
  } else {
    merge_->hide();
  }

  // Groups are kept by hour: a reload that adds a run to a collapsed hour keeps it collapsed.
  std::map<int, TimelineHourGroupView*> previous;
  for (TimelineHourGroupView* view : groupViews_) previous.emplace(view->hour(), view);
  groupViews_.clear();
  const QLocale locale;
  for (const HourGroup& group : groups) {
    const int hour = static_cast<int>(group.id);
    TimelineHourGroupView* view = nullptr;
    if (auto found = previous.find(hour); found != previous.end()) {
      view = found->second;
      previous.erase(found);
    } else {
      view = new TimelineHourGroupView(hour, groupsBox_);
      connect(view, &TimelineHourGroupView::toggleRequested, this, &TimelineActivityLog::toggleHour);
    }
    view->setGroup(group, collapsedHours_.contains(hour), locale);
    groupViews_.push_back(view);
  }
  for (const auto& [hour, view] : previous) delete view;
  for (size_t i = 0; i < groupViews_.size(); ++i) {
    groupsLayout_->removeWidget(groupViews_[i]);
    groupsLayout_->insertWidget(static_cast<int>(i), groupViews_[i]);
    groupViews_[i]->show();
  }
}

void TimelineActivityLog::expandAll() {
  collapsedHours_.clear();
  for (TimelineHourGroupView* view : groupViews_) view->setCollapsed(false, false);
}

void TimelineActivityLog::toggleHour(int hour) {
  const bool collapse = !collapsedHours_.contains(hour);
  if (collapse) {
    collapsedHours_.insert(hour);
  } else {
    collapsedHours_.remove(hour);
  }
  if (TimelineHourGroupView* view = groupView(hour)) view->setCollapsed(collapse, true);
}

TimelineHourGroupView* TimelineActivityLog::groupView(int hour) const {
  for (TimelineHourGroupView* view : groupViews_) {
    if (view->hour() == hour) return view;
  }
  return nullptr;
}

}  // namespace tamsindor
