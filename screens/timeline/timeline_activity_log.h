#pragma once
// The timeline's Activity Log: the shown day's runs under collapsible clock-hour headers, latest
// hour first and latest run first within each hour. A header is a button (click, Space or Enter
// toggles it); an hour's rows are painted by one widget, so that a day of a thousand runs costs
// two dozen widgets and paints only the rows in view.
#include <QAbstractButton>
#include <QSet>
#include <QString>
#include <QWidget>
#include <map>
#include <vector>

#include "screens/timeline/timeline_day.h"
#include "shell/components/glass_card.h"

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace tamsindor {

// The content of an hour's header: its label, a rule, the number of runs and the disclosure
// chevron, on a faint surface.
class TimelineHourHeader : public QAbstractButton {
  Q_OBJECT

 public:
  explicit TimelineHourHeader(QWidget* parent = nullptr);

  void setGroup(const QString& label, int runCount, bool collapsed);
  const QString& label() const { return label_; }
  // "1 app", "2 apps".
  QString countText() const;
  bool isCollapsed() const { return collapsed_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {160, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Enter and Return toggle like Space.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  int runCount_ = 0;
  bool collapsed_ = false;
};

// One hour's runs, one row each, painted.
class TimelineHourRows : public QWidget {
  Q_OBJECT

 public:
  explicit TimelineHourRows(QWidget* parent = nullptr);

  // What a row shows, worked out once per change of the runs.
  struct Row {
    QString appName;
    QString categoryText;
    QColor color;
    QString countText;  // "3×"; empty for a run of one session
    bool deepWork = false;
    QString timeSpan;   // "9:05 AM – 9:40 AM"
    QString duration;   // "35m"
  };
  // The rows of `entries`; times in `locale`'s short time format.
  static std::vector<Row> rowsFor(const std::vector<TimelineEntry>& entries, const QLocale& locale);

  void setRows(std::vector<Row> rows);
  const std::vector<Row>& rows() const { return rows_; }
  // The height with every row shown.
  int fullHeight() const;
  // The rectangle of row `index` (the row's background).
  QRect rowRect(int index) const;
  // The row under a point; -1 between rows and outside them.
  int rowAt(const QPoint& point) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {160, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int rowHeight() const;
  std::vector<Row> rows_;
};

// An hour: the header button and, unless collapsed, its rows.
class TimelineHourGroupView : public QWidget {
  Q_OBJECT

 public:
  TimelineHourGroupView(int hour, QWidget* parent = nullptr);

  int hour() const { return hour_; }
  // New runs and collapsed state, without animation.
  void setGroup(const HourGroup& group, bool collapsed, const QLocale& locale);
  // Collapses or expands, animated (180 ms, ease in and out) unless motion is reduced or the
  // view is not on screen.
  void setCollapsed(bool collapsed, bool animate);
  bool isCollapsed() const { return header_->isCollapsed(); }
  bool isAnimating() const;

  TimelineHourHeader* header() const { return header_; }
  TimelineHourRows* rows() const { return rows_; }

 Q_SIGNALS:
  void toggleRequested(int hour);

 private:
  int hour_;
  QString label_;
  int runCount_ = 0;
  TimelineHourHeader* header_;
  TimelineHourRows* rows_;
  QVariantAnimation* animation_;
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

  QLabel* titleLabel() const { return title_; }
  // "12 sessions → 11 entries", hidden while no session was merged.
  QLabel* mergeLabel() const { return merge_; }
  // The hour groups shown, latest hour first.
  const std::vector<TimelineHourGroupView*>& groupViews() const { return groupViews_; }
  TimelineHourGroupView* groupView(int hour) const;

 private:
  QLabel* title_;
  QLabel* merge_;
  QWidget* groupsBox_;
  QVBoxLayout* groupsLayout_;
  std::vector<TimelineHourGroupView*> groupViews_;
  QSet<int> collapsedHours_;
};

}  // namespace tamsindor
