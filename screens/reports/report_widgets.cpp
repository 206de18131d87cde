/*
 * Draws the small widgets of the reports screen and handles their keys. The two buttons first
 * offer a key press to the shared Enter handling and pass on what they don't use, so a key press
 * and a mouse click both end in the same clicked signal. The painted widgets keep their colours
 * and sizes as plain members and draw them afresh on each paint. The empty state is put together
 * from ordinary labels in a column.
 */
#include "screens/reports/report_widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor::reports {

// --- MenuButton ---

void MenuButton::keyPressEvent(QKeyEvent* event) {
  if (clickOnEnter(*this, *event)) return;
  // Only a bare Down counts; with Shift, Ctrl or another modifier held the key goes on to the base
  // class.
  if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  LayoutButton::keyPressEvent(event);
}

// --- TextButton ---

TextButton::TextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setText(text);
  setFont(font);
  setAccessibleName(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setPadding(int horizontal, int vertical) {
  horizontal_ = horizontal;
  vertical_ = vertical;
  // Both calls are needed: updateGeometry makes the layout ask for the size hint again, update
  // only repaints at the size the button already has.
  updateGeometry();
  update();
}

void TextButton::setLook(const QFont& font, const QColor& color, const QColor& fill) {
  setFont(font);
  color_ = color;
  fill_ = fill;
  updateGeometry();
  update();
}

QSize TextButton::sizeHint() const {
  const QFontMetrics metrics(font());
  // Room for the widest weight, so that a change of weight does not move the neighbours.
  QFont bold = font();
  bold.setWeight(QFont::DemiBold);
  const int width = std::max(metrics.horizontalAdvance(text()), QFontMetrics(bold).horizontalAdvance(text()));
  // With the padding of 20 and 8 that the report type selector sets, the button is 44 wider than
  // the text at its wider weight and 18 higher than a line of it.
  return {width + 2 * horizontal_ + 4, metrics.height() + 2 * vertical_ + 2};
}

void TextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box = QRectF(rect());
  if (fill_.isValid() && fill_.alpha() > 0) painter.fillRect(box, fill_);
  if (isDown()) painter.fillRect(box, QColor(255, 255, 255, 18));
  painter.setFont(font());
  painter.setPen(isEnabled() ? color_ : withOpacity(color_, 0.4));
  painter.drawText(box, Qt::AlignCenter, text());
  if (hasFocus()) {
    // On a blue fill a blue ring would not show: the ring is drawn inside in the text's colour.
    const bool filled = fill_.isValid() && fill_.alpha() > 0;
    painter.setPen(QPen(filled ? color_ : Theme::blue(), filled ? 1.5 : 1.0));
    painter.drawPath(roundedPanelShape(filled ? box.adjusted(2, 2, -2, -2) : box, 4, true));
  }
}

void TextButton::keyPressEvent(QKeyEvent* event) {
  if (clickOnEnter(*this, *event)) return;
  QAbstractButton::keyPressEvent(event);
}

// --- StatusFrame ---

StatusFrame::StatusFrame(const QColor& tint, bool outlined, QWidget* parent)
    : QWidget(parent), tint_(tint), outlined_(outlined) {}

void StatusFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, QRectF(rect()), 8, withAlpha(tint_, 0.1), outlined_ ? withAlpha(tint_, 0.3) : QColor());
}

// --- ComparisonBar ---

ComparisonBar::ComparisonBar(const QColor& color, double fraction, QWidget* parent)
    : QWidget(parent), color_(color), fraction_(std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0) {
  // A fraction that is NaN or infinite has already become 0 here, so a ratio of 0 to 0 draws an
  // empty track; 1.7 is held to 1 and fills it.
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ComparisonBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF track(rect());
  painter.fillPath(roundedPanelShape(track, 3, false), Theme::surfaceRaised());
  if (fraction_ > 0) {
    // The bar is a share of the current width, so it follows a resize: at 0.25 on a track 200 wide
    // it is 50 wide. At 0 it is left out altogether.
    painter.fillPath(roundedPanelShape(QRectF(0, 0, track.width() * fraction_, track.height()), 3, false), color_);
  }
}

// --- Empty state ---

QWidget* makeEmptyState(const QString& symbol, const QStringList& texts, int padding, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, padding, 0, padding);
  column->setSpacing(8);
  column->addWidget(new SymbolView(symbol, withAlpha(Theme::blue(), 0.4), 28, 0, box), 0, Qt::AlignHCenter);
  // The first text is the headline and gets the larger size. An empty list leaves just the symbol.
  for (int i = 0; i < texts.size(); ++i) {
    QLabel* label = makeLabel(texts[i], tamsindor::font(i == 0 ? 13 : 11), Theme::textTertiary(), box);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
  }
  return box;
}

}  // namespace tamsindor::reports
