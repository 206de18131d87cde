#pragma once
// The sheet in which the user files any application tracked this week (or today) under another
// category: a search box, a category filter, an "Overridden only" box and "Reset All" above the
// list, one AppOverrideRow per application, and a footer with the counts and "Done". Every
// change is stored at once under "tamsindor.categoryOverrides", the list is rebuilt from what is
// stored, and the data store reloads so that every screen follows. Edits in quick succession
// share one reload, which reads the newest overrides.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/model.h"
#include "screens/settings/settings_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
#include <QMenu>
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace tamsindor {

class DataStore;
class SymbolView;

namespace kit {
class Backdrop;
class LayoutButton;
}  // namespace kit

// One application of the sheet. It changes nothing itself: picking a category in its menu (also
// the one already assigned) calls `onCategoryChanged`, "Reset" calls `onReset`.
class AppOverrideRow : public QWidget {
  Q_OBJECT

 public:
  AppOverrideRow(settings::AppEntry entry, std::function<void(AppCategory)> onCategoryChanged,
                 std::function<void()> onReset, QWidget* parent = nullptr);

  const settings::AppEntry& entry() const { return entry_; }
  // Opens the category menu under the menu's button (what a click or Space does).
  void openMenu();

  // The parts as shown, for tests.
  QLabel* nameLabel() const { return name_; }
  QLabel* customBadge() const { return badge_; }
  QLabel* defaultLabel() const { return default_; }
  kit::LayoutButton* menuButton() const { return menuButton_; }
  QLabel* menuLabel() const { return menuLabel_; }
  // Built when the menu opens; its actions follow the category order.
  QMenu* menu() const { return menu_; }
  kit::LayoutButton* resetButton() const { return reset_; }
  kit::Backdrop* iconBadge() const { return iconBadge_; }

 private:
  settings::AppEntry entry_;
  std::function<void(AppCategory)> onCategoryChanged_;
  std::function<void()> onReset_;
  QLabel* name_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* default_ = nullptr;
  kit::LayoutButton* menuButton_ = nullptr;
  QLabel* menuLabel_ = nullptr;
  QPointer<QMenu> menu_;
  kit::LayoutButton* reset_ = nullptr;
  kit::Backdrop* iconBadge_ = nullptr;
};

class CategoryOverridesView : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 740;
  static constexpr int kMinimumHeight = 520;
  static constexpr int kIdealWidth = 800;
  static constexpr int kIdealHeight = 600;

  explicit CategoryOverridesView(DataStore& dataStore, QWidget* parent = nullptr);
  ~CategoryOverridesView() override;

  // Rebuilds the list from the data store's week and today and the stored overrides.
  void loadEntries();
  const std::vector<settings::AppEntry>& entries() const { return entries_; }
  std::vector<settings::AppEntry> filteredEntries() const;

  // The three edits; each stores, rebuilds the list and asks for a reload.
  void setOverride(const settings::AppEntry& entry, AppCategory category);
  void resetOverride(const settings::AppEntry& entry);
  void resetAllOverrides();

  void setSearchText(const QString& text);
  // Picking the category that is already the filter clears it.
  void chooseFilter(std::optional<AppCategory> category);
  std::optional<AppCategory> filterCategory() const { return filter_.category; }
  void setShowOnlyOverridden(bool only);

  // The parts as shown, for tests.
  QLineEdit* searchField() const { return search_; }
  kit::LayoutButton* clearSearchButton() const { return clearSearch_; }
  kit::LayoutButton* filterButton() const { return filterButton_; }
  QLabel* filterLabel() const { return filterLabel_; }
  QMenu* filterMenu() const { return filterMenu_; }
  QCheckBox* overriddenOnlyBox() const { return onlyOverridden_; }
  kit::LayoutButton* resetAllButton() const { return resetAll_; }
  kit::LayoutButton* closeButton() const { return close_; }
  kit::LayoutButton* doneButton() const { return done_; }
  std::vector<AppOverrideRow*> rows() const;
  QWidget* emptyState() const { return emptyState_; }
  QLabel* emptyLabel() const { return emptyLabel_; }
  QLabel* appCountLabel() const { return appCount_; }
  QLabel* overridesLabel() const { return overridesActive_; }
  QScrollArea* scrollArea() const { return scroll_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* header();
  QWidget* toolbar();
  QWidget* columnHeader();
  QWidget* footer();
  void storeAndReload(const CategoryOverrides& overrides);
  void afterEdit();
  void redraw();
  void onPublished();

  DataStore& dataStore_;
  std::vector<settings::AppEntry> entries_;
  settings::EntryFilter filter_;
  bool loaded_ = false;
  double watchedScreenTime_ = 0.0;
  // Edits made in one turn of the event loop share one reload.
  QTimer* reloadTimer_ = nullptr;

  QLineEdit* search_ = nullptr;
  kit::LayoutButton* clearSearch_ = nullptr;
  kit::LayoutButton* filterButton_ = nullptr;
  SymbolView* filterSymbol_ = nullptr;
  QLabel* filterLabel_ = nullptr;
  QMenu* filterMenu_ = nullptr;
  QCheckBox* onlyOverridden_ = nullptr;
  kit::LayoutButton* resetAll_ = nullptr;
  kit::LayoutButton* close_ = nullptr;
  kit::LayoutButton* done_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QLabel* emptyLabel_ = nullptr;
  QLabel* appCount_ = nullptr;
  QLabel* overridesActive_ = nullptr;
};

}  // namespace tamsindor
