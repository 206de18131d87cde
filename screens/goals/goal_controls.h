#pragma once
// The controls of the goal screens that the shared components do not have: a button on the focus
// gradient, a category tile (the switch and the slider drawn in a chosen colour are shared
// components), and the goal card's progress bar as assistive technology reads it. Each control
// shows a visible focus ring and works from the keyboard (Space presses the buttons; the arrow
// keys, Page Up/Down, Home and End move the slider).
#include <QAbstractButton>
#include <QColor>
#include <QSlider>
#include <QString>
#include <cstdint>

#include "core/model.h"
#include "shell/components/tinted_slider.h"
#include "shell/components/widget_kit.h"

namespace tamsindor::goalparts {

// A button whose label is the layout the owner gives it, on the focus gradient (green to teal).
class GradientButton : public kit::LayoutButton {
  Q_OBJECT

 public:
  explicit GradientButton(double cornerRadius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double cornerRadius_;
};

// One category of the add-goal sheet: its symbol and label on a rounded tile, filled with the
// category's colour while selected.
class CategoryTile : public QAbstractButton {
  Q_OBJECT

 public:
  CategoryTile(AppCategory category, QString label, QString symbol, QWidget* parent = nullptr);

  AppCategory category() const { return category_; }
  const QString& label() const { return label_; }
  const QString& symbol() const { return symbol_; }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppCategory category_;
  QString label_;
  QString symbol_;
  bool selected_ = false;
};

// A rounded text-field frame: Theme::surfaceRaised with a 1-px border, the border blue while a
// widget inside it has the keyboard focus.
class FieldFrame : public QWidget {
  Q_OBJECT

 public:
  FieldFrame(double cornerRadius, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double cornerRadius_;
};

// The goal card's progress bar, one element for assistive technology: a progress indicator whose
// name is the accessible name, whose value is the text given here ("30m of 2h, 25 percent") and
// whose number, for tools that read one, is the percentage from 0 to 100.
class GoalProgressBar : public kit::SpringBar {
  Q_OBJECT

 public:
  explicit GoalProgressBar(QWidget* parent = nullptr);

  const QString& accessibleValue() const { return accessibleValue_; }
  int64_t accessiblePercent() const { return accessiblePercent_; }
  // Tells assistive technology (when any listens) when the value changes.
  void setAccessibleValue(const QString& text, int64_t percent);

 private:
  QString accessibleValue_;
  int64_t accessiblePercent_ = 0;
};

}  // namespace tamsindor::goalparts
