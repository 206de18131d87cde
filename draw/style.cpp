// Fonts and colours only (QtGui): the desktop widget links this file without Qt Widgets.
#include "draw/style.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tamsindor {

namespace {
// The screens are laid out in design points of one logical pixel each, and text must keep its
// size relative to that layout: a design point of text is one logical pixel too, so Qt's font
// points (1/72 inch) are scaled by the device's logical resolution.
QFont sizedFont(double pointSize, QFont::Weight weight, int logicalDpi) {
  QFont f = QGuiApplication::font();
  const double dpi = logicalDpi > 0 ? logicalDpi : 96.0;
  if (std::isfinite(pointSize) && pointSize > 0) f.setPointSizeF(pointSize * 72.0 / dpi);
  f.setWeight(weight);
  return f;
}

int screenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}
}  // namespace

QFont font(double pointSize, QFont::Weight weight, bool rounded) {
  Q_UNUSED(rounded);
  return sizedFont(pointSize, weight, screenDpi());
}

QFont deviceFont(const QPaintDevice* device, double pointSize, QFont::Weight weight, bool rounded) {
  Q_UNUSED(rounded);
  return sizedFont(pointSize, weight, device != nullptr ? device->logicalDpiY() : 96);
}

QFont painterFont(const QPainter& painter, double pointSize, QFont::Weight weight, bool rounded) {
  return deviceFont(painter.device(), pointSize, weight, rounded);
}

QColor withOpacity(const QColor& color, double opacity) {
  QColor c = color;
  c.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return c;
}

QColor withAlpha(const QColor& color, double alpha) {
  QColor c = color;
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

}  // namespace tamsindor
