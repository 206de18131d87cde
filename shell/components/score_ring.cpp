/*
 * Draws the focus score as a ring and moves its arc when the score changes. The score setters all
 * pass through setValues(), which updates the stored values and the accessible description, then
 * either starts the animation or sets the arc directly. Each animation step writes arc_ and asks
 * for a repaint, and painting reads arc_ for the arc. The score itself is therefore current at
 * once, while the arc may still be on its way.
 */
#include "shell/components/score_ring.h"

#include <QEasingCurve>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

#include "core/model.h"
#include "draw/painters.h"
#include "shell/components/primitives.h"
#include "shell/components/motion.h"

namespace tamsindor {

namespace {

// The arc moves like a spring with a period (response) of 1.2 s and a damping fraction of 0.8: it
// passes its target by about 1.5% and settles. The animation runs until the remaining swing is
// below a thousandth; the small rest is taken out linearly so that it ends exactly on the target.
constexpr double kSpringResponse = 1.2;
constexpr double kSpringDamping = 0.8;
// With these constants the arc is farthest past its target after about 1.0 s, two thirds of the
// way through.
constexpr int kAnimationMilliseconds = 1500;

// A custom easing curve takes a plain function of progress alone, so the spring's constants are
// bound here.
qreal springEasing(qreal progress) {
  return springEased(progress, kAnimationMilliseconds / 1000.0, kSpringResponse, kSpringDamping);
}

// Turns NaN, infinite and negative lengths into 0, so the geometry below always has finite sizes
// to work with.
double sanitisedLength(double value) { return std::isfinite(value) && value > 0 ? value : 0.0; }

}  // namespace

ScoreRing::ScoreRing(int64_t score, double size, double lineWidth, bool showLabel, bool hasData, QWidget* parent)
    : QWidget(parent),
      score_(score),
      size_(sanitisedLength(size)),
      lineWidth_(sanitisedLength(lineWidth)),
      showLabel_(showLabel),
      hasData_(hasData),
      arc_(scoreRingFraction(score, hasData)),
      animation_(new QVariantAnimation(this)) {
  QEasingCurve curve;
  curve.setCustomType(springEasing);
  animation_->setEasingCurve(curve);
  animation_->setDuration(kAnimationMilliseconds);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    // The eased value can lie beyond the end value for a while, so arc_ isn't confined to the
    // range between start and target.
    arc_ = value.toDouble();
    update();
  });
  setAccessibleName(QStringLiteral("Focus score"));
  updateAccessibility();
  updateGeometryAndSize();
}

bool ScoreRing::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void ScoreRing::setScore(int64_t score) { setValues(score, hasData_); }

void ScoreRing::setHasData(bool hasData) { setValues(score_, hasData); }

void ScoreRing::setValues(int64_t score, bool hasData) {
  if (score == score_ && hasData == hasData_) return;
  // Has to be noted before score_ is overwritten.
  const bool scoreChanged = score != score_;
  score_ = score;
  hasData_ = hasData;
  updateAccessibility();

  const double target = scoreRingFraction(score_, hasData_);
  // Stopped in every case, or a running animation would overwrite an arc set directly below.
  animation_->stop();
  // Only a change of the score is animated; a change of hasData alone shows at once.
  if (scoreChanged && !reduceMotion() && target != arc_) {
    // Starts from the arc as drawn, not from the old target: a ring caught at 0.4 on its way from
    // 0.2 to 0.8 and sent to 0.5 moves from 0.4 without a jump.
    animation_->setStartValue(arc_);
    animation_->setEndValue(target);
    animation_->start();
  } else {
    arc_ = target;
  }
  update();
}

void ScoreRing::setRingSize(double size) {
  size_ = sanitisedLength(size);
  updateGeometryAndSize();
  update();
}

void ScoreRing::setLineWidth(double lineWidth) {
  lineWidth_ = sanitisedLength(lineWidth);
  updateGeometryAndSize();
  update();
}

void ScoreRing::setShowLabel(bool showLabel) {
  showLabel_ = showLabel;
  update();
}

QSize ScoreRing::sizeHint() const {
  // Rounded up so that fractional sizes aren't clipped: 64 + 5.5 gives 70. The cap keeps the
  // conversion within int.
  const int side = static_cast<int>(std::ceil(std::min(size_ + lineWidth_, 100000.0)));
  return {side, side};
}

void ScoreRing::updateGeometryAndSize() {
  setFixedSize(sizeHint());
  updateGeometry();
}

void ScoreRing::updateAccessibility() { setAccessibleDescription(scoreRingAccessibilityValue(score_, hasData_)); }

void ScoreRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPointF centre = QRectF(rect()).center();
  // The square is smaller than the widget by the line width: size 100 with line width 8 makes a
  // 108-px widget and a square starting at 4, which leaves half a stroke on each side.
  const QRectF square(centre.x() - size_ / 2.0, centre.y() - size_ / 2.0, size_, size_);
  paintScoreRing(painter, square, score_, lineWidth_, showLabel_, hasData_, arc_);
}

QString scoreLineText(const DailySummary& summary) {
  return scoreRingNumberText(summary.focusScore, summary.hasData()) + QStringLiteral(" \u2014 ") + summary.scoreLabel();
}

void showScore(ScoreRing* ring, QLabel* line, const DailySummary& summary) {
  // Equal values return early in the ring, but the line's text and colour are set regardless.
  ring->setValues(summary.focusScore, summary.hasData());
  line->setText(scoreLineText(summary));
  setTextColor(line, summary.scoreColor());
}

}  // namespace tamsindor
