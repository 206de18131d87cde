/*
 * Stacks three labels in a column over a panel painted by tooltipStyle. The setters that change a
 * text or the value's font resize the card at once, so a chart that places it by its size should
 * do so after setting them.
 */
#include "shell/components/chart_tooltip.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "shell/components/tooltip_style.h"

namespace tamsindor {

ChartTooltip::ChartTooltip(const QString& title, const QString& value, std::optional<QString> subtitle,
                           const QColor& valueColor, QWidget* parent)
    : QWidget(parent),
      title_(makeLabel(title, tamsindor::font(11, QFont::DemiBold), Theme::textPrimary(), this)),
      value_(makeLabel(value, tamsindor::font(16, QFont::Bold, true), valueColor, this)),
      subtitleLabel_(makeLabel(QString(), tamsindor::font(10), Theme::textTertiary(), this)),
      valueColor_(valueColor) {
  // The label was created empty; this fills it, or hides it when there is no subtitle.
  setSubtitle(subtitle);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(11, 8, 11, 8);
  column->setSpacing(3);
  column->addWidget(title_);
  column->addWidget(value_);
  column->addWidget(subtitleLabel_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A hover read-out never takes the mouse from the chart under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* shadow = new QGraphicsDropShadowEffect(this);
  // 0.35 * 255 is 89.25, so the alpha is 89.
  shadow->setColor(QColor(0, 0, 0, qRound(0.35 * 255)));
  shadow->setBlurRadius(8);
  shadow->setOffset(0, 3);
  setGraphicsEffect(shadow);
}

QString ChartTooltip::title() const { return title_->text(); }
QString ChartTooltip::value() const { return value_->text(); }

void ChartTooltip::setTitle(const QString& title) {
  title_->setText(title);
  adjustSize();
}

void ChartTooltip::setValue(const QString& value) {
  value_->setText(value);
  adjustSize();
}

void ChartTooltip::setSubtitle(const std::optional<QString>& subtitle) {
  subtitle_ = subtitle;
  subtitleLabel_->setText(subtitle.value_or(QString()));
  // A hidden label takes no room in the column, so the card shrinks to two lines. An empty text
  // still counts as a subtitle, as it does in lineCount().
  subtitleLabel_->setVisible(subtitle.has_value());
  adjustSize();
}

// A colour leaves the text's extent as it is, so no resize is needed.
void ChartTooltip::setValueColor(const QColor& color) {
  valueColor_ = color;
  setTextColor(value_, color);
}

void ChartTooltip::setValueFont(const QFont& font) {
  value_->setFont(font);
  adjustSize();
}

// Qt paints a parent before its children, so the panel lies behind the labels.
void ChartTooltip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  tooltipStyle::paintPanel(painter, QRectF(rect()));
}

}  // namespace tamsindor
