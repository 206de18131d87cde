#pragma once
// The filled, outlined rounded card that frames a section's content.
#include <QWidget>

class QVBoxLayout;

namespace tamsindor {

class GlassCard : public QWidget {
  Q_OBJECT

 public:
  // Lays out `content` (which the card takes over; it may be null and set later) with `padding` on
  // all four edges; the card takes the size of its padded content.
  GlassCard(QWidget* content, double padding, double cornerRadius, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  // Replaces the content; the previous content is deleted.
  void setContent(QWidget* content);
  double padding() const { return padding_; }
  void setPadding(double padding);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double cornerRadius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
  double padding_;
  double cornerRadius_;
};

}  // namespace tamsindor
