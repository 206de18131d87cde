#pragma once
// Small widgets of the Reports screen: a text button that reads like plain text (or a filled
// segment), the status rows' tinted frame, the comparison bar and the sections' empty state.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "shell/components/widget_kit.h"

namespace tamsindor::reports {

// A button laid out like any widget (a symbol and a text) on a rounded fill, that also clicks on
// Enter and Return and opens its menu on the Down arrow, as a menu button does.
class MenuButton : public kit::LayoutButton {
  Q_OBJECT

 public:
  using LayoutButton::LayoutButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A button drawn as its text alone, optionally on a fill; it takes the keyboard focus (shown as
// a blue outline) and clicks on Space, Enter or Return.
class TextButton : public QAbstractButton {
  Q_OBJECT

 public:
  TextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

  // Padding around the text, and an optional fill (an invalid colour: none).
  void setPadding(int horizontal, int vertical);
  void setLook(const QFont& font, const QColor& color, const QColor& fill);
  const QColor& color() const { return color_; }
  const QColor& fill() const { return fill_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor color_;
  QColor fill_;
  int horizontal_ = 0;
  int vertical_ = 0;
};

// A rounded frame tinted with `tint` at 10% and outlined in it at 30% (no outline when
// `outlined` is false), around a row of whatever the owner lays out in it.
class StatusFrame : public QWidget {
  Q_OBJECT

 public:
  StatusFrame(const QColor& tint, bool outlined, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint_;
  bool outlined_;
};

// A 6-point track across the width with a bar of `fraction` (held to 0...1) of it from the
// leading edge.
class ComparisonBar : public QWidget {
  Q_OBJECT

 public:
  ComparisonBar(const QColor& color, double fraction, QWidget* parent = nullptr);

  double fraction() const { return fraction_; }
  const QColor& color() const { return color_; }

  QSize sizeHint() const override { return {40, 6}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  double fraction_;
};

// The empty state of a section: a 28-point symbol in blue at 40% over its texts (the first at
// 13 points, any further at 11), centred, `padding` above and below.
QWidget* makeEmptyState(const QString& symbol, const QStringList& texts, int padding, QWidget* parent = nullptr);

}  // namespace tamsindor::reports
