#pragma once
// The score ring and the stat column as plain drawing functions on any QPainter (a widget, an image,
// a PDF page). QtGui only: the desktop widget links these without Qt Widgets, so that it draws the
// very same ring and columns as the application.
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>

class QPaintDevice;
class QPainter;

namespace tamsindor {

// The centre number of the ring: the score as a decimal integer, or "—" without data.
QString scoreRingNumberText(int64_t score, bool hasData);
// The band word under the number: "Excellent" ... "Needs Work", or "No data yet" without data.
QString scoreRingRatingText(int64_t score, bool hasData);
// What assistive technology reads for the ring: "72 out of 100, Great", or "No data yet".
QString scoreRingAccessibilityValue(int64_t score, bool hasData);
// The arc's length at rest as a fraction of the circle: score / 100 within 0...1, 0 without data.
double scoreRingFraction(int64_t score, bool hasData);

// Draws the ring on the circle inscribed in `square` (its side is the ring's size). Every stroke is
// centred on that circle, so half of `lineWidth` lies outside `square`: leave that room around it.
//   - the track: the full circle in Theme::textMuted, flat caps;
//   - the arc (only when `hasData`): from 12 o'clock clockwise over `arcFraction` of the circle
//     (clamped to 0...1; an animation passes its current value, a still picture
//     scoreRingFraction()), round caps, shaded from scoreColor(score) at 60% opacity at its start
//     to full opacity once round;
//   - when `showLabel`: the number (bold, rounded) over the rating word (medium), 2 units apart,
//     their font sizes 0.28 and 0.095 of the ring's side in the painter's units, so that the label
//     keeps its proportion to the ring on every device.
void paintScoreRing(QPainter& painter, const QRectF& square, int64_t score, double lineWidth,
                    bool showLabel, bool hasData, double arcFraction);

// Draws a stat column centred in `rect`: `value` at 14 pt bold in `color` over `label` at 9 pt in
// Theme::textTertiary, 2 points apart; texts too wide for `rect` are elided.
void paintStatColumn(QPainter& painter, const QRectF& rect, const QString& value, const QColor& color,
                     const QString& label);
// The smallest size that shows a stat column's texts in full when drawn on `device` (a null device
// counts as a 96-dpi screen).
QSizeF statColumnSize(const QPaintDevice* device, const QString& value, const QString& label);

}  // namespace tamsindor
