/*
 * Frames one content widget in a padded, rounded panel. The layout holds the content and turns the
 * padding into margins, while the corner radius affects painting alone. The constructor goes
 * through the same setters as later changes.
 */
#include "shell/components/glass_card.h"

#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/theme.h"
#include "shell/components/primitives.h"

namespace tamsindor {

namespace {

// Rounds to whole pixels, 12.5 becoming 13. NaN, infinite and negative values give 0, and the cap
// of 10000 keeps the conversion within int.
int wholePadding(double padding) {
  return std::isfinite(padding) && padding > 0 ? static_cast<int>(std::lround(std::min(padding, 10000.0))) : 0;
}

}  // namespace

GlassCard::GlassCard(QWidget* content, double padding, double cornerRadius, QWidget* parent)
    : QWidget(parent),
      layout_(new QVBoxLayout(this)),
      padding_(padding),
      cornerRadius_(std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0.0) {
  layout_->setSpacing(0);
  setPadding(padding);
  setContent(content);
}

void GlassCard::setContent(QWidget* content) {
  // Setting the same widget again must stop here, or it would be deleted and then added back.
  if (content == content_) return;
  if (content_ != nullptr) {
    layout_->removeWidget(content_);
    delete content_;
  }
  content_ = content;
  if (content_ != nullptr) layout_->addWidget(content_);
}

void GlassCard::setPadding(double padding) {
  // The value is kept as given, so padding() may differ from the margin in use.
  padding_ = padding;
  const int margin = wholePadding(padding);
  layout_->setContentsMargins(margin, margin, margin, margin);
}

void GlassCard::setCornerRadius(double cornerRadius) {
  cornerRadius_ = std::isfinite(cornerRadius) && cornerRadius > 0 ? cornerRadius : 0.0;
  update();
}

void GlassCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // The 1-px outline lies on the card's edge, over the fill, inside the widget.
  paintRoundedPanel(painter, QRectF(rect()), cornerRadius_, Theme::surfaceAlt(), Theme::border());
}

}  // namespace tamsindor
