#pragma once
// An application's entry in the Applications list and the category tile it shares with the
// detail pane. The list is a model of the shown statistics with a delegate that paints each
// entry, so a reload that changes nothing shown touches no entry, and one that changes a few
// entries repaints only those.
#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/app_stats.h"

namespace tamsindor {

// The category symbol on a square of the category colour at 15 % opacity, the symbol at
// `symbolSize` points in the colour, centred.
void paintCategoryIconTile(QPainter& painter, const QRectF& square, AppCategory category, double cornerRadius,
                           double symbolSize);

class CategoryIconTile : public QWidget {
  Q_OBJECT

 public:
  CategoryIconTile(AppCategory category, int size, double cornerRadius, double symbolSize, QWidget* parent = nullptr);

  AppCategory category() const { return category_; }
  void setCategory(AppCategory category);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppCategory category_;
  double cornerRadius_;
  double symbolSize_;
};

// The painted entry: tile, name, category and sessions, total time and the share bar.
struct AppListRow {
  static constexpr int kHeight = 58;  // 10 + the 38-point tile + 10
  static constexpr int kGap = 1;      // between entries
  static constexpr double kShareWidth = 60.0;

  // The share bar's filled width: the application's part of `totalTime` of the 60 points (0 when
  // the total is 0 or less).
  static double shareFillWidth(double appTime, double totalTime);
  // "Code Editor, Productive, 1h 5m, 12 sessions".
  static QString accessibilityLabel(const AppStats& stats);
  static void paint(QPainter& painter, const QRect& rect, const AppStats& stats, double totalTime, bool isSelected,
                    bool hasFocus);
};

// The shown statistics, in order, with the unfiltered total they are measured against and the
// selected application.
class AppListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role { IsSelectedRole = Qt::UserRole + 1 };

  using QAbstractListModel::QAbstractListModel;

  // Replaces the entries. The same applications in the same order update in place, signalling
  // only the entries whose shown figures or highlight changed (nothing at all when none did);
  // any other change resets the model.
  void setRows(std::vector<AppStats> rows, double totalTime, const std::optional<QString>& selectedBundle);
  void setSelectedBundle(const std::optional<QString>& selectedBundle);

  const std::vector<AppStats>& rows() const { return rows_; }
  double totalTime() const { return totalTime_; }
  const AppStats& stats(int row) const { return rows_[static_cast<size_t>(row)]; }
  bool isSelected(int row) const;
  // The row of `bundle`, or -1.
  int rowOf(const QString& bundle) const;

  // How often the model was reset and how many entries were signalled as changed, for tests.
  int resetCount() const { return resets_; }
  int changedEntryCount() const { return changedEntries_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  void signalRow(int row);

  std::vector<AppStats> rows_;
  double totalTime_ = 0.0;
  std::optional<QString> selectedBundle_;
  int resets_ = 0;
  int changedEntries_ = 0;
};

class AppListDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list: a click or the keyboard picks an entry; nothing clears the pick, and the view's own
// selection only mirrors the screen's selected application.
class AppListView : public QListView {
  Q_OBJECT

 public:
  explicit AppListView(QWidget* parent = nullptr);

 protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
};

}  // namespace tamsindor
