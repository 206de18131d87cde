/*
 * Provides text colouring, plain labels, Enter handling for buttons, and two small painted
 * widgets. The widgets take their size from constructor arguments and draw themselves from stored
 * values or the theme, so changing a symbol needs a repaint but no new layout.
 */
#include "shell/components/primitives.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <utility>

#include "core/theme.h"
#include "draw/icons.h"

namespace tamsindor {

bool clickOnEnter(QAbstractButton& button, const QKeyEvent& event) {
  if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) return false;
  // Enter on the number pad carries KeypadModifier, so that one is masked out; Ctrl+Enter and the
  // like are left to the caller.
  if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  // A disabled button ignores click(), yet the key still counts as handled.
  button.click();
  return true;
}

void setTextColor(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    // Without a colour group this sets all of them, so the text keeps this colour when disabled or
    // in an inactive window.
    palette.setColor(role, color);
  }
  widget->setPalette(palette);
}

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Set before the text, so that a string with tags is never taken for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  setTextColor(label, color);
  return label;
}

// --- SymbolView ---

SymbolView::SymbolView(QString symbolName, QColor color, double pointSize, int frameWidth, QWidget* parent)
    : QWidget(parent),
      symbolName_(std::move(symbolName)),
      color_(std::move(color)),
      side_(symbolPixelSize(pointSize)),
      frameWidth_(frameWidth) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString& symbolName, const QColor& color) {
  if (symbolName == symbolName_ && color == color_) return;
  symbolName_ = symbolName;
  color_ = color;
  update();
}

// A frame narrower than the symbol is widened to it: side 16 with frame 0 gives 16 by 16, with
// frame 24 it gives 24 by 16.
QSize SymbolView::sizeHint() const { return {std::max(side_, frameWidth_), side_}; }

void SymbolView::paintEvent(QPaintEvent*) {
  if (side_ <= 0) return;
  QPainter painter(this);
  // Whole pixels, so that the symbol's drawing stays sharp.
  const QRect box((width() - side_) / 2, (height() - side_) / 2, side_, side_);
  // The pixel ratio is asked at each paint, as the window may move to a screen of another density.
  painter.drawPixmap(box, symbolPixmap(symbolName_, color_, side_, devicePixelRatioF()));
}

// --- Rule ---

Rule::Rule(Qt::Orientation orientation, int length, QWidget* parent) : QWidget(parent) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    // Without a length the height is left to the surrounding layout.
    if (length > 0) setFixedHeight(length);
  }
}

void Rule::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::border());
}

}  // namespace tamsindor
