#pragma once
// The sheet that composes one new daily goal: a name, one of five categories, a daily amount
// from 15 minutes to 12 hours in quarter hours, and a live preview of the goal's card. "Add"
// hands the goal to the owner's action and closes the sheet; "Cancel" (or Escape) only closes it.
// Return in the name field does nothing. The sheet stores nothing.
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

#include "core/goals.h"
#include "core/model.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace tamsindor {

class GoalCard;
class SymbolView;

namespace kit {
class LayoutButton;
}  // namespace kit

class TintedSlider;
namespace goalparts {
class CategoryTile;
}  // namespace goalparts

class AddGoalSheet : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 460;
  static constexpr int kMinimumHeight = 560;
  // The slider counts quarter hours: 1 (15 minutes) to 48 (12 hours).
  static constexpr int kQuarterHoursMin = 1;
  static constexpr int kQuarterHoursMax = 48;

  AddGoalSheet(std::function<void(const Goal&)> onAdd, QWidget* parent = nullptr);

  // The state as composed so far.
  QString title() const;
  double targetHours() const;
  AppCategory category() const { return category_; }
  bool isLimit() const { return isLimit_; }
  bool canAdd() const;

  void selectCategory(AppCategory category);
  // What "Add" runs: the goal with the trimmed name goes to the owner's action, then the sheet
  // closes. Nothing happens while canAdd() is false.
  void addGoal();

  // The parts as shown, for tests.
  kit::LayoutButton* cancelButton() const { return cancel_; }
  kit::LayoutButton* addButton() const { return add_; }
  QLabel* addLabel() const { return addLabel_; }
  QLineEdit* nameField() const { return name_; }
  const std::vector<goalparts::CategoryTile*>& tiles() const { return tiles_; }
  QLabel* amountHeading() const { return amountHeading_; }
  TintedSlider* slider() const { return slider_; }
  QLabel* amountValue() const { return amountValue_; }
  QLabel* description() const { return description_; }
  GoalCard* previewCard() const { return preview_; }
  QWidget* previewPlaceholder() const { return placeholder_; }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* header();
  QWidget* nameSection();
  QWidget* categorySection();
  QWidget* amountSection();
  QWidget* previewSection();
  // Everything that follows the name, the category and the amount.
  void redraw();
  Goal composedGoal(const QString& title) const;

  std::function<void(const Goal&)> onAdd_;
  AppCategory category_ = AppCategory::productive;
  bool isLimit_ = false;
  QUuid previewId_;

  kit::LayoutButton* cancel_ = nullptr;
  kit::LayoutButton* add_ = nullptr;
  QLabel* addLabel_ = nullptr;
  QLineEdit* name_ = nullptr;
  std::vector<goalparts::CategoryTile*> tiles_;
  QWidget* tileGrid_ = nullptr;
  QLabel* amountHeading_ = nullptr;
  SymbolView* amountSymbol_ = nullptr;
  TintedSlider* slider_ = nullptr;
  QLabel* amountValue_ = nullptr;
  QLabel* description_ = nullptr;
  QStackedWidget* previewStack_ = nullptr;
  GoalCard* preview_ = nullptr;
  QWidget* placeholder_ = nullptr;
  QScrollArea* scroll_ = nullptr;
};

}  // namespace tamsindor
