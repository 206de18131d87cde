#pragma once
// One piece of coaching advice as a small card: the tip's symbol in a tinted circle, its title
// (at most two lines) and its body (at most three). It takes the width its parent gives it; its
// height follows the text.
#include "core/model.h"
#include "shell/components/glass_card.h"

namespace tamsindor {

class SymbolView;

namespace kit {
class LimitedTextLabel;
}  // namespace kit

class CoachingTipCard : public GlassCard {
  Q_OBJECT

 public:
  explicit CoachingTipCard(CoachingTip tip, QWidget* parent = nullptr);

  const CoachingTip& tip() const { return tip_; }

  // The parts as shown, for tests.
  kit::LimitedTextLabel* titleLabel() const { return title_; }
  kit::LimitedTextLabel* bodyLabel() const { return body_; }
  SymbolView* symbol() const { return symbol_; }

 private:
  CoachingTip tip_;
  SymbolView* symbol_;
  kit::LimitedTextLabel* title_;
  kit::LimitedTextLabel* body_;
};

}  // namespace tamsindor
