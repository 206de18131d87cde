#pragma once
// Rounded panels and registry symbols drawn on any QPainter: what cards, read-outs and backdrops
// paint behind them in a widget, an image or a PDF page alike.
#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace tamsindor {

// Draws the symbol `name` at the size that goes with text of `pointSize` points, centred in `box`.
void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color, double pointSize,
                qreal devicePixelRatio);

// The shape of a rounded panel filling `rect`. An `outlined` panel is inset by half a pixel, so
// that a 1-px outline stroked along it lies on the panel's edge, inside `rect`. The corner radius
// is held to half the smaller side; a negative one makes a capsule.
QPainterPath roundedPanelShape(const QRectF& rect, double cornerRadius, bool outlined);
// Fills that shape with `fill` and, when `outline` is valid, strokes a 1-px outline in it over
// the fill.
void paintRoundedPanel(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& fill,
                       const QColor& outline);

}  // namespace tamsindor
