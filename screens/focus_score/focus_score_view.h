#pragma once
// The "Focus Score" section: the week's score, the ring of one chosen day beside the breakdown of
// that day's score into its four parts (with an explanation popover), the seven-day bars in which
// the user picks the day, and the current streak, the best streak and the seven-day average.
// It reads the data store's published values and follows every publish at once; the chosen day
// is kept by calendar day, so it survives reloads while that day has a score.
#include <QFrame>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "core/data_store.h"

class QLabel;
class QScrollArea;

namespace tamsindor {

class GlassCard;
class HoverableScoreBarChart;
class ScoreRing;
class SectionHeader;

namespace kit {
class LayoutButton;
class SpringBar;
}  // namespace kit

// One of the four parts of the score as the screen shows it.
struct ScoreComponent {
  QString title;
  QString symbol;
  QColor color;
  int64_t maximum;
  // The row's hover help and accessibility hint.
  QString explanation;
  // The popover's line.
  QString popoverTitle;
  QString popoverDescription;
  int64_t FocusScoreBreakdown::* value;
};

// Deep work (30), context switching (25), low distraction (25), focus streak (20), in this order.
const std::array<ScoreComponent, 4>& scoreComponents();

// A row of the breakdown: symbol, title and "value/maximum" over a bar of value / maximum.
class ScoreComponentRow : public QWidget {
  Q_OBJECT

 public:
  ScoreComponentRow(const ScoreComponent& component, QWidget* parent = nullptr);

  // The bar springs to a new value unless reduce motion is on.
  void setValue(int64_t value);
  int64_t value() const { return value_; }
  // "12/30".
  QString valueText() const;
  // "12 of 30".
  QString accessibilityValue() const;

  QLabel* titleLabel() const { return title_; }
  QLabel* valueLabel() const { return valueLabel_; }
  kit::SpringBar* bar() const { return bar_; }

 private:
  int64_t maximum_;
  int64_t value_ = 0;
  QLabel* title_;
  QLabel* valueLabel_;
  kit::SpringBar* bar_;
  bool first_ = true;
};

// The explanation of the score: how it is made from its four parts and which words go with which
// scores. A popup: a click outside it or Escape closes it.
class ScoreInfoPopover : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;

  // `anchor` is the button it opens below.
  explicit ScoreInfoPopover(QWidget* anchor);

  // Places the popover below the anchor and shows it.
  void open();
  // Every text shown, in order.
  QStringList texts() const;
  // "Labels: Needs Work <40 · Fair 40–54 · … · Excellent 85+", where a line may only break after
  // a "·", never inside a band nor before its separator (no-break spaces hold them together).
  static QString scoreBandsLine();

 Q_SIGNALS:
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QWidget* anchor_;
};

class FocusScoreView : public QWidget {
  Q_OBJECT

 public:
  // As the main window builds it: no day chosen (the newest is shown), the explanation closed.
  explicit FocusScoreView(DataStore& dataStore, QWidget* parent = nullptr);
  FocusScoreView(DataStore& dataStore, std::optional<Date> selectedDate, bool showScoreInfo,
                 QWidget* parent = nullptr);
  ~FocusScoreView() override;

  // The first entry of `history` on the calendar day of `selectedDate`; else (and without a
  // chosen day) the last entry; none for an empty history.
  static std::optional<FocusScoreHistory> selectedEntry(const std::vector<FocusScoreHistory>& history,
                                                        const std::optional<Date>& selectedDate);
  // The mean score of the last seven entries (fewer when there are fewer), rounded; 0 without any.
  static int64_t sevenDayAverage(const std::vector<FocusScoreHistory>& history);

  std::optional<FocusScoreHistory> selectedEntry() const;
  int64_t sevenDayAverage() const;

  const std::optional<Date>& selectedDate() const { return selectedDate_; }
  // What a click on a scored column of the trend chart does.
  void setSelectedDate(const std::optional<Date>& date);
  bool showScoreInfo() const { return showScoreInfo_; }
  // Opens or closes the explanation.
  void setShowScoreInfo(bool show);

  // The parts as shown, for tests.
  QScrollArea* scrollArea() const { return scroll_; }
  QLabel* weeklyScoreText() const { return weeklyScore_; }
  QLabel* weeklyScoreLabel() const { return weeklyLabel_; }
  QLabel* selectedDayDate() const { return dayDate_; }
  ScoreRing* selectedDayRing() const { return dayRing_; }
  QWidget* selectedDayContent() const { return dayContent_; }
  QWidget* selectedDayEmptyState() const { return dayEmpty_; }
  const std::array<ScoreComponentRow*, 4>& componentRows() const { return rows_; }
  QWidget* breakdownDivider() const { return breakdownDivider_; }
  QWidget* totalRow() const { return totalRow_; }
  QLabel* totalValue() const { return totalValue_; }
  QWidget* breakdownEmptyState() const { return breakdownEmpty_; }
  kit::LayoutButton* infoButton() const { return infoButton_; }
  ScoreInfoPopover* popover() const { return popover_; }
  HoverableScoreBarChart* trendChart() const { return trendChart_; }
  QLabel* currentStreakValue() const { return currentStreak_; }
  QLabel* bestStreakValue() const { return bestStreak_; }
  QLabel* averageValue() const { return average_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* headerRow();
  QWidget* selectedDayCard();
  QWidget* breakdownCard();
  QWidget* trendCard();
  QWidget* streakCard();
  void redraw();

  DataStore& dataStore_;
  std::optional<Date> selectedDate_;
  bool showScoreInfo_ = false;

  QScrollArea* scroll_ = nullptr;
  QLabel* weeklyScore_ = nullptr;
  QLabel* weeklyLabel_ = nullptr;
  QWidget* dayContent_ = nullptr;
  QLabel* dayDate_ = nullptr;
  ScoreRing* dayRing_ = nullptr;
  QWidget* dayEmpty_ = nullptr;
  std::array<ScoreComponentRow*, 4> rows_{};
  QWidget* breakdownDivider_ = nullptr;
  QWidget* totalRow_ = nullptr;
  QLabel* totalValue_ = nullptr;
  QWidget* breakdownEmpty_ = nullptr;
  kit::LayoutButton* infoButton_ = nullptr;
  ScoreInfoPopover* popover_ = nullptr;
  HoverableScoreBarChart* trendChart_ = nullptr;
  QLabel* currentStreak_ = nullptr;
  QLabel* bestStreak_ = nullptr;
  QLabel* average_ = nullptr;
};

}  // namespace tamsindor
