#pragma once
// A horizontal slider drawn in a chosen colour, with a visible focus ring; the arrow keys, Page
// Up/Down, Home and End move it. The goal sheet and the settings use it.
#include <QColor>
#include <QSize>
#include <QSlider>

class QMouseEvent;
class QPaintEvent;

namespace tamsindor {

// A horizontal slider drawn in one colour: the part up to the knob filled, the rest a plain track.
// A press anywhere on it moves the knob there.
class TintedSlider : public QSlider {
  Q_OBJECT

 public:
  explicit TintedSlider(QColor color, QWidget* parent = nullptr);

  const QColor& color() const { return color_; }
  void setColor(const QColor& color);

  QSize sizeHint() const override { return {200, 24}; }
  QSize minimumSizeHint() const override { return {60, 24}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void moveTo(double x);
  QColor color_;
};

}  // namespace tamsindor
