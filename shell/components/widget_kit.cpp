/*
 * Painted widgets and builders for a dark dashboard's screens, followed by two date formatters.
 * The widgets keep text, colours and radii as plain fields; a setter changes the field and asks
 * for a repaint, and for a new layout pass too where the size hint depends on the text. Elided and
 * wrapped lines are worked out afresh from the current width and not stored, so a resize leaves
 * nothing stale. The bar differs in that a timer-driven animation moves its drawn length between a
 * start and a target, and painting reads only the drawn length.
 */
#include "shell/components/widget_kit.h"

#include <QChildEvent>
#include <QFontMetricsF>
#include <QLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/calendar.h"
#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/chart_kit.h"
#include "draw/style.h"
#include "shell/components/motion.h"

namespace tamsindor::kit {

QLabel* makeLabel(const QString& text, double pointSize, QFont::Weight weight, const QColor& color, bool rounded,
                  QWidget* parent) {
  // The outer namespace must be spelled out: a bare makeLabel would find only this namespace's own
  // function, which takes other arguments.
  return tamsindor::makeLabel(text, tamsindor::font(pointSize, weight, rounded), color, parent);
}

// --- ElidedLabel ---

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
  setFont(font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

void ElidedLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  // The size hints are measured from the text, so the layout has to ask again; a repaint alone
  // would keep the old width.
  updateGeometry();
  update();
}

namespace {

bool isLineBreak(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// One line: line and paragraph breaks read as spaces.
QString singleLine(const QString& text) {
  QString line = text;
  // Characters are swapped one for one, so the length stays the same and "\r\n" becomes two
  // spaces.
  for (QChar& c : line) {
    if (isLineBreak(c)) c = QLatin1Char(' ');
  }
  return line;
}

// The paragraphs between line breaks, "\r\n" counting as one; empty ones kept.
QStringList paragraphsOf(const QString& text) {
  // "a\r\n\nb" gives "a", "" and "b". A break at the very end leaves an empty last paragraph, and
  // an empty text gives one empty paragraph, so the list is never empty.
  QStringList paragraphs;
  qsizetype start = 0;
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (!isLineBreak(text[at])) continue;
    paragraphs.append(text.mid(start, at - start));
    // Steps onto the "\n" of a pair; the loop's own increment then passes it, so the pair does not
    // yield an extra empty paragraph.
    if (text[at] == QLatin1Char('\r') && at + 1 < text.size() && text[at + 1] == QLatin1Char('\n')) ++at;
    start = at + 1;
  }
  paragraphs.append(text.mid(start));
  return paragraphs;
}

// A date format without its weekday ("dddd") and the separators after it. Nothing that stood
// around a weekday can join into another one: a "d" before it would have started the weekday.
QString withoutWeekday(const QString& pattern) {
  const QString weekday = QStringLiteral("dddd");
  QString rest;
  // The header has no increment because both branches move the position themselves. "dddd, MMMM d,
  // yyyy" loses "dddd" and then ", ", leaving "MMMM d, yyyy"; the single "d" is copied since it
  // does not match four.
  for (qsizetype at = 0; at < pattern.size();) {
    if (QStringView(pattern).sliced(at).startsWith(weekday)) {
      at += weekday.size();
      while (at < pattern.size() && (charts::isDateFormatSpace(pattern[at]) || pattern[at] == QLatin1Char(',') || pattern[at] == QLatin1Char('.'))) ++at;
    } else {
      rest += pattern[at++];
    }
  }
  return rest;
}

}  // namespace

QString ElidedLabel::shownText() const {
  return QFontMetricsF(font()).elidedText(singleLine(text_), Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Rounded up with a pixel to spare, so that a label given exactly its hint does not elide its
  // own text: 50.2 becomes 52.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(singleLine(text_)))) + 1,
          static_cast<int>(std::ceil(metrics.height()))};
}

QSize ElidedLabel::minimumSizeHint() const {
  const QFontMetricsF metrics(font());
  // Room for the ellipsis alone, so a tight layout may shrink the label until no letter is left.
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("\u2026")))) + 1,
          static_cast<int>(std::ceil(metrics.height()))};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

// --- LimitedTextLabel ---

LimitedTextLabel::LimitedTextLabel(const QString& text, const QFont& font, const QColor& color, int maxLines,
                                   QWidget* parent)
    : QWidget(parent), text_(text), color_(color), maxLines_(std::max(1, maxLines)) {
  setFont(font);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_);
}

void LimitedTextLabel::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

