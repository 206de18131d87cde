#pragma once
// An up or down arrow with a change in percent, in a tinted capsule: green when the change is good
// news, red when it is not.
#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace tamsindor {

class TrendArrow : public QWidget {
  Q_OBJECT

 public:
  // `value` is the change in percent, signed; `positiveIsGood` says whether a rise is good news.
  TrendArrow(double value, bool positiveIsGood, QWidget* parent = nullptr);

  double value() const { return value_; }
  bool positiveIsGood() const { return positiveIsGood_; }
  void setValue(double value);
  void setPositiveIsGood(bool positiveIsGood);

  // What is shown, for the screens and their tests.
  // Green when (value >= 0) equals positiveIsGood, red otherwise; a value that is not a number has
  // no direction and shows in Theme::textTertiary.
  QColor color() const;
  // "arrow.up.right" for value >= 0 (zero counts as a rise), "arrow.down.right" below zero, and an
  // empty name (no arrow) for a value that is not a number.
  QString symbolName() const;
  // The magnitude truncated toward zero followed by "%" ("12%" for 12.9, "0%" for -0.4); "—" for a
  // value that is infinite, not a number or beyond the range of whole numbers.
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  double value_;
  bool positiveIsGood_;
  QLabel* arrow_;
  QLabel* text_;
};

}  // namespace tamsindor
