#pragma once
// The "Timeline" section: one calendar day at a time, today first. A header with the day's
// number of runs and screen time and the arrows to the previous and next day; the Activity Log
// of the day's runs by hour beside the Day Summary and the Category Split; or, for a day without
// runs, an empty state. It only reads: today from the data store, a past day from storage.
#include <QColor>
#include <QString>
#include <QWidget>
#include <array>

#include "core/data_store.h"
#include "screens/timeline/timeline_state.h"

class QLabel;
class QScrollArea;

namespace tamsindor {

class GlassCard;
class TimelineActivityLog;

namespace kit {
class LayoutButton;
}  // namespace kit

// A 4-point bar: the track across the width, the share filled from the leading edge.
class TimelineSplitBar : public QWidget {
  Q_OBJECT

 public:
  TimelineSplitBar(QColor color, QWidget* parent = nullptr);

  // Held to 0...1; not a number gives an empty bar.
  void setShare(double share);
  double share() const { return share_; }

  QSize sizeHint() const override { return {178, 4}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  double share_ = 0.0;
};

class TimelineView : public QWidget {
  Q_OBJECT

 public:
  // `store` and `suite` must outlive the screen (see TimelineState).
  TimelineView(DataStore& dataStore, Defaults& store, Defaults& suite, QWidget* parent = nullptr);

  TimelineState& state() { return state_; }
  void showPreviousDay() { state_.showPreviousDay(); }
  void showNextDay() { state_.showNextDay(); }
  // "Today", else the day as "Mar 7" in the user's locale.
  QString dayText() const;

  // The parts as shown, for tests.
  QScrollArea* scrollArea() const { return scroll_; }
  QLabel* titleLabel() const { return title_; }
  // "12 activities · 3h 05m total", hidden without runs.
  QLabel* subtitleLabel() const { return subtitle_; }
  QLabel* dayLabel() const { return day_; }
  kit::LayoutButton* previousButton() const { return previous_; }
  kit::LayoutButton* nextButton() const { return next_; }
  QWidget* emptyState() const { return empty_; }
  QWidget* dayContent() const { return content_; }
  TimelineActivityLog* activityLog() const { return log_; }
  GlassCard* daySummaryCard() const { return summaryCard_; }
  GlassCard* categorySplitCard() const { return splitCard_; }
  // Total Time, Productive, Best Streak, Switches.
  const std::array<QLabel*, 4>& summaryValues() const { return summaryValues_; }
  // Productive, Distracting, Neutral.
  const std::array<QLabel*, 3>& splitPercents() const { return splitPercents_; }
  const std::array<TimelineSplitBar*, 3>& splitBars() const { return splitBars_; }

 private:
  QWidget* header();
  QWidget* dayNavigator();
  QWidget* emptyStateView();
  GlassCard* summaryCardView();
  GlassCard* splitCardView();
  void redrawRuns();
  void redrawSummary();

  TimelineState state_;
  QScrollArea* scroll_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* day_ = nullptr;
  kit::LayoutButton* previous_ = nullptr;
  kit::LayoutButton* next_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* content_ = nullptr;
  TimelineActivityLog* log_ = nullptr;
  GlassCard* summaryCard_ = nullptr;
  GlassCard* splitCard_ = nullptr;
  std::array<QLabel*, 4> summaryValues_{};
  std::array<QLabel*, 3> splitPercents_{};
  std::array<TimelineSplitBar*, 3> splitBars_{};
};

}  // namespace tamsindor
