#pragma once
// One piece of coaching advice as a small card: the tip's symbol in a tinted circle, its title
// (at most two lines) and its body (at most three). It takes the width its parent gives it; its
// height follows the text.
#include "core/model.h"
#include "shell/components/glass_card.h"

namespace tamsindor {

class SymbolView;

namespace todayparts {
class LimitedTextLabel;
}  // namespace todayparts

class CoachingTipCard : public GlassCard {
  Q_OBJECT

 public:
  explicit CoachingTipCard(CoachingTip tip, QWidget* parent = nullptr);

  const CoachingTip& tip() const { return tip_; }

  // The parts as shown, for tests.
  todayparts::LimitedTextLabel* titleLabel() const { return title_; }
  todayparts::LimitedTextLabel* bodyLabel() const { return body_; }
  SymbolView* symbol() const { return symbol_; }

 private:
  CoachingTip tip_;
  SymbolView* symbol_;
  todayparts::LimitedTextLabel* title_;
  todayparts::LimitedTextLabel* body_;
};

}  // namespace tamsindor