// Both heightForWidth and paintEvent take their lines from here, which keeps the reserved height
// and the drawn text in step. An empty text or a width of 0 or less gives no lines.
QStringList LimitedTextLabel::linesForWidth(int width) const {
  QStringList lines;
  if (text_.isEmpty() || width <= 0) return lines;
  const QFontMetricsF metrics(font());
  // Line breaks in the text start new lines; each paragraph wraps at word boundaries (or
  // anywhere, for a word longer than the line).
  const QStringList paragraphs = paragraphsOf(text_);
  for (int p = 0; p < paragraphs.size(); ++p) {
    const QString& paragraph = paragraphs[p];
    QTextLayout layout(paragraph, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    bool first = true;
    for (;;) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The width decides where the line breaks, so it must be set before the line's length is
      // read below.
      line.setLineWidth(width);
      // The constructor raises the limit to at least 1, so this index is never negative and the
      // cap always applies. With a limit of 2, "a\nb\nc" gives "a" and then "b c": the paragraphs
      // left over are joined with spaces, and an ellipsis appears only if they do not fit.
      if (lines.size() == maxLines_ - 1) {
        // The last line allowed: everything left, cut to fit.
        QString rest = paragraph.mid(line.textStart());
        for (int q = p + 1; q < paragraphs.size(); ++q) rest += QLatin1Char(' ') + paragraphs[q];
        lines << metrics.elidedText(rest, Qt::ElideRight, width);
        layout.endLayout();
        return lines;
      }
      // A wrapped line's length includes the space it broke at, which trimming removes.
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
      first = false;
    }
    layout.endLayout();
    if (first) lines << QString();  // an empty paragraph is an empty line
  }
  return lines;
}

int LimitedTextLabel::heightForWidth(int width) const {
  // Counts at least one line, so a label with no text still holds one line's height and the layout
  // does not jump when text arrives.
  const qsizetype count = std::max<qsizetype>(1, linesForWidth(width).size());
  return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * static_cast<double>(count)));
}

QSize LimitedTextLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const int wide = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1;
  // A long text asks for 240 pixels and the height it wraps to there, instead of one very wide
  // row: 600 pixels of text hints 240.
  const int w = std::min(wide, 240);
  return {w, heightForWidth(w)};
}

QSize LimitedTextLabel::minimumSizeHint() const {
  const QFontMetricsF metrics(font());
  return {static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("W\u2026")))),
          static_cast<int>(std::ceil(metrics.lineSpacing()))};
}

void LimitedTextLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(color_);
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  const QStringList lines = linesForWidth(width());
  double y = 0.0;
  for (const QString& line : lines) {
    // Drawing at a point places the baseline there, so the ascent is added to bring the top of the
    // first line to 0.
    painter.drawText(QPointF(0.0, y + metrics.ascent()), line);
    y += metrics.lineSpacing();
  }
}

// --- Backdrop ---

Backdrop::Backdrop(QColor fill, double cornerRadius, QColor outline, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), cornerRadius_(cornerRadius), outline_(std::move(outline)) {}

void Backdrop::setFill(const QColor& fill) {
  if (fill == fill_) return;
  fill_ = fill;
  update();
}

void Backdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, QRectF(rect()), cornerRadius_, fill_, outline_);
}

Backdrop* tintedSymbolDisc(const QString& symbol, const QColor& color, double pointSize, int diameter,
                           QWidget* parent, SymbolView** symbolView) {
  // The negative radius asks for a capsule, which on the square size set below is a circle. The
  // invalid outline colour means no outline.
  auto* disc = new Backdrop(withAlpha(color, 0.15), -1, QColor(), parent);
  disc->setFixedSize(diameter, diameter);
  auto* view = new SymbolView(symbol, color, pointSize, 0, disc);
  auto* layout = new QVBoxLayout(disc);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view, 0, Qt::AlignCenter);
  // The view is a child of the disc and is deleted with it, so the caller's pointer is good only
  // as long as the disc lives.
  if (symbolView != nullptr) *symbolView = view;
  return disc;
}

// --- LayoutButton ---

LayoutButton::LayoutButton(QColor fill, double cornerRadius, QColor outline, QWidget* parent)
    : QAbstractButton(parent), fill_(std::move(fill)), cornerRadius_(cornerRadius), outline_(std::move(outline)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LayoutButton::sizeHint() const { return layout() != nullptr ? layout()->sizeHint() : QSize(16, 16); }

void LayoutButton::childEvent(QChildEvent* event) {
  // The label's parts never take the pointer: a press anywhere on the button presses it.
  if (event->added() && event->child()->isWidgetType()) {
    // The child may still be under construction when this event comes, so only what belongs to
    // QWidget may be used on it. The attribute covers the child's own children as well.
    static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QAbstractButton::childEvent(event);
}

void LayoutButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QPainterPath shape = roundedPanelShape(QRectF(rect()), cornerRadius_, outline_.isValid());
  if (fill_.isValid()) painter.fillPath(shape, fill_);
  // A faint white over the fill while pressed, painted before the outlines so that they keep their
  // colour.
  if (isDown()) painter.fillPath(shape, QColor(255, 255, 255, 18));
  if (outline_.isValid()) {
    painter.setPen(QPen(outline_, 1.0));
    painter.drawPath(shape);
  }
  // Drawn last on the same path, so the focus colour covers the ordinary outline.
  if (hasFocus()) {
    painter.setPen(QPen(Theme::blue(), 1.0));
    painter.drawPath(shape);
  }
}

// --- SpringBar ---

namespace {

// Values above 1 pass through. A NaN must not: it equals nothing, itself included, so
// setFraction's comparison would never match and the drawn length would become NaN too.
double sanitisedFraction(double value) { return std::isfinite(value) && value > 0 ? value : 0.0; }

}  // namespace

SpringBar::SpringBar(QColor track, QColor fill, int height, double cornerRadius, double response, double damping,
                     QWidget* parent)
    : QWidget(parent),
      track_(std::move(track)),
      fill_(std::move(fill)),
      cornerRadius_(cornerRadius),
      response_(response),
      damping_(damping),
      animation_(new QVariantAnimation(this)) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const int duration = springSettleMilliseconds(response_, damping_);
  animation_->setDuration(duration);
  // The animation itself only runs evenly from 0 to 1 as a clock; the handler below turns that
  // into the spring's motion.
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this, duration](const QVariant& value) {
    const double along = springEased(value.toDouble(), duration / 1000.0, response_, damping_);
    // From 0.2 to 0.6 with the spring at 0.5, the drawn length is 0.2 + 0.4 * 0.5 = 0.4.
    shown_ = start_ + (target_ - start_) * along;
    update();
  });
}

