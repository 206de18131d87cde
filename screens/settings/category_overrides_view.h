#pragma once
// The sheet in which the user files any application tracked this week (or today) under another
// category: a search box, a category filter, an "Overridden only" box and "Reset All" above the
// list, one row per application, and a footer with the counts and "Done". Every
// change is stored at once under "tamsindor.categoryOverrides", the list is rebuilt from what is
// stored, and the data store reloads so that every screen follows. Edits in quick succession
// share one reload, which reads the newest overrides.
#include <QAbstractListModel>
#include <QDialog>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/model.h"
#include "screens/settings/settings_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace tamsindor {

class DataStore;
class SymbolView;

namespace kit {
class Backdrop;
class LayoutButton;
}  // namespace kit

// The applications of the sheet, in the order shown.
class CategoryOverridesModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { IdRole = Qt::UserRole + 1, DefaultCategoryRole, CurrentCategoryRole, IsOverriddenRole };

  using QAbstractListModel::QAbstractListModel;

  // Replaces the entries. Entries of the same applications keep their rows and signal only when
  // what they show changed; applications added or gone are inserted or removed; the model resets
  // only when no application stays.
  void setEntries(std::vector<settings::AppEntry> entries);
  const std::vector<settings::AppEntry>& entries() const { return entries_; }
  const settings::AppEntry& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
  // The row of the application with identifier `id`, or -1.
  int rowOf(const QString& id) const;
  // How often the model was reset, for tests.
  int resetCount() const { return resets_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<settings::AppEntry> entries_;
  int resets_ = 0;
};

// Where the parts of an application's row stand: its icon badge, name (wrapped to its room),
// "CUSTOM" badge, bundle identifier, built-in category, the button of the category menu and
// "Reset" (empty rectangles for the parts the row has not).
struct AppOverrideRowLayout {
  QRect row;  // the row without the rule under it
  QRect icon;
  QRect name;
  QRect customBadge;
  QRect bundle;
  QRect defaultText;
  QRect menuButton;
  QRect menuLabel;
  QRect reset;

  static AppOverrideRowLayout of(const settings::AppEntry& entry, int left, int top, int width);
  // The row's height with the rule under it, at `width`.
  static int height(const settings::AppEntry& entry, int width);
};

// The list of applications. A click on a row's category button opens its menu, as Space does on
// the current row; a click on "Reset" resets it.
class AppOverrideListView : public QListView {
  Q_OBJECT

 public:
  enum class Part { none, menuButton, reset };

  explicit AppOverrideListView(QWidget* parent = nullptr);

  CategoryOverridesModel* overridesModel() const;
  // The part of `row` under `point` (viewport coordinates).
  Part partAt(int row, const QPoint& point) const;
  // Where a row's parts stand now, in viewport coordinates.
  AppOverrideRowLayout rowLayout(int row) const;
  // The part held down by the mouse, and its row.
  Part pressedPart() const { return pressInside_ ? pressedPart_ : Part::none; }
  int pressedRow() const { return pressedRow_; }
  // Whether the current row carries the focus outline: while the list has the focus from the
  // keyboard, not after a click (as every other control of the window marks its focus).
  bool marksCurrentRow() const { return hasFocus() && keyboardFocus_; }

 Q_SIGNALS:
  void menuRequested(int row);
  void resetRequested(int row);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateRow(int row);

  Part pressedPart_ = Part::none;
  int pressedRow_ = -1;
  bool pressInside_ = false;
  bool keyboardFocus_ = false;
};

class AppOverrideDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit AppOverrideDelegate(AppOverrideListView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  AppOverrideListView* view_;
};

class CategoryOverridesView : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 740;
  static constexpr int kMinimumHeight = 520;
  static constexpr int kIdealWidth = 800;
  static constexpr int kIdealHeight = 600;

  // "Reset All" drops the overrides through `preferences`.
  CategoryOverridesView(DataStore& dataStore, Preferences preferences, QWidget* parent = nullptr);
  ~CategoryOverridesView() override;

  // Rebuilds the list from the data store's week and today and the stored overrides.
  void loadEntries();
  const std::vector<settings::AppEntry>& entries() const { return entries_; }
  std::vector<settings::AppEntry> filteredEntries() const;

  // The three edits; each stores, rebuilds the list and asks for a reload.
  void setOverride(const settings::AppEntry& entry, AppCategory category);
  void resetOverride(const settings::AppEntry& entry);
  void resetAllOverrides();
  // Opens the category menu of the application in `row` under its button (what a click on the
  // button or Space on the row does). Picking a category in it (also the one already assigned)
  // stores it.
  void openMenu(int row);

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
  QCheckBox* overriddenOnlyBox() const { return onlyOverridden_; }
  kit::LayoutButton* resetAllButton() const { return resetAll_; }
  kit::LayoutButton* doneButton() const { return done_; }
  CategoryOverridesModel* listModel() const { return model_; }
  AppOverrideListView* listView() const { return list_; }
  // The category menu last opened, while it exists; its actions follow the category order.
  QMenu* categoryMenu() const { return menu_; }
  QWidget* emptyState() const { return emptyState_; }
  QLabel* emptyLabel() const { return emptyLabel_; }
  QLabel* appCountLabel() const { return appCount_; }
  QLabel* overridesLabel() const { return overridesActive_; }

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
  Preferences preferences_;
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
  AppOverrideListView* list_ = nullptr;
  CategoryOverridesModel* model_ = nullptr;
  QPointer<QMenu> menu_;
  QWidget* emptyState_ = nullptr;
  QLabel* emptyLabel_ = nullptr;
  QLabel* appCount_ = nullptr;
  QLabel* overridesActive_ = nullptr;
};

}  // namespace tamsindor
