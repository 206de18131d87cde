#include "shell/components/stat_badge.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/theme.h"
#include "shell/components/style.h"

namespace tamsindor {

namespace {

void setTextColor(QLabel* label, const QColor& color) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
}

}  // namespace

StatBadge::StatBadge(const QString& value, const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent), value_(new QLabel(value, this)), label_(new QLabel(label, this)) {
  value_->setTextFormat(Qt::PlainText);
  value_->setFont(tamsindor::font(22, QFont::Bold, true));
  label_->setTextFormat(Qt::PlainText);
  label_->setFont(tamsindor::font(11, QFont::Medium));
  setTextColor(label_, Theme::textSecondary());
  setColor(color);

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

void StatBadge::setColor(const QColor& color) {
  color_ = color;
  setTextColor(value_, color);
}

}  // namespace tamsindor
