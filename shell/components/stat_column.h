#pragma once
// A value in a colour above a small caption, stretched to the width it is offered so that several
// side by side share a row equally. Drawn by paintStatColumn(), like the desktop widget's columns.
#include <QColor>
#include <QString>
#include <QWidget>

namespace tamsindor {

class StatColumn : public QWidget {
  Q_OBJECT

 public:
  StatColumn(const QString& value, const QColor& color, const QString& label, QWidget* parent = nullptr);

  const QString& value() const { return value_; }
  const QColor& color() const { return color_; }
  const QString& label() const { return label_; }
  void setValue(const QString& value);
  void setColor(const QColor& color);
  void setLabel(const QString& label);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void changed();

  QString value_;
  QColor color_;
  QString label_;
};

// The stat column as a widget: `value` in `color` over `label`.
QWidget* statColumn(const QString& value, const QColor& color, const QString& label, QWidget* parent = nullptr);

}  // namespace tamsindor
