/*
 * Draws a two-state button as a capsule with a knob, leaving clicks, keys and the checked state to
 * QAbstractButton. The lock acts at one point only, the step that would flip the state, so a
 * locked switch still takes focus and shows presses.
 */
#include "shell/components/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>

#include "core/theme.h"
#include "shell/components/primitives.h"

namespace tamsindor {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The base class calls this for a user's click or key. setChecked() does not pass through here, so
// code can still set a locked switch.
void ToggleSwitch::nextCheckState() {
  if (!locked_) QAbstractButton::nextCheckState();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The track sits 2 px inside the widget, leaving room for the focus ring around it.
  const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
  const double radius = track.height() / 2.0;
  const QColor fill = isChecked() ? Theme::blue() : Theme::surfaceRaised();
  painter.setPen(isChecked() ? Qt::NoPen : QPen(Theme::border(), 1.0));
  painter.setBrush(fill);
  // The half-pixel inset puts the one-pixel outline on whole pixels, which keeps it sharp.
  painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  if (isDown()) painter.fillPath(roundedPanelShape(track, -1, false), QColor(255, 255, 255, 24));

  const double knob = track.height() - 4.0;
  // At 32 by 19 the track spans 2 to 30 and the knob is 11 wide, so it starts at 4 when off and at
  // 17 when on.
  const double x = isChecked() ? track.right() - 2.0 - knob : track.left() + 2.0;
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2.0, knob, knob));

  if (hasFocus()) {
    painter.setPen(QPen(Theme::textPrimary(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), height() / 2.0, height() / 2.0);
  }
}

}  // namespace tamsindor
