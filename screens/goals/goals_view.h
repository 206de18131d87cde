#pragma once
// The "Goals" section: the user's daily targets and limits with today's progress, a summary bar
// of today's results, the active and the paused goals as cards, the sheet that adds a goal and
// the confirmed deletion of every goal. The list is read from storage once, when the screen is
// made, and stored again whenever what is stored of it changes (not for today's hours, which
// are never stored). A save the store refuses is said on the screen, and the list goes back to
// what is stored.
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>
#include <array>
#include <vector>

#include "core/goals.h"
#include "core/model.h"

class QLabel;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace tamsindor {

class AddGoalSheet;
class DataStore;
class GoalCard;
class SectionHeader;
class SymbolView;

namespace kit {
class Backdrop;
class LayoutButton;
}  // namespace kit

namespace goalparts {
class GradientButton;
}  // namespace goalparts

class GoalsView : public QWidget {
  Q_OBJECT

 public:
  explicit GoalsView(DataStore& dataStore, QWidget* parent = nullptr);
  ~GoalsView() override;

  const std::vector<Goal>& goals() const { return goals_; }

  // Today's recorded hours in `category`, from the data store's summary of today.
  double hoursToday(AppCategory category) const;
  // Sets today's hours of every goal.
  void refreshProgress();
  // Appends the goal, stores the list and fills in today's hours.
  void addGoal(const Goal& goal);
  // Removes every goal with this id and stores the list.
  void deleteGoal(const QUuid& id);
  // Pauses (false) or resumes (true) the goals with this id and stores the list.
  void setGoalEnabled(const QUuid& id, bool enabled);
  // Empties the list and stores it.
  void clearAllGoals();

  // Opens the add-goal sheet (or brings it forward).
  void showAddGoal();
  // Asks whether to delete every goal; "Delete All Goals" does so.
  void confirmClearAll();

  // Whether the last save was refused, and what the screen says about it.
  bool saveFailed() const;
  QString saveFailureText() const;

  // The parts as shown, for tests.
  QScrollArea* scrollArea() const { return scroll_; }
  goalparts::GradientButton* newGoalButton() const { return newGoal_; }
  kit::Backdrop* errorBanner() const { return errorBanner_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QWidget* summaryBar() const { return summaryBar_; }
  // Goals Hit, Deep Work, Distracted, Focus Score.
  const std::array<QLabel*, 4>& summaryValues() const { return summaryValues_; }
  const std::array<SymbolView*, 4>& summarySymbols() const { return summarySymbols_; }
  // Both sections: the active section's header row and cards, then the paused section's header
  // and cards.
  QWidget* sections() const { return sections_; }
  SectionHeader* activeHeader() const { return activeHeader_; }
  kit::LayoutButton* clearAllButton() const { return clearAll_; }
  SectionHeader* pausedHeader() const { return pausedHeader_; }
  // The cards of each section, top to bottom.
  std::vector<GoalCard*> activeCards() const;
  std::vector<GoalCard*> pausedCards() const;
  QWidget* emptyState() const { return emptyState_; }
  goalparts::GradientButton* createFirstButton() const { return createFirst_; }
  // The open sheet and the open confirmation, or none.
  AddGoalSheet* addGoalSheet() const;
  QMessageBox* clearAllDialog() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* header();
  QWidget* errorBannerWidget();
  QWidget* summaryBarWidget();
  QWidget* sectionsWidget();
  QWidget* emptyStateWidget();
  // Stores the list when what is stored of it changed; when the store refuses, the list goes back
  // to what is stored and the screen says `failure`.
  void commit(const QString& failure);
  // Every part from the list and the data store's published values.
  void redraw(bool animate);
  void onPublished();
  // The cards in list order, made or kept for the goals of the list.
  void placeCards(bool animate);
  std::vector<GoalCard*> cardsWhere(bool enabled) const;

  DataStore& dataStore_;
  std::vector<Goal> goals_;
  // The list as it is stored (today's hours aside).
  std::vector<Goal> stored_;
  QString failure_;
  bool appeared_ = false;
  std::array<double, 3> watched_ = {0, 0, 0};

  QScrollArea* scroll_ = nullptr;
  goalparts::GradientButton* newGoal_ = nullptr;
  kit::Backdrop* errorBanner_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* summaryBar_ = nullptr;
  std::array<QLabel*, 4> summaryValues_{};
  std::array<SymbolView*, 4> summarySymbols_{};
  QWidget* sections_ = nullptr;
  QVBoxLayout* sectionsLayout_ = nullptr;
  SectionHeader* activeHeader_ = nullptr;
  kit::LayoutButton* clearAll_ = nullptr;
  QWidget* pausedGap_ = nullptr;
  SectionHeader* pausedHeader_ = nullptr;
  QWidget* emptyState_ = nullptr;
  goalparts::GradientButton* createFirst_ = nullptr;
  std::vector<GoalCard*> cards_;
  QPointer<AddGoalSheet> sheet_;
  QPointer<QMessageBox> clearAllDialog_;
};

}  // namespace tamsindor
