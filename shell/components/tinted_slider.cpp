/*
 * Replaces the stock slider's drawing and left-button handling while the base class keeps the
 * value, the range and the keys. Painting maps the value to an x position and moveTo() maps an x
 * position back to a value. Both use the same inset and span, so they must be changed together or
 * the knob will not land under the pointer.
 */
#include "shell/components/tinted_slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/theme.h"
#include "draw/style.h"

namespace tamsindor {

namespace {
constexpr double kKnob = 18.0;
constexpr double kTrack = 4.0;
}  // namespace

TintedSlider::TintedSlider(QColor color, QWidget* parent) : QSlider(Qt::Horizontal, parent), color_(std::move(color)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(24);
}

void TintedSlider::setColor(const QColor& color) {
  color_ = color;
  update();
}

void TintedSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The inset of half a knob plus 2 pixels keeps the knob inside at both ends. At a width of 200
  // the track runs from 11 to 189, a span of 178.
  const double left = kKnob / 2.0 + 2.0;
  const double right = width() - kKnob / 2.0 - 2.0;
  const double span = std::max(1.0, right - left);
  const double cy = height() / 2.0;
  // At least 1, since a slider whose minimum equals its maximum would otherwise divide by zero.
  const int range = std::max(1, maximum() - minimum());
  const double at = left + span * (value() - minimum()) / range;

  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::border());
  painter.drawRoundedRect(QRectF(left, cy - kTrack / 2.0, span, kTrack), kTrack / 2.0, kTrack / 2.0);
  painter.setBrush(color_);
  painter.drawRoundedRect(QRectF(left, cy - kTrack / 2.0, at - left, kTrack), kTrack / 2.0, kTrack / 2.0);

  const QRectF knob(at - kKnob / 2.0, cy - kKnob / 2.0, kKnob, kKnob);
  if (hasFocus()) {
    // Three pixels more on each side make the ring 24 across, exactly the fixed height of the
    // widget.
    painter.setBrush(withAlpha(color_, 0.35));
    painter.drawEllipse(knob.adjusted(-3, -3, 3, 3));
  }
  painter.setBrush(Qt::white);
  painter.drawEllipse(knob);
  painter.setBrush(color_);
  painter.drawEllipse(knob.adjusted(6, 6, -6, -6));
}

void TintedSlider::moveTo(double x) {
  const double left = kKnob / 2.0 + 2.0;
  const double span = std::max(1.0, width() - kKnob - 4.0);
  // A drag may leave the widget; clamping holds the value at the nearer end. Within it, x = 60 at
  // a width of 200 gives 49 / 178 = 0.275, which is 28 on a range of 0 to 100.
  const double share = std::clamp((x - left) / span, 0.0, 1.0);
  setValue(minimum() + static_cast<int>(std::lround(share * (maximum() - minimum()))));
}

void TintedSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QSlider::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // The down state marks a drag: the move and release handlers ignore events without it.
  setSliderDown(true);
  moveTo(event->position().x());
  event->accept();
}

void TintedSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown()) return;
  moveTo(event->position().x());
  event->accept();
}

void TintedSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!isSliderDown()) return;
  // The last position is applied before the slider is let go, so whoever hears sliderReleased
  // reads the final value.
  moveTo(event->position().x());
  setSliderDown(false);
  event->accept();
}

}  // namespace tamsindor
