#pragma once
// The "App Switcher" section: what switching between applications cost today. The three figures
// of "Today's Stats" follow every publish of the data store; the cost badge, the worst offenders
// and the switch chains come from the screen's own copy, taken when the screen opens and renewed
// by a minute timer, so that the lists hold still while the user reads them.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/data_store.h"
#include "screens/switcher/switch_snapshot.h"

class QLabel;
class QVBoxLayout;

namespace tamsindor {

// One of the worst offenders: category badge, name and switches, and the focus it cost.
class OffenderRow : public QWidget {
  Q_OBJECT

 public:
  explicit OffenderRow(const AppSwitchStats& stats, QWidget* parent = nullptr);

  QLabel* nameLabel() const { return name_; }
  QLabel* detailLabel() const { return detail_; }
  QLabel* firstFigure() const { return first_; }
  QLabel* secondFigure() const { return second_; }

 private:
  QLabel* name_;
  QLabel* detail_;
  QLabel* first_;
  QLabel* second_;
};

// One switch chain: its cost and start, over the applications along it.
class ChainRow : public QWidget {
  Q_OBJECT

 public:
  explicit ChainRow(const SwitchChain& chain, QWidget* parent = nullptr);

  QLabel* costLabel() const { return cost_; }
  QLabel* timeLabel() const { return time_; }
  // The application capsules' labels, in order, and the number of chevrons between them.
  const std::vector<QLabel*>& capsules() const { return capsules_; }
  int chevronCount() const { return chevrons_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* cost_;
  QLabel* time_;
  std::vector<QLabel*> capsules_;
  int chevrons_ = 0;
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
  const std::vector<OffenderRow*>& offenderRows() const { return offenderRows_; }
  QWidget* offendersEmptyState() const { return offendersEmpty_; }
  const std::vector<ChainRow*>& chainRows() const { return chainRows_; }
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
  QVBoxLayout* offenderList_ = nullptr;
  QWidget* offendersEmpty_ = nullptr;
  std::vector<OffenderRow*> offenderRows_;
  QVBoxLayout* chainList_ = nullptr;
  QLabel* chainsEmpty_ = nullptr;
  std::vector<ChainRow*> chainRows_;
};

}  // namespace tamsindor
