#pragma once
// The fixed dark palette and the focus gradient.
#include <QColor>
#include <QLinearGradient>
#include <QString>

namespace tamsindor {

// Hex colour text to an sRGB colour: "#RRGGBB", "AARRGGBB"; any other length is opaque black.
QColor colorFromHex(QStringView text);

namespace Theme {
const QColor& green();
const QColor& blue();
const QColor& red();
const QColor& amber();
const QColor& orange();
const QColor& violet();
const QColor& teal();
const QColor& background();
const QColor& surface();
const QColor& surfaceRaised();
const QColor& surfaceAlt();
const QColor& textPrimary();
const QColor& textSecondary();
const QColor& textTertiary();
const QColor& border();
const QColor& textMuted();
// green to teal, top-leading to bottom-trailing, in object-bounding-box coordinates.
const QLinearGradient& focusGradient();
}  // namespace Theme

}  // namespace tamsindor
