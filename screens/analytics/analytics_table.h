#pragma once
// The Analytics screen's table of today's applications: one row per application, largest total
// first, with its category, total time, number of sessions and average session. Clicking a row
// (or pressing Space on it) expands it in place to list its sessions, earliest first; at most one
// row is expanded at a time.
#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/analytics/analytics_data.h"

class QLabel;
class QVBoxLayout;

namespace tamsindor {

class SymbolView;

namespace todayparts {
class ElidedLabel;
}  // namespace todayparts

namespace analytics {

// Column widths shared by the header, the rows and the session lines.
inline constexpr int kCategoryColumn = 120;
inline constexpr int kTimeColumn = 80;
inline constexpr int kSessionsColumn = 80;
inline constexpr int kAverageColumn = 90;
inline constexpr int kChevronColumn = 24;

// A session's start or end as a time in the user's locale, short style ("9:41 AM").
QString sessionTimeText(Date date);

// One session line of an expanded row.
class SessionLine : public QWidget {
  Q_OBJECT

 public:
  SessionLine(const AppUsageRecord& record, const QColor& rowColor, QWidget* parent = nullptr);

  bool hasDeepWorkBadge() const { return deepWork_ != nullptr; }
  QString timesText() const;
  QString durationText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* start_;
  QLabel* end_;
  QLabel* duration_;
  QWidget* deepWork_ = nullptr;
};

// The clickable line of a row: it takes the keyboard focus and shows it.
class AppRowButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit AppRowButton(QWidget* parent = nullptr);
  void setBackground(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  QColor background_;
};

// One application: its button and, while expanded, its sessions; then a divider.
class AppRow : public QWidget {
  Q_OBJECT

 public:
  AppRow(const GroupedAppStat& stat, bool expanded, QWidget* parent = nullptr);

  const GroupedAppStat& stat() const { return stat_; }
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);

  AppRowButton* button() const { return button_; }
  SymbolView* tileSymbol() const { return tileSymbol_; }
  SymbolView* chevron() const { return chevron_; }
  QLabel* totalLabel() const { return total_; }
  QLabel* sessionsLabel() const { return sessions_; }
  QLabel* averageLabel() const { return average_; }
  QLabel* categoryLabel() const { return category_; }
  // The session lines shown (empty while collapsed).
  std::vector<SessionLine*> sessionLines() const;

 private:
  GroupedAppStat stat_;
  bool expanded_ = false;
  AppRowButton* button_;
  SymbolView* tileSymbol_;
  QLabel* category_;
  QLabel* total_;
  QLabel* sessions_;
  QLabel* average_;
  SymbolView* chevron_;
  QWidget* sessionList_ = nullptr;
  QVBoxLayout* layout_;
};

class AllAppsTable : public QWidget {
  Q_OBJECT

 public:
  explicit AllAppsTable(QWidget* parent = nullptr);

  // The rows for `stats`, `expanded` naming the expanded one (matched by name).
  void setRows(const std::vector<GroupedAppStat>& stats, const std::optional<QString>& expanded);
  // Only the expansion changed: rows update in place.
  void setExpanded(const std::optional<QString>& expanded);

  const std::vector<AppRow*>& rows() const { return rows_; }
  QLabel* emptyLabel() const { return empty_; }
  QWidget* headerRow() const { return header_; }

 Q_SIGNALS:
  // A row's button was pressed.
  void rowActivated(const QString& appName);

 private:
  QWidget* header_;
  QLabel* empty_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  std::vector<AppRow*> rows_;
};

}  // namespace analytics
}  // namespace tamsindor
