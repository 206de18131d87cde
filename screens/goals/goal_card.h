#pragma once
// One daily goal as a card: its symbol on a tinted disc, the title, the category chip and the
// status badge, a progress bar against the day's amount, the hours used and the amount, a switch
// that pauses or resumes the goal and a delete button, with a context menu for the same actions.
// The card shows the goal it is given and asks its owner for every change: the owner changes its
// list and hands the card the goal anew. A read-only card (the add-goal sheet's preview) asks
// for nothing: its switch and menu change nothing and its delete button does nothing.
#include <QString>
#include <QUuid>

#include "core/goals.h"
#include "shell/components/glass_card.h"

class QLabel;
class QMenu;

namespace tamsindor {

class SymbolView;
class ToggleSwitch;

namespace kit {
class Backdrop;
class ElidedLabel;
class LayoutButton;
}  // namespace kit

namespace goalparts {
class GoalProgressBar;
}  // namespace goalparts

class GoalCard : public GlassCard {
  Q_OBJECT

 public:
  GoalCard(const Goal& goal, bool editable, QWidget* parent = nullptr);

  const Goal& goal() const { return goal_; }
  bool isEditable() const { return editable_; }
  // New values of the goal. A new progress springs the bar there, unless the desktop asks for
  // less motion or `animate` is false.
  void setGoal(const Goal& goal, bool animate = true);
  bool isHovered() const { return hovered_; }

  // The menu the card shows on a right click or the menu key, made anew each time.
  QMenu* makeContextMenu(QWidget* parent);

  // The parts as shown, for tests.
  kit::Backdrop* badge() const { return badge_; }
  SymbolView* badgeSymbol() const { return badgeSymbol_; }
  kit::ElidedLabel* titleLabel() const { return title_; }
  QLabel* chipLabel() const { return chipLabel_; }
  SymbolView* chipSymbol() const { return chipSymbol_; }
  QLabel* statusLabel() const { return status_; }
  kit::Backdrop* statusBadge() const { return statusBadge_; }
  goalparts::GoalProgressBar* bar() const { return bar_; }
  QLabel* usedLabel() const { return used_; }
  QLabel* targetLabel() const { return target_; }
  ToggleSwitch* enabledSwitch() const { return switch_; }
  kit::LayoutButton* deleteButton() const { return delete_; }
  SymbolView* deleteSymbol() const { return deleteSymbol_; }

 Q_SIGNALS:
  // The switch or the menu asks to pause (false) or resume (true) the goal.
  void enabledChangeRequested(const QUuid& id, bool enabled);
  // The delete button or the menu asks to remove the goal.
  void deleteRequested(const QUuid& id);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void requestEnabled(bool enabled);
  void requestDelete();
  void redraw(bool animate);
  void redrawDeleteButton();

  Goal goal_;
  bool editable_;
  bool hovered_ = false;

  kit::Backdrop* badge_ = nullptr;
  SymbolView* badgeSymbol_ = nullptr;
  kit::ElidedLabel* title_ = nullptr;
  kit::Backdrop* chip_ = nullptr;
  SymbolView* chipSymbol_ = nullptr;
  QLabel* chipLabel_ = nullptr;
  kit::Backdrop* statusBadge_ = nullptr;
  QLabel* status_ = nullptr;
  goalparts::GoalProgressBar* bar_ = nullptr;
  QLabel* used_ = nullptr;
  QLabel* target_ = nullptr;
  ToggleSwitch* switch_ = nullptr;
  kit::LayoutButton* delete_ = nullptr;
  SymbolView* deleteSymbol_ = nullptr;
};

}  // namespace tamsindor
