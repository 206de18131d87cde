#pragma once
// The circular focus-score gauge: a track, an arc for the score and an optional centre label.
#include <QWidget>
#include <cstdint>

class QLabel;
class QVariantAnimation;

namespace tamsindor {

struct DailySummary;

class ScoreRing : public QWidget {
  Q_OBJECT

 public:
  // `size` is the side of the ring's square and `lineWidth` the width of its strokes. The widget is
  // `size` + `lineWidth` wide and high, so that the strokes (centred on the ring's circle) show in
  // full. The arc starts at the given score; later score changes animate it.
  ScoreRing(int64_t score, double size, double lineWidth, bool showLabel, bool hasData, QWidget* parent = nullptr);

  int64_t score() const { return score_; }
  double ringSize() const { return size_; }
  double lineWidth() const { return lineWidth_; }
  bool showLabel() const { return showLabel_; }
  bool hasData() const { return hasData_; }

  // A new score springs the arc to its new length, unless reduce motion is on (then the arc jumps).
  // The track and the label change at once. Equal values change nothing.
  void setScore(int64_t score);
  // Without data the arc goes (at once, unless the score changes with it) and the label reads "—".
  void setHasData(bool hasData);
  // Both together, as a parent does when it redraws with fresh data.
  void setValues(int64_t score, bool hasData);
  void setRingSize(double size);
  void setLineWidth(double lineWidth);
  void setShowLabel(bool showLabel);

  // The length of the arc as drawn now, as a fraction of the circle (mid-animation it may pass the
  // target a little, as a spring does).
  double arcFraction() const { return arc_; }
  bool isAnimating() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateGeometryAndSize();
  void updateAccessibility();

  int64_t score_;
  double size_;
  double lineWidth_;
  bool showLabel_;
  bool hasData_;
  double arc_ = 0.0;
  QVariantAnimation* animation_;
};

// The line beside a small ring of today's score (the sidebar's, the tray panel's): the score (or
// "—" without screen time), " — " and the band word.
QString scoreLineText(const DailySummary& summary);
// Shows `summary` on such a ring and on its score line, the line in the score's colour.
void showScore(ScoreRing* ring, QLabel* line, const DailySummary& summary);

}  // namespace tamsindor
