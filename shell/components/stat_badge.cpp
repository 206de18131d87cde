/*
 * Stacks two child labels, a large bold value over a small caption, and keeps no copy of either
 * text, so the getters read back what the labels hold.
 */
#include "shell/components/stat_badge.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

StatBadge::StatBadge(const QString& value, const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent),
      value_(makeLabel(value, tamsindor::font(22, QFont::Bold, true), color, this)),
      label_(makeLabel(label, tamsindor::font(11, QFont::Medium), Theme::textSecondary(), this)),
      color_(color) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(value_, 0, Qt::AlignLeft);
  column->addWidget(label_, 0, Qt::AlignLeft);
}

QString StatBadge::value() const { return value_->text(); }
QString StatBadge::label() const { return label_->text(); }
void StatBadge::setValue(const QString& value) { value_->setText(value); }
void StatBadge::setLabel(const QString& label) { label_->setText(label); }

// A label cannot be asked for this colour directly, so color_ is kept beside it for color();
// change both together or the getter drifts from the screen.
void StatBadge::setColor(const QColor& color) {
  color_ = color;
  setTextColor(value_, color);
}

}  // namespace tamsindor
