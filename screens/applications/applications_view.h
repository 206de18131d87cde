#pragma once
// The "Applications" section: how much each application was used, today or over the last seven
// days, as a list that can be searched, filtered by category and sorted, beside the detail pane
// of the application picked in it. The statistics are built into a cache only when today's
// session count or screen time changes, the scope changes or the screen opens; the rows follow
// the cache, the search, the filter and the order, and nothing else. The pick is kept by bundle
// identifier across rebuilds, filters and searches.
#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "core/data_store.h"
#include "core/app_stats.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace tamsindor {

class AppDetailView;
class AppListModel;
class AppListView;

namespace kit {
class LayoutButton;
}  // namespace kit

// A category chip: a capsule label, filled in its accent colour while selected.
class CategoryChip : public QAbstractButton {
  Q_OBJECT

 public:
  CategoryChip(const QString& label, std::optional<AppCategory> category, QWidget* parent = nullptr);

  std::optional<AppCategory> category() const { return category_; }
  QColor accent() const;
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QColor labelColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<AppCategory> category_;
  bool selected_ = false;
};

// The sign at one end of the chip row that more chips lie beyond it: the row fades out under a
// chevron there. Shown only while chips are hidden on its side; a click scrolls the row that way.
// Not a focus stop: Tab goes through the chips themselves, each scrolling into view.
class ChipRowEdge : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kWidth = 32;

  // `edge` is Qt::LeftEdge or Qt::RightEdge.
  ChipRowEdge(Qt::Edge edge, QWidget* parent = nullptr);
  Qt::Edge edge() const { return edge_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Edge edge_;
};

// One half of the scope control.
class ScopeSegment : public QAbstractButton {
  Q_OBJECT

 public:
  ScopeSegment(const QString& label, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class ApplicationsView : public QWidget {
  Q_OBJECT

 public:
  enum class Scope { today, week };
  // "Today", "7 Days".
  static QString rawValue(Scope scope);

  explicit ApplicationsView(DataStore& dataStore, QWidget* parent = nullptr);
  ~ApplicationsView() override;

  // --- State ---
  const QString& searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  std::optional<AppCategory> selectedCategory() const { return selectedCategory_; }
  // A chip tapped: a selected chip clears the filter, another one sets it ("All" always clears).
  void tapChip(std::optional<AppCategory> category);
  AppSortOrder sortOrder() const { return sortOrder_; }
  void setSortOrder(AppSortOrder order);
  Scope scope() const { return scope_; }
  void setScope(Scope scope);
  const std::optional<AppStats>& selectedApp() const { return selectedApp_; }
  // A row tapped: its application becomes the selected one.
  void selectApp(const AppStats& stats);

  // --- What the screen computes ---
  DayList weekSummaries() const;
  DayList scopeSummaries() const;
  const std::vector<AppStats>& cachedStats() const { return cachedStats_; }
  double totalCachedTime() const;
  // Rebuilds the cache; the selection is left as it is.
  void rebuildCache();
  // Rebuilds the cache and moves the selection to the same application's new statistics (none
  // when it has no sessions left in the scope).
  void refresh();
  // Starts one reload of the data store and returns at once.
  void reload();

  // --- The parts as shown, for tests ---
  bool isShowingEmptyLayout() const;
  QLabel* countLabel() const { return count_; }
  QLineEdit* searchField() const { return search_; }
  kit::LayoutButton* clearSearchButton() const { return clearSearch_; }
  const std::array<CategoryChip*, 7>& chips() const { return chips_; }
  QScrollArea* chipScrollArea() const { return chipScroll_; }
  // The leading and the trailing sign of more chips.
  const std::array<ChipRowEdge*, 2>& chipEdges() const { return chipEdges_; }
  const std::array<ScopeSegment*, 2>& scopeSegments() const { return scopeSegments_; }
  QPushButton* sortButton() const { return sort_; }
  AppListView* listView() const { return list_; }
  AppListModel* listModel() const { return model_; }
  // The detail pane while an application is selected, else none (the placeholder shows).
  AppDetailView* detailView() const { return detail_; }
  QWidget* placeholder() const { return placeholder_; }
  kit::LayoutButton* refreshButton() const { return refreshButton_; }
  // How often the statistics were built, and the rows recomputed, since the screen opened.
  int cacheBuildCount() const { return cacheBuilds_; }
  int rowUpdateCount() const { return rowUpdates_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* headerBlock();
  QWidget* chipsRow();
  QWidget* twoPaneLayout();
  QWidget* emptyLayout();
  // Data store published: refreshes when today's session count or screen time changed.
  void dataChanged();
  // Rows from the cache, search, filter and order; then the header, layout and detail pane.
  void updateRows();
  void syncListSelection();
  void updateDetail();
  void placeHeader();
  // The signs of more chips: placed over the row's ends, shown where chips lie beyond them.
  void placeChipEdges();
  void updateChipEdges();
  // Scrolls the chip row by about a view's width, towards `edge`.
  void scrollChips(Qt::Edge edge);

  DataStore& dataStore_;
  QString searchText_;
  std::optional<AppCategory> selectedCategory_;
  AppSortOrder sortOrder_ = AppSortOrder::totalTime;
  std::optional<AppStats> selectedApp_;
  Scope scope_ = Scope::today;
  std::vector<AppStats> cachedStats_;

  // Today's figures at the last look, to tell which publishes matter.
  size_t seenRecordCount_ = 0;
  double seenScreenTime_ = 0.0;
  bool syncingSelection_ = false;
  int cacheBuilds_ = 0;
  int rowUpdates_ = 0;

  QStackedWidget* pages_ = nullptr;
  QWidget* twoPane_ = nullptr;
  QWidget* empty_ = nullptr;
  QVBoxLayout* leftColumn_ = nullptr;
  QVBoxLayout* emptyColumn_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* count_ = nullptr;
  std::array<ScopeSegment*, 2> scopeSegments_{};
  QPushButton* sort_ = nullptr;
  QLineEdit* search_ = nullptr;
  kit::LayoutButton* clearSearch_ = nullptr;
  QScrollArea* chipScroll_ = nullptr;
  std::array<CategoryChip*, 7> chips_{};
  std::array<ChipRowEdge*, 2> chipEdges_{};
  AppListView* list_ = nullptr;
  AppListModel* model_ = nullptr;
  QStackedWidget* rightPane_ = nullptr;
  QWidget* placeholder_ = nullptr;
  AppDetailView* detail_ = nullptr;
  kit::LayoutButton* refreshButton_ = nullptr;
};

}  // namespace tamsindor
