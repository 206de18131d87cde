/*
 * Shows a signed percentage as an arrow and a number on a tinted capsule. Colour, arrow name and
 * text are each worked out from the value when asked for, and refresh() copies them into the two
 * labels, so every setter has to end with it. The capsule is painted behind the labels and takes
 * its colour from the same color().
 */
#include "shell/components/trend_arrow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/format.h"
#include "core/theme.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "draw/icons.h"

namespace tamsindor {

namespace {

// 2^63: magnitudes from here on do not fit a signed 64-bit whole number.
constexpr double kWholeNumberLimit = 9223372036854775808.0;

}  // namespace

TrendArrow::TrendArrow(double value, bool positiveIsGood, QWidget* parent)
    : QWidget(parent), value_(value), positiveIsGood_(positiveIsGood), arrow_(new QLabel(this)), text_(new QLabel(this)) {
  text_->setTextFormat(Qt::PlainText);
  text_->setFont(tamsindor::font(11, QFont::DemiBold));

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(3);
  row->addWidget(arrow_, 0, Qt::AlignVCenter);
  row->addWidget(text_, 0, Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh();
}

void TrendArrow::setValue(double value) {
  value_ = value;
  refresh();
}

void TrendArrow::setPositiveIsGood(bool positiveIsGood) {
  positiveIsGood_ = positiveIsGood;
  refresh();
}

QColor TrendArrow::color() const {
  // Tested first, because every comparison with a NaN is false and it would otherwise pass for a
  // fall.
  if (std::isnan(value_)) return Theme::textTertiary();
  // The direction is compared with the wish: -5 with positiveIsGood false gives false == false, so
  // a fall in something unwanted is green.
  return (value_ >= 0) == positiveIsGood_ ? Theme::green() : Theme::red();
}

QString TrendArrow::symbolName() const {
  if (std::isnan(value_)) return {};
  return value_ >= 0 ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right");
}

QString TrendArrow::text() const {
  const double magnitude = std::fabs(value_);
  // Converting a double beyond the 64-bit range is undefined, so such values end here. An infinite
  // value shows the dash yet keeps its arrow and colour, since only a NaN has no direction.
  if (!std::isfinite(magnitude) || magnitude >= kWholeNumberLimit) return QStringLiteral("\u2014");
  // The sign is dropped, as the arrow tells it: -12.9 reads 12%.
  return QString::number(static_cast<qlonglong>(wholePart(magnitude))) + QLatin1Char('%');
}

void TrendArrow::refresh() {
  const QColor c = color();
  setTextColor(text_, c);
  text_->setText(text());

  const QString symbol = symbolName();
  // A hidden label gives up its place in the row, so without an arrow the dash stands alone in the
  // capsule.
  arrow_->setVisible(!symbol.isEmpty());
  if (!symbol.isEmpty()) {
    const int side = symbolPixelSize(10);
    // The pixmap is made for the screen's pixel ratio, while the label's size stays in logical
    // pixels.
    arrow_->setPixmap(symbolPixmap(symbol, c, side, devicePixelRatioF()));
    arrow_->setFixedSize(side, side);
  }
  update();
}

void TrendArrow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF capsule = rect();
  const double radius = capsule.height() / 2.0;
  QPainterPath path;
  path.addRoundedRect(capsule, radius, radius);
  painter.fillPath(path, withOpacity(color(), 0.12));
}

}  // namespace tamsindor
