#pragma once
// The timeline's Activity Log: the shown day's runs under collapsible clock-hour headers, latest
// hour first and latest run first within each hour. The headers and runs are the rows of one
// model, painted by a delegate in one list: a reload updates the rows in place (changed rows,
// runs added or gone), so the current row and the page's scroll position stay where they were.
// A header opens and closes its hour (a click, or Space or Enter on the current row).
#include <QAbstractListModel>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStyledItemDelegate>
#include <map>
#include <optional>
#include <vector>

#include "screens/timeline/timeline_day.h"
#include "shell/components/fitted_list_view.h"
#include "shell/components/glass_card.h"

class QLabel;
class QVariantAnimation;

namespace tamsindor {

// What a run's row shows, worked out once per change of the runs.
struct TimelineRunRow {
  QString appName;
  QString categoryText;
  QColor color;
  QString countText;  // "3×"; empty for a run of one session
  bool deepWork = false;
  QString timeSpan;   // "9:05 AM – 9:40 AM"
  QString duration;   // "35m"

  // The rows of `entries`; times in `locale`'s short time format.
  static std::vector<TimelineRunRow> rowsFor(const std::vector<TimelineEntry>& entries, const QLocale& locale);
  // What a screen reader says: "Code Editor, Productive, 9:05 AM – 9:40 AM, 35m, 3×, deep work".
  QString spokenText() const;
  bool operator==(const TimelineRunRow& other) const = default;
};

// The log's rows: each hour's header followed by its runs, latest hour first. The runs of a
// collapsed hour stay in the model; the view hides them.
class TimelineLogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    IsHeaderRole = Qt::UserRole + 1,
    HourRole,
    CollapsedRole,    // headers: whether the hour is closed
    RunCountRole,     // headers: the number of runs of the hour
    CountTextRole,    // headers: "1 app", "2 apps"; runs: "3×" or empty
    CategoryTextRole,
    TimeSpanRole,
    DurationRole,
    DeepWorkRole,
  };

  struct Item {
    bool isHeader = false;
    int hour = 0;
    QString key;  // what the row stands for: the hour for a header, the run's id for a run
    // A header's.
    QString label;
    int runCount = 0;
    bool collapsed = false;
    // A run's, and where it stands among its hour's runs.
    TimelineRunRow run;
    int indexInHour = 0;
    int runsInHour = 0;
    bool operator==(const Item& other) const = default;
  };

  using QAbstractListModel::QAbstractListModel;

  // "1 app", "2 apps".
  static QString countText(int runCount);

  // The day's rows. Rows that stand for the same hour or run keep their place and signal only
  // when what they show changed; runs added or gone are inserted or removed; the model resets
  // only when no row stands for the same thing as before (another day).
  void setDay(const std::vector<HourGroup>& groups, const QSet<int>& collapsedHours, const QLocale& locale);
  // Marks an hour's header closed or open.
  void setCollapsed(int hour, bool collapsed);

  const Item& item(int row) const { return items_[static_cast<size_t>(row)]; }
  // The header row of `hour`, or -1.
  int headerRow(int hour) const;
  // The hours shown, latest first.
  std::vector<int> hours() const;
  // How often the model was reset, for tests.
  int resetCount() const { return resets_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<Item> items_;
  int resets_ = 0;
};

// The log's list, as tall as the rows that show. It is one Tab stop: the arrows move among its
// rows, and the current row shows the focus outline.
class TimelineLogView : public FittedListView {
  Q_OBJECT

 public:
  explicit TimelineLogView(QWidget* parent = nullptr);

  TimelineLogModel* logModel() const;
  // Opens or closes an hour's runs, animated (180 ms, ease in and out) unless motion is reduced
  // or the view is not on screen.
  void setHourCollapsed(int hour, bool collapsed, bool animate);
  // Hides the runs of the hours the model marks closed and lays the rows out again (after the
  // rows changed).
  void refreshLayout();
  // How much of an hour's runs shows while it opens or closes, or none when it is still.
  std::optional<int> reveal(int hour) const;
  bool isAnimating(int hour) const;
  // The animation an hour opens and closes with, once it has had one.
  QVariantAnimation* animation(int hour) const;
  // The header row held down by the mouse, or -1.
  int pressedRow() const { return pressedRow_; }

 Q_SIGNALS:
  void toggleRequested(int hour);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void applyHidden(int hour);

  std::map<int, QVariantAnimation*> animations_;
  std::map<int, int> reveals_;
  int pressedRow_ = -1;
  bool pressInside_ = false;
};

// Paints a header or a run as its row of the log.
class TimelineLogDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kRowsPadding = 4;  // above an hour's first run and below its last
  static constexpr int kRowGap = 1;       // between runs

  explicit TimelineLogDelegate(TimelineLogView* view);

  static int headerHeight();
  static int runHeight();
  // The height of a run's item in full: the run, the gap after it, the padding of the hour's
  // ends; and how far its item starts below the hour's first run item.
  static int runItemHeight(int indexInHour, int runsInHour);
  static int runItemOffset(int indexInHour);
  // The height of all of an hour's runs.
  static int runsHeight(int runsInHour);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TimelineLogView* view_;
};

class TimelineActivityLog : public GlassCard {
  Q_OBJECT

 public:
  explicit TimelineActivityLog(QWidget* parent = nullptr);

  // The shown day's groups; hours collapsed before stay collapsed (by hour number).
  void setDay(const std::vector<HourGroup>& groups, size_t sessionCount, size_t entryCount);
  // Expands every hour (the shown day changed).
  void expandAll();
  // Collapses an expanded hour, expands a collapsed one.
  void toggleHour(int hour);
  const QSet<int>& collapsedHours() const { return collapsedHours_; }

  // "12 sessions → 11 entries", hidden while no session was merged.
  QLabel* mergeLabel() const { return merge_; }
  TimelineLogModel* model() const { return model_; }
  TimelineLogView* view() const { return view_; }

 private:
  QLabel* title_;
  QLabel* merge_;
  TimelineLogModel* model_;
  TimelineLogView* view_;
  QSet<int> collapsedHours_;
};

}  // namespace tamsindor
