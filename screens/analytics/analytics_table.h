#pragma once
// The Analytics screen's table of today's applications: one row per application, largest total
// first, with its category, total time, number of sessions and average session. Clicking a row
// (or pressing Space on it) expands it in place to list its sessions, earliest first; at most one
// row is expanded at a time. The sessions fade in while they slide down from under the row, and
// back out and up when it collapses, over 0.2 s (at once while the desktop asks for less motion).
#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "screens/analytics/analytics_data.h"

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace tamsindor {

class SymbolView;

namespace kit {
class ElidedLabel;
}  // namespace kit

namespace analytics {

// Column widths shared by the header, the rows and the session lines.
inline constexpr int kCategoryColumn = 120;
inline constexpr int kTimeColumn = 80;
inline constexpr int kSessionsColumn = 80;
inline constexpr int kAverageColumn = 90;
inline constexpr int kChevronColumn = 24;

// A session's start or end as a time in the user's locale, short style ("9:41 AM").
QString sessionTimeText(Date date);

// How much of a session list shows at one moment of its transition.
struct SessionListFrame {
  // The height it takes in the table (the rows below start under it).
  int height = 0;
  // Where the list's top stands against that space: 0 when shown, up to minus its whole height
  // (hidden under the row above it).
  int contentOffset = 0;
  double opacity = 0.0;
  bool operator==(const SessionListFrame&) const = default;
};

// Where a session list stands between collapsed (progress 0) and shown (progress 1). Progress
// runs evenly in time; the frames ease it in and out. Turning it round midway keeps the frame it
// has and goes back the way it came, in the share of the full time that the way back takes.
class SessionListMotion {
 public:
  static constexpr int kMilliseconds = 200;

  // Aims at shown or collapsed: at once when `animate` is false. Returns how long the way
  // there takes (0 when it is there already, or at once).
  int aim(bool expanded, bool animate);
  // Moves to `progress` (held to 0...1) on the way to the aim.
  void setProgress(double progress);

  bool expanded() const { return expanded_; }
  double progress() const { return progress_; }
  // Neither on the way in nor on the way out.
  bool isSettled() const { return progress_ == (expanded_ ? 1.0 : 0.0); }
  SessionListFrame frame(int fullHeight) const { return frameAt(progress_, fullHeight); }

  // The frame at `progress` of a list `fullHeight` high.
  static SessionListFrame frameAt(double progress, int fullHeight);

 private:
  bool expanded_ = false;
  double progress_ = 0.0;
};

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
  // The session lines of the expanded row (empty while collapsed, also while they leave).
  std::vector<SessionLine*> sessionLines() const;

  const SessionListMotion& motion() const { return motion_; }
  bool isAnimating() const;
  // The space the session list takes in the row, and the list inside it (none while collapsed).
  QWidget* sessionClip() const { return sessionClip_; }
  QWidget* sessionList() const { return sessionList_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The list's space, place and opacity for the motion's current frame.
  void applyFrame();


  GroupedAppStat stat_;
  bool expanded_ = false;
  AppRowButton* button_;
  SymbolView* tileSymbol_;
  QLabel* category_;
  QLabel* total_;
  QLabel* sessions_;
  QLabel* average_;
  SymbolView* chevron_;
  QWidget* sessionClip_;
  QWidget* sessionList_ = nullptr;
  QGraphicsOpacityEffect* fade_ = nullptr;
  SessionListMotion motion_;
  QVariantAnimation* animation_;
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
