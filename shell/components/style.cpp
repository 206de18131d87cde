// Fonts only (QtGui): the desktop widget links this file without Qt Widgets.
#include "shell/components/style.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

namespace tamsindor {

QFont font(double pointSize, QFont::Weight weight, bool rounded) {
  Q_UNUSED(rounded);
  QFont f = QGuiApplication::font();
  // Qt rejects sizes of zero or less, so an unusable size keeps that of the application font.
  if (std::isfinite(pointSize) && pointSize > 0) f.setPointSizeF(pointSize);
  f.setWeight(weight);
  return f;
}

QFont deviceFont(const QPaintDevice* device, double pointSize, QFont::Weight weight, bool rounded) {
  QFont f = font(pointSize, weight, rounded);
  const int dpi = device != nullptr ? device->logicalDpiY() : 96;
  // Qt turns points into pixels by the device's resolution, and this factor cancels it: 11 points
  // at 192 dpi become 5.5, which is the same 14.7 pixels as 11 points at 96.
  if (dpi > 0 && std::isfinite(pointSize) && pointSize > 0) f.setPointSizeF(pointSize * 96.0 / dpi);
  return f;
}

QFont painterFont(const QPainter& painter, double pointSize, QFont::Weight weight, bool rounded) {
  return deviceFont(painter.device(), pointSize, weight, rounded);
}

}  // namespace tamsindor
