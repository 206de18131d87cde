#pragma once
// An on/off switch: a capsule with a knob, blue when on. Space flips it from the keyboard, and it
// marks its own keyboard focus. A locked switch (one that only previews a value) takes clicks and
// keys but never changes.
#include <QAbstractButton>

namespace tamsindor {

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  void setLocked(bool locked) { locked_ = locked; }
  bool isLocked() const { return locked_; }

  QSize sizeHint() const override { return {32, 19}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

 private:
  bool locked_ = false;
};

}  // namespace tamsindor
