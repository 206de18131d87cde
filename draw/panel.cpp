/*
 * Draws registry symbols as pixmaps and rounded panels as paths; a panel's fill and outline share
 * one path, so their edges agree.
 */
#include "draw/panel.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

#include "draw/icons.h"

namespace tamsindor {

void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color, double pointSize,
                qreal devicePixelRatio) {
  const int side = symbolPixelSize(pointSize);
  const QPixmap pixmap = symbolPixmap(name, color, side, devicePixelRatio);
  if (pixmap.isNull()) return;
  const QRectF target(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
  // The source rectangle counts device pixels, the target painter units: a side of 16 at ratio 2
  // squeezes 32 by 32 pixels into 16 by 16.
  painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

QPainterPath roundedPanelShape(const QRectF& rect, double cornerRadius, bool outlined) {
  const QRectF box = outlined ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
  // Taken after the inset: an outlined 200 by 40 panel has a limit of 19.5, not 20.
  const double limit = std::min(box.width(), box.height()) / 2.0;
  const double radius = cornerRadius < 0 ? limit : std::min(cornerRadius, limit);
  QPainterPath shape;
  shape.addRoundedRect(box, radius, radius);
  return shape;
}

void paintRoundedPanel(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& fill,
                       const QColor& outline) {
  const QPainterPath shape = roundedPanelShape(rect, cornerRadius, outline.isValid());
  painter.fillPath(shape, fill);
  if (outline.isValid()) {
    painter.save();
    painter.setPen(QPen(outline, 1.0));
    // Without this, drawPath would also fill the shape with the caller's brush, covering the fill.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
  }
}

}  // namespace tamsindor
