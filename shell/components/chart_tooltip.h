#pragma once
// The hover read-out of a chart: a title, a value in a colour and an optional subtitle on a small
// card with a shadow. It has no position logic: each chart places it.
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;

namespace tamsindor {

class ChartTooltip : public QWidget {
  Q_OBJECT

 public:
  ChartTooltip(const QString& title, const QString& value, std::optional<QString> subtitle, const QColor& valueColor,
               QWidget* parent = nullptr);

  QString title() const;
  QString value() const;
  const std::optional<QString>& subtitle() const { return subtitle_; }
  QColor valueColor() const { return valueColor_; }
  void setTitle(const QString& title);
  void setValue(const QString& value);
  void setSubtitle(const std::optional<QString>& subtitle);
  void setValueColor(const QColor& color);
  // The value's font (16 pt bold unless a chart asks for another).
  void setValueFont(const QFont& font);

  // The number of text lines shown: 2, or 3 with a subtitle.
  int lineCount() const { return subtitle_.has_value() ? 3 : 2; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QLabel* value_;
  QLabel* subtitleLabel_;
  std::optional<QString> subtitle_;
  QColor valueColor_;
};

}  // namespace tamsindor
