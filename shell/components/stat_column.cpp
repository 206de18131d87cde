/*
 * Paints a value over a caption without child labels. Measuring and drawing both go to shared
 * painter functions fed from the same members, so the size hint follows the texts that are
 * painted. Text changes pass through changed(), which renews the accessible texts, the layout and
 * the picture together.
 */
#include "shell/components/stat_column.h"

#include <QPainter>
#include <cmath>

#include "draw/painters.h"

namespace tamsindor {

StatColumn::StatColumn(const QString& value, const QColor& color, const QString& label, QWidget* parent)
    : QWidget(parent), value_(value), color_(color), label_(label) {
  // Every column gets the same share of a row, whatever its texts.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setHorizontalStretch(1);
  setSizePolicy(policy);
  changed();
}

void StatColumn::setValue(const QString& value) {
  value_ = value;
  changed();
}

// A colour does not alter the size, so a repaint is enough and the layout is left alone.
void StatColumn::setColor(const QColor& color) {
  color_ = color;
  update();
}

void StatColumn::setLabel(const QString& label) {
  label_ = label;
  changed();
}

void StatColumn::changed() {
  setAccessibleName(label_);
  setAccessibleDescription(value_);
  updateGeometry();
  update();
}

QSize StatColumn::sizeHint() const {
  const QSizeF size = statColumnSize(this, value_, label_);
  // Rounded up, so that a width of 41.2 asks for 42 pixels rather than losing a fraction of the
  // text.
  return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize StatColumn::minimumSizeHint() const { return sizeHint(); }

void StatColumn::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintStatColumn(painter, QRectF(rect()), value_, color_, label_);
}

QWidget* statColumn(const QString& value, const QColor& color, const QString& label, QWidget* parent) {
  return new StatColumn(value, color, label, parent);
}

}  // namespace tamsindor
