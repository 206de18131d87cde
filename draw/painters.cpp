// QtGui only: the desktop widget links this file without Qt Widgets.
#include "draw/painters.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/format.h"
#include "core/theme.h"
#include "draw/style.h"

namespace tamsindor {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// Font points per painter unit: painterFont() treats a point as 4/3 of a unit.
constexpr double kPointsPerUnit = 0.75;

double lineHeight(const QFontMetricsF& metrics) { return metrics.ascent() + metrics.descent(); }

// The score arc for devices that cannot fill an angular gradient (a PDF page would get it as an
// image): short solid segments whose colours step along the shading, and half discs for the round
// caps. The arc lies on the ring's track, so every colour is laid over the track colour first
// and drawn opaque: neighbouring segments can then overlap, leaving no seam between them.
void paintShadedArcAsShapes(QPainter& painter, const QRectF& circle, double width, double fraction,
                            const QColor& faint, const QColor& full) {
  const QColor track = Theme::textMuted();
  const auto over = [&track](const QColor& c) {
    const double a = c.alphaF();
    return QColor::fromRgbF(static_cast<float>(c.redF() * a + track.redF() * (1 - a)),
                            static_cast<float>(c.greenF() * a + track.greenF() * (1 - a)),
                            static_cast<float>(c.blueF() * a + track.blueF() * (1 - a)));
  };
  // The shading at `t` of the way round from 12 o'clock.
  const auto shade = [&](double t) {
    const double u = std::clamp(t, 0.0, 1.0);
    QColor mixed = QColor::fromRgbF(static_cast<float>(faint.redF() + (full.redF() - faint.redF()) * u),
                                    static_cast<float>(faint.greenF() + (full.greenF() - faint.greenF()) * u),
                                    static_cast<float>(faint.blueF() + (full.blueF() - faint.blueF()) * u),
                                    static_cast<float>(faint.alphaF() + (full.alphaF() - faint.alphaF()) * u));
    return over(mixed);
  };
  const double sweep = 360.0 * fraction;
  constexpr double kStepDegrees = 3.0;
  constexpr double kOverlapDegrees = 0.6;
  const int steps = std::max(1, static_cast<int>(std::ceil(sweep / kStepDegrees)));
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < steps; ++i) {
    const double from = sweep * i / steps;
    const double to = std::min(sweep, sweep * (i + 1) / steps + kOverlapDegrees);
    QPainterPath segment;
    segment.arcMoveTo(circle, 90.0 - from);
    segment.arcTo(circle, 90.0 - from, -(to - from));
    painter.setPen(QPen(shade((from + to) / 2.0 / 360.0), width, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(segment);
  }
  // Round caps: the half disc behind the start and the one beyond the end.
  const double capRadius = width / 2.0;
  const auto cap = [&](double angle, double capSweep, const QColor& color) {
    QPainterPath ring;
    ring.arcMoveTo(circle, angle);
    const QPointF at = ring.currentPosition();
    const QRectF disc(at.x() - capRadius, at.y() - capRadius, 2 * capRadius, 2 * capRadius);
    QPainterPath half;
    half.moveTo(at);
    half.arcTo(disc, angle, capSweep);
    half.closeSubpath();
    painter.fillPath(half, color);
  };
  cap(90.0, 180.0, shade(0.0));
  cap(90.0 - sweep, -180.0, shade(fraction));
}

}  // namespace

QString scoreRingNumberText(int64_t score, bool hasData) {
  return hasData ? QString::number(static_cast<qlonglong>(score)) : QStringLiteral("\u2014");
}

QString scoreRingRatingText(int64_t score, bool hasData) {
  return hasData ? scoreLabel(score) : QStringLiteral("No data yet");
}

QString scoreRingAccessibilityValue(int64_t score, bool hasData) {
  if (!hasData) return QStringLiteral("No data yet");
  return QString::number(static_cast<qlonglong>(score)) + QStringLiteral(" out of 100, ") + scoreLabel(score);
}

double scoreRingFraction(int64_t score, bool hasData) {
  if (!hasData) return 0.0;
  return std::clamp(static_cast<double>(std::clamp<int64_t>(score, 0, 100)) / 100.0, 0.0, 1.0);
}

void paintScoreRing(QPainter& painter, const QRectF& square, int64_t score, double lineWidth,
                    bool showLabel, bool hasData, double arcFraction) {
  const double side = std::min(square.width(), square.height());
  if (!std::isfinite(side) || side <= 0) return;
  const QPointF centre = square.center();
  const double radius = side / 2.0;
  const QRectF circle(centre.x() - radius, centre.y() - radius, side, side);
  const double width = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0.0;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(Qt::NoBrush);

  if (width > 0) {
    QPen track(Theme::textMuted(), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    track.setMiterLimit(10);
    painter.setPen(track);
    painter.drawEllipse(circle);

    const double fraction = std::isfinite(arcFraction) ? std::clamp(arcFraction, 0.0, 1.0) : 0.0;
    if (hasData && fraction > 0) {
      const QColor full = scoreColor(score);
      QColor faint = full;
      faint.setAlphaF(full.alphaF() * 0.6);
      // The shading runs clockwise from 12 o'clock. It starts a round cap's width before 12 o'clock,
      // so that the start cap (which reaches back past 12 o'clock) takes the faint start colour
      // rather than the full colour of the shading's end.
      const double capDegrees =
          width / 2.0 < radius ? std::asin(width / 2.0 / radius) * kDegreesPerRadian : 0.0;
      // QConicalGradient runs counter-clockwise from its angle, so the stops go from full to faint.
      QConicalGradient shading(centre, 90.0 + capDegrees);
      shading.setColorAt(0.0, full);
      shading.setColorAt(1.0, faint);

      const QPaintEngine* engine = painter.paintEngine();
      if (engine != nullptr && !engine->hasFeature(QPaintEngine::ConicalGradientFill)) {
        paintShadedArcAsShapes(painter, circle, width, fraction, faint, full);
      } else {
        QPainterPath arc;
        arc.arcMoveTo(circle, 90.0);
        arc.arcTo(circle, 90.0, -360.0 * fraction);
        QPen pen(QBrush(shading), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.drawPath(arc);
      }
    }
  }

  if (showLabel) {
    const QFont numberFont = painterFont(painter, side * 0.28 * kPointsPerUnit, QFont::Bold, true);
    const QFont wordFont = painterFont(painter, side * 0.095 * kPointsPerUnit, QFont::Medium);
    const QFontMetricsF numberMetrics(numberFont, painter.device());
    const QFontMetricsF wordMetrics(wordFont, painter.device());
    const double numberHeight = lineHeight(numberMetrics);
    const double wordHeight = lineHeight(wordMetrics);
    constexpr double kSpacing = 2.0;
    const double top = centre.y() - (numberHeight + kSpacing + wordHeight) / 2.0;
    // Wide enough for any text: the label may spill over the ring like the text it stands for.
    const double left = centre.x() - side;

    painter.setFont(numberFont);
    painter.setPen(Theme::textPrimary());
    painter.drawText(QRectF(left, top, 2 * side, numberHeight), Qt::AlignHCenter | Qt::AlignTop,
                     scoreRingNumberText(score, hasData));
    painter.setFont(wordFont);
    painter.setPen(Theme::textSecondary());
    painter.drawText(QRectF(left, top + numberHeight + kSpacing, 2 * side, wordHeight),
                     Qt::AlignHCenter | Qt::AlignTop, scoreRingRatingText(score, hasData));
  }
  painter.restore();
}

namespace {

struct StatColumnFonts {
  QFont value;
  QFont label;
};

StatColumnFonts statColumnFonts(const QPaintDevice* device) {
  return {deviceFont(device, 14, QFont::Bold, true), deviceFont(device, 9)};
}

constexpr double kStatColumnSpacing = 2.0;

}  // namespace

void paintStatColumn(QPainter& painter, const QRectF& rect, const QString& value, const QColor& color,
                     const QString& label) {
  if (!rect.isValid()) return;
  const StatColumnFonts fonts = statColumnFonts(painter.device());
  const QFontMetricsF valueMetrics(fonts.value, painter.device());
  const QFontMetricsF labelMetrics(fonts.label, painter.device());
  const double valueHeight = lineHeight(valueMetrics);
  const double labelHeight = lineHeight(labelMetrics);
  const double top = rect.center().y() - (valueHeight + kStatColumnSpacing + labelHeight) / 2.0;

  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(fonts.value);
  painter.setPen(color);
  painter.drawText(QRectF(rect.left(), top, rect.width(), valueHeight), Qt::AlignHCenter | Qt::AlignTop,
                   valueMetrics.elidedText(value, Qt::ElideRight, rect.width()));
  painter.setFont(fonts.label);
  painter.setPen(Theme::textTertiary());
  painter.drawText(QRectF(rect.left(), top + valueHeight + kStatColumnSpacing, rect.width(), labelHeight),
                   Qt::AlignHCenter | Qt::AlignTop, labelMetrics.elidedText(label, Qt::ElideRight, rect.width()));
  painter.restore();
}

QSizeF statColumnSize(const QPaintDevice* device, const QString& value, const QString& label) {
  const StatColumnFonts fonts = statColumnFonts(device);
  const QFontMetricsF valueMetrics = device ? QFontMetricsF(fonts.value, device) : QFontMetricsF(fonts.value);
  const QFontMetricsF labelMetrics = device ? QFontMetricsF(fonts.label, device) : QFontMetricsF(fonts.label);
  const double width = std::max(valueMetrics.horizontalAdvance(value), labelMetrics.horizontalAdvance(label));
  return {std::ceil(width), std::ceil(lineHeight(valueMetrics) + kStatColumnSpacing + lineHeight(labelMetrics))};
}

}  // namespace tamsindor
