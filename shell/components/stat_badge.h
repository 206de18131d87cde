#pragma once
// A large value over a small label, the value in a colour of its own.
#include <QColor>
#include <QWidget>

class QLabel;

namespace tamsindor {

class StatBadge : public QWidget {
  Q_OBJECT

 public:
  StatBadge(const QString& value, const QString& label, const QColor& color, QWidget* parent = nullptr);

  QString value() const;
  QString label() const;
  QColor color() const { return color_; }
  void setValue(const QString& value);
  void setLabel(const QString& label);
  void setColor(const QColor& color);

 private:
  QLabel* value_;
  QLabel* label_;
  QColor color_;
};

}  // namespace tamsindor
