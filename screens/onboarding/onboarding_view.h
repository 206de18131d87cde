#pragma once
// What the main window shows until onboarding is done: a welcome, how tracking works, and a
// first daily goal, with a step indicator and "Back" / "Continue" / "Start Focusing", under the
// storage notice when data cannot be saved. Nothing is stored before "Start Focusing": then the
// first goal (only when no goal is stored yet) and the onboarding flag. The steps and the
// chosen hours live only as long as the view.
#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <vector>

class QParallelAnimationGroup;
class QSpacerItem;
class QVariantAnimation;

namespace tamsindor {

class DataStore;
class Defaults;
class StorageNotice;

// One choice of daily deep-work hours: a badge ("Recommended" on 4 h), the hours and "per day".
class GoalHoursCard : public QAbstractButton {
  Q_OBJECT

 public:
  GoalHoursCard(int hours, QWidget* parent = nullptr);

  int hours() const { return hours_; }
  bool isSelected() const { return isChecked(); }
  void setSelected(bool selected) { setChecked(selected); }
  bool hasRecommendedBadge() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The card shows the selection it is given; pressing it asks for the selection.
  void nextCheckState() override {}

 private:
  int hours_;
};

class OnboardingView : public QWidget {
  Q_OBJECT

 public:
  // The daily deep-work hours offered, in order; kDefaultGoalHours is chosen at first.
  static constexpr std::array<int, 4> kGoalHourChoices = {2, 4, 6, 8};
  static constexpr int kDefaultGoalHours = 4;
  static constexpr int kStepCount = 3;
  // The window's content size and its minimum while onboarding is shown.
  static constexpr int kWidth = 620;
  static constexpr int kHeight = 560;
  // The widest the column of steps and buttons gets.
  static constexpr int kForegroundWidth = 520;

  // Of `dataStore` onboarding uses only its standard defaults, where the first goal is stored.
  // `notice` is shown along the top and must outlive the view.
  OnboardingView(DataStore& dataStore, StorageNotice& notice, QWidget* parent = nullptr);

  // 0 welcome, 1 how tracking works, 2 first goal.
  int currentStep() const { return currentStep_; }
  int selectedGoalHours() const { return selectedGoalHours_; }
  void setSelectedGoalHours(int hours);

  // Stores the first goal ("Daily Deep Work", the chosen hours, productive) when no goal is
  // stored, then marks onboarding as done.
  void finishOnboarding();
  // Gives `window` the minimum size 620 by 560, sizes it so that this view is 620 by 560 and
  // centres it on its screen. Runs by itself once, on the first turn of the event loop after the
  // view is first shown.
  void configureWindow(QWidget* window);

  // The parts as shown, for tests.
  QAbstractButton* backButton() const { return backButton_; }
  QAbstractButton* primaryButton() const { return primaryButton_; }
  // The storage notice across the top; hidden while there is nothing to tell.
  QWidget* storageNotice() const { return storageNotice_; }
  const std::vector<GoalHoursCard*>& goalHoursCards() const { return goalHoursCards_; }
  QWidget* stepWidget(int step) const;
  // Whether a step change or the step indicator is still moving.
  bool isAnimating() const;

 Q_SIGNALS:
  void currentStepChanged(int step);
  // The user finished the last step; whoever shows the view records it and moves on.
  void completed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void goToStep(int step);
  void primaryPressed();
  void backPressed();
  void updateButtons();
  // The storage notice at the top, at the height its text needs, and the column under it, its
  // spacing narrowed as far as the notice needs.
  void placeParts();

  Defaults& store_;
  int currentStep_ = 0;
  int selectedGoalHours_ = kDefaultGoalHours;
  bool windowConfigured_ = false;

  QWidget* foreground_ = nullptr;
  QWidget* indicator_ = nullptr;
  QWidget* stepStack_ = nullptr;
  std::array<QWidget*, kStepCount> steps_{};
  std::vector<GoalHoursCard*> goalHoursCards_;
  QAbstractButton* backButton_ = nullptr;
  QAbstractButton* primaryButton_ = nullptr;
  QWidget* storageNotice_ = nullptr;
  QSpacerItem* topSpace_ = nullptr;
  QSpacerItem* indicatorSpace_ = nullptr;
  QSpacerItem* bottomSpace_ = nullptr;
};

}  // namespace tamsindor
