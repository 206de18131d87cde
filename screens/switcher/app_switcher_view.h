#pragma once
// The "App Switcher" section: what switching between applications cost today. The three figures
// of "Today's Stats" follow every publish of the data store; the cost badge, the worst offenders
// and the switch chains come from the screen's own copy, taken when the screen opens and renewed
// by a minute timer, so that the lists hold still while the user reads them.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/data_store.h"
#include "screens/switcher/switch_snapshot.h"
#include "shell/components/fitted_list_view.h"

class QLabel;
class QVBoxLayout;

namespace tamsindor {

// A list of rows of `Row` that a new copy updates in place: rows that stand for the same thing
// keep their place and signal only when what they show changed, rows added or gone are inserted
// or removed, and the model resets only when no row stays.
template <typename Row>
class SwitcherRowsModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  const std::vector<Row>& rows() const { return rows_; }
  const Row& row(int index) const { return rows_[static_cast<size_t>(index)]; }
  // How often the model was reset, for tests.
  int resetCount() const { return resets_; }

  void setRows(std::vector<Row> next) {
    const size_t oldCount = rows_.size();
    const size_t newCount = next.size();
    size_t prefix = 0;
    while (prefix < oldCount && prefix < newCount && rows_[prefix].key == next[prefix].key) ++prefix;
    size_t suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix &&
           rows_[oldCount - 1 - suffix].key == next[newCount - 1 - suffix].key) {
      ++suffix;
    }
    if (prefix + suffix == 0 && oldCount > 0 && newCount > 0) {
      beginResetModel();
      rows_ = std::move(next);
      endResetModel();
      ++resets_;
      return;
    }
    if (oldCount - suffix > prefix) {
      beginRemoveRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(oldCount - suffix - 1));
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(prefix),
                  rows_.begin() + static_cast<std::ptrdiff_t>(oldCount - suffix));
      endRemoveRows();
    }
    if (newCount - suffix > prefix) {
      beginInsertRows(QModelIndex(), static_cast<int>(prefix), static_cast<int>(newCount - suffix - 1));
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(prefix),
                   next.begin() + static_cast<std::ptrdiff_t>(prefix),
                   next.begin() + static_cast<std::ptrdiff_t>(newCount - suffix));
      endInsertRows();
    }
    for (size_t i = 0; i < newCount; ++i) {
      if ((i >= prefix && i < newCount - suffix) || rows_[i] == next[i]) continue;
      rows_[i] = std::move(next[i]);
      const QModelIndex at = index(static_cast<int>(i));
      Q_EMIT dataChanged(at, at);
    }
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

 private:
  std::vector<Row> rows_;
  int resets_ = 0;
};

// What one of the worst offenders shows: category badge, name and switches, and the focus it
// cost.
struct OffenderRowData {
  QString key;  // the application's name
  QString appName;
  AppCategory category = AppCategory::neutral;
  QString detail;
  QString firstFigure;
  QString secondFigure;
  bool disruptive = false;

  static OffenderRowData of(const AppSwitchStats& stats);
  bool operator==(const OffenderRowData& other) const = default;
};

// What one switch chain shows: its cost and start, over the applications along it.
struct ChainRowData {
  QString key;  // the start and the applications
  QString cost;
  QString time;
  std::vector<QString> apps;
  std::vector<AppCategory> categories;  // one for each application

  static ChainRowData of(const SwitchChain& chain);
  bool operator==(const ChainRowData& other) const = default;
};

class OffenderListModel : public SwitcherRowsModel<OffenderRowData> {
  Q_OBJECT

 public:
  enum Role { DetailRole = Qt::UserRole + 1, FirstFigureRole, SecondFigureRole, CategoryRole };
  using SwitcherRowsModel::SwitcherRowsModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

class ChainListModel : public SwitcherRowsModel<ChainRowData> {
  Q_OBJECT

 public:
  enum Role { TimeRole = Qt::UserRole + 1, AppPathRole };
  using SwitcherRowsModel::SwitcherRowsModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// A list of the screen, as tall as its rows. Its rows stand `spacing` apart. They only show
// figures, with nothing to open or change: like the rest of the screen's figures the list takes no
// focus, and screen readers reach the rows through its items.
class SwitcherListView : public FittedListView {
  Q_OBJECT

 public:
  explicit SwitcherListView(int spacing, QWidget* parent = nullptr);

  int rowSpacing() const { return rowSpacing_; }

 private:
  int rowSpacing_;
};

class OffenderDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit OffenderDelegate(SwitcherListView* view);
  // The height of an offender's row, without the space after it.
  static int rowHeight();
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  SwitcherListView* view_;
};

class ChainDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit ChainDelegate(SwitcherListView* view);
  // The height of a chain's row, without the space after it.
  static int rowHeight();
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  SwitcherListView* view_;
};

class AppSwitcherView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMilliseconds = 60000;

  // `now` is the clock of the snapshot; empty means the system's (clock::now()).
  explicit AppSwitcherView(DataStore& dataStore, QWidget* parent = nullptr, std::function<Date()> now = {});

  // Takes a new copy of the data store's switch statistics and chains when one is due, and
  // redraws the badge and both lists from it.
  void refreshSnapshot();
  QString switchesPerHourText() const;

  const SwitchSnapshot& snapshot() const { return snapshot_; }
  const QTimer& refreshTimer() const { return timer_; }

  // The parts as shown, for tests.
  QLabel* minutesLostLabel() const { return minutesLost_; }
  QLabel* chainCountLabel() const { return chainCount_; }
  QLabel* totalSwitchesValue() const { return totalSwitches_; }
  QLabel* focusLostValue() const { return focusLost_; }
  QLabel* switchesPerHourValue() const { return perHour_; }
  OffenderListModel* offenderModel() const { return offenderModel_; }
  SwitcherListView* offenderList() const { return offenderList_; }
  QWidget* offendersEmptyState() const { return offendersEmpty_; }
  ChainListModel* chainModel() const { return chainModel_; }
  SwitcherListView* chainList() const { return chainList_; }
  QLabel* chainsEmptyLabel() const { return chainsEmpty_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* header();
  QWidget* statsCard();
  QWidget* offendersCard();
  QWidget* chainsCard();
  // The three live figures.
  void redrawFigures();
  // The badge and the two lists, from the snapshot.
  void redrawSnapshot();
  void tick();

  DataStore& dataStore_;
  SwitchSnapshot snapshot_;
  QTimer timer_;

  QLabel* minutesLost_ = nullptr;
  QLabel* chainCount_ = nullptr;
  QLabel* totalSwitches_ = nullptr;
  QLabel* focusLost_ = nullptr;
  QLabel* perHour_ = nullptr;
  SwitcherListView* offenderList_ = nullptr;
  OffenderListModel* offenderModel_ = nullptr;
  QWidget* offendersEmpty_ = nullptr;
  SwitcherListView* chainList_ = nullptr;
  ChainListModel* chainModel_ = nullptr;
  QLabel* chainsEmpty_ = nullptr;
};

}  // namespace tamsindor