bool SpringBar::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void SpringBar::setFraction(double fraction, bool animate) {
  const double target = sanitisedFraction(fraction);
  // The same target counts as done only at rest. During a run the call goes on, so it can snap to
  // the end or restart the spring from where the bar is.
  if (target == target_ && !isAnimating()) {
    shown_ = target;
    return;
  }
  // Stopped before the target changes, because the handler reads start_ and target_ on every tick
  // and would mix the old run with the new goal.
  animation_->stop();
  target_ = target;
  if (animate) {
    // Starts from the length now drawn, so a change midway does not jump: at 0.3 on the way to
    // 0.8, a new target of 0.1 runs from 0.3.
    start_ = shown_;
    animation_->start();
  } else {
    shown_ = target_;
  }
  update();
}

void SpringBar::setFillColor(const QColor& fill) {
  fill_ = fill;
  update();
}

void SpringBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  // A radius of 8 on a bar 6 high becomes 3. The fill's width may exceed the box by this radius,
  // which pushes its rounded end out of sight: at 1.5 of 200 pixels it is 203 wide and meets the
  // edge flat.
  const double radius = std::min(cornerRadius_, box.height() / 2.0);
  QPainterPath track;
  track.addRoundedRect(box, radius, radius);
  painter.fillPath(track, track_);
  // A spring may swing a little past 0 on the way down: nothing is drawn then.
  const double width = std::min(std::max(shown_, 0.0) * box.width(), box.width() + radius);
  if (width <= 0.0) return;
  QPainterPath fill;
  // A very short fill gets a smaller radius, half its width, so a width of 4 is rounded by 2 and
  // not by 3.
  fill.addRoundedRect(QRectF(box.left(), box.top(), width, box.height()), std::min(radius, width / 2.0),
                      std::min(radius, width / 2.0));
  painter.fillPath(fill, fill_);
}

// --- Pages ---

QScrollArea* fillWithScrollPage(QWidget* view, QWidget* page) {
  QPalette background = view->palette();
  background.setColor(QPalette::Window, Theme::background());
  view->setPalette(background);
  view->setAutoFillBackground(true);

  auto* scroll = new QScrollArea(view);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page takes the viewport's width. With the horizontal bar off, a page whose minimum width
  // is larger would have its right side cut off.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->viewport()->setPalette(background);
  scroll->viewport()->setAutoFillBackground(true);
  // The scroll area takes ownership of the page and deletes it with itself.
  scroll->setWidget(page);
  // A widget holds one layout only, so the view must come here without one.
  auto* outer = new QVBoxLayout(view);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  return scroll;
}

// --- Dates ---

QString fullDateText(Date date, const QLocale& locale) {
  return locale.toString(calendar::localDate(date), QLocale::LongFormat);
}

QString abbreviatedDateText(Date date, const QLocale& locale) {
  // The locale's long pattern without the weekday and with the short month name: "MMM d, yyyy"
  // in U.S. English, "d. MMM yyyy" in German.
  QString pattern = locale.dateFormat(QLocale::LongFormat);
  // The order matters: a weekday at the end, as in "d MMMM yyyy, dddd", leaves "yyyy, ", and the
  // comma is at the end only after trimming.
  pattern = withoutWeekday(pattern);
  pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
  pattern = pattern.trimmed();
  while (pattern.endsWith(QLatin1Char(','))) pattern.chop(1);
  // If no year or month is left in the pattern, the locale's short format is used whole.
  if (!pattern.contains(QLatin1Char('y')) || !pattern.contains(QLatin1Char('M'))) {
    pattern = locale.dateFormat(QLocale::ShortFormat);
  }
  return locale.toString(calendar::localDate(date), pattern);
}

}  // namespace tamsindor::kit
