#pragma once
// The "Today" section: a scrolling page of today's greeting and date, the focus score with its
// three headline figures, the split of screen time, the day's switches and the focus time they
// cost, the top productive and distracting applications, the coaching tips, this week's score
// line and a note on the cost of switching. It draws what the data store has published and
// follows every publish at once; its one action, Refresh, starts a reload.
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "core/data_store.h"
#include "shell/components/glass_card.h"

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace tamsindor {

class CoachingTipCard;
class HoverableScoreLineChart;
class ScoreRing;
class SectionHeader;
class StatBadge;
class TrendArrow;

namespace kit {
class ElidedLabel;
class LayoutButton;
class SpringBar;
}  // namespace kit

// The screen-time bar: productive green, distracting red and the rest of the day in faded blue,
// side by side from the leading edge; a plain capsule when there is no screen time.
class ScreenTimeSplitBar : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenTimeSplitBar(QWidget* parent = nullptr);

  // Shares of `total`; both 0 when the total is 0 or less (or not a number).
  void setTimes(double total, double productive, double distracting);
  bool hasScreenTime() const { return hasTime_; }
  double productiveShare() const { return productive_; }
  double distractingShare() const { return distracting_; }
  // The widths of the three segments for a bar `width` wide; a negative share gives 0.
  std::array<double, 3> segmentWidths(double width) const;
  // "62 percent productive, 9 percent distracting" (rounded, halves away from zero).
  QString accessibilityValue() const;

  QSize sizeHint() const override { return {200, 8}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool hasTime_ = false;
  double productive_ = 0.0;
  double distracting_ = 0.0;
};

// One row of a top-applications card: the name, the time and a bar relative to the first row.
class TopAppRow : public QWidget {
  Q_OBJECT

 public:
  TopAppRow(const QString& name, double seconds, double fraction, const QColor& color, QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  double seconds() const { return seconds_; }
  // New figures for the same application; the bar springs to its new length when the seconds
  // changed.
  void setFigures(double seconds, double fraction);

  kit::ElidedLabel* nameLabel() const { return nameLabel_; }
  QLabel* durationLabel() const { return duration_; }
  kit::SpringBar* bar() const { return bar_; }

 private:
  QString name_;
  double seconds_;
  kit::ElidedLabel* nameLabel_;
  QLabel* duration_;
  kit::SpringBar* bar_;
};

// "Top Productive" or "Top Distractions": the first five entries of a list of (application,
// seconds), largest first, each with a bar scaled to the first entry.
class TopAppsCard : public GlassCard {
  Q_OBJECT

 public:
  static constexpr int kMaximumRows = 5;

  TopAppsCard(const QString& title, const QColor& color, QWidget* parent = nullptr);

  void setEntries(const std::vector<AppSeconds>& entries);
  // The rows shown, in order; empty while the card shows "No data yet".
  const std::vector<TopAppRow*>& rows() const { return rows_; }
  QLabel* emptyLabel() const { return empty_; }
  SectionHeader* header() const { return header_; }
  QLabel* tag() const { return tag_; }

 private:
  QColor color_;
  SectionHeader* header_;
  QLabel* tag_;
  QLabel* empty_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  std::vector<TopAppRow*> rows_;
};

class DashboardView : public QWidget {
  Q_OBJECT

 public:
  // As the main window builds it: the score ring starts at 0 and sweeps to today's score once
  // the page is on screen.
  explicit DashboardView(DataStore& dataStore, QWidget* parent = nullptr);
  DashboardView(DataStore& dataStore, bool animateScore, QWidget* parent = nullptr);

  // "Good Morning ☀️" before noon, "Good Afternoon 🌤" from 12 to 16, "Good Evening 🌙" from 17.
  static QString greeting(int hour);
  // The greeting for the current hour (clock::now(), local time).
  static QString greeting();

  // Starts one reload of the data store and returns at once.
  void refresh();

  bool animateScore() const { return animateScore_; }

  // The parts as shown, for tests.
  QScrollArea* scrollArea() const { return scroll_; }
  QLabel* greetingLabel() const { return greeting_; }
  QLabel* dateLabel() const { return date_; }
  kit::LayoutButton* refreshButton() const { return refreshButton_; }
  ScoreRing* scoreRing() const { return ring_; }
  QLabel* deepWorkValue() const { return deepWork_; }
  QLabel* distractionsValue() const { return distractions_; }
  QLabel* bestStreakValue() const { return bestStreak_; }
  ScreenTimeSplitBar* splitBar() const { return splitBar_; }
  QLabel* productiveLegendValue() const { return legendProductive_; }
  QLabel* distractingLegendValue() const { return legendDistracting_; }
  QLabel* neutralLegendValue() const { return legendNeutral_; }
  StatBadge* switchBadge() const { return switchBadge_; }
  StatBadge* focusLostBadge() const { return focusLostBadge_; }
  TrendArrow* trendArrow() const { return trend_; }
  TopAppsCard* topProductiveCard() const { return topProductive_; }
  TopAppsCard* topDistractionsCard() const { return topDistractions_; }
  const std::vector<CoachingTipCard*>& tipCards() const { return tipCards_; }
  QScrollArea* tipScrollArea() const { return tipScroll_; }
  HoverableScoreLineChart* weekChart() const { return weekChart_; }
  QLabel* researchNoteLabel() const { return researchNote_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* header();
  QWidget* scoreCard();
  QWidget* screenTimeCard();
  QWidget* switchCard();
  QWidget* coachingSection();
  QWidget* researchNote();
  // Every figure from the data store's published values.
  void redraw();
  void redrawTips();

  DataStore& dataStore_;
  bool animateScore_;

  QScrollArea* scroll_ = nullptr;
  QLabel* greeting_ = nullptr;
  QLabel* date_ = nullptr;
  kit::LayoutButton* refreshButton_ = nullptr;
  ScoreRing* ring_ = nullptr;
  QLabel* deepWork_ = nullptr;
  QLabel* distractions_ = nullptr;
  QLabel* bestStreak_ = nullptr;
  ScreenTimeSplitBar* splitBar_ = nullptr;
  QLabel* legendProductive_ = nullptr;
  QLabel* legendDistracting_ = nullptr;
  QLabel* legendNeutral_ = nullptr;
  StatBadge* switchBadge_ = nullptr;
  StatBadge* focusLostBadge_ = nullptr;
  TrendArrow* trend_ = nullptr;
  TopAppsCard* topProductive_ = nullptr;
  TopAppsCard* topDistractions_ = nullptr;
  QScrollArea* tipScroll_ = nullptr;
  QWidget* tipRow_ = nullptr;
  QHBoxLayout* tipLayout_ = nullptr;
  std::vector<CoachingTipCard*> tipCards_;
  std::vector<CoachingTip> shownTips_;
  HoverableScoreLineChart* weekChart_ = nullptr;
  QLabel* researchNote_ = nullptr;
};

}  // namespace tamsindor
