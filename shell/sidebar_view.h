#pragma once
// The left column of the main window: the application's name, today's score at a glance, the
// list of the eight sections and a footer with the privacy note and the settings gear. The
// sidebar holds no state of its own: it shows AppState::selectedTab and the data store's
// todaySummary, and choosing a row or the gear sets the selected tab.
//
// For the keyboard the list is one stop of Tab, as a list view is: Tab enters it on the selected
// row, the arrow keys (Home, End) move the focus between the rows without choosing, Enter or
// Space chooses, and Tab leaves it. Only one row at a time takes Tab: the focused one while the
// focus is inside the list, the selected one once it has left. The gear is a stop of its own.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/model.h"
#include "shell/app_state.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace tamsindor {

class DataStore;
class ScoreRing;

// The symbol of a section: "sun.max.fill" for Today ... "gearshape.fill" for Settings.
QString sidebarSymbol(AppState::SidebarTab tab);

// One row of the section list: the section's symbol on a tile and its title. The whole row is
// the click target; clicking runs `action`. A change of selection can fade in (select()) or
// show at once (a change made elsewhere, such as the settings command).
class SidebarNavItem : public QAbstractButton {
  Q_OBJECT

 public:
  SidebarNavItem(AppState::SidebarTab tab, bool isSelected, std::function<void()> action,
                 QWidget* parent = nullptr);

  AppState::SidebarTab tab() const { return tab_; }
  bool isSelected() const { return isSelected_; }
  // `animated` fades the highlight over 0.15 s (never under reduce motion).
  void setSelected(bool selected, bool animated = false);

  // The colours of the row at rest for its current selection.
  QColor iconColor() const;
  QColor titleColor() const;
  QColor tileColor() const;
  QColor backgroundColor() const;
  QFont titleFont() const;
  bool isAnimating() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The row shows the selection it is given, never a toggled one of its own.
  void nextCheckState() override {}

 private:
  // Colours for a highlight between 0 (not selected) and 1 (selected).
  QColor iconColorAt(double highlight) const;
  QColor titleColorAt(double highlight) const;
  QColor tileColorAt(double highlight) const;
  QColor backgroundColorAt(double highlight) const;

  AppState::SidebarTab tab_;
  bool isSelected_;
  std::function<void()> action_;
  double highlight_;
  QVariantAnimation* animation_;
};

class SidebarView : public QWidget {
  Q_OBJECT

 public:
  SidebarView(AppState& appState, DataStore& dataStore, QWidget* parent = nullptr);

  // Sets the selected tab, the change of highlight fading in over 0.15 s. Every row and the gear
  // go through here.
  void select(AppState::SidebarTab tab);

  // The line under "Today's Score": the score (or "—" without screen time), " — " and the label.
  static QString scoreLineText(const DailySummary& summary);

  // The parts as shown, for tests.
  const std::vector<SidebarNavItem*>& navItems() const { return navItems_; }
  QAbstractButton* gearButton() const { return gearButton_; }
  // The gear's colour at rest: blue while settings is selected, else the secondary text colour.
  QColor gearColor() const;
  QLabel* scoreLineLabel() const { return scoreLine_; }
  ScoreRing* scoreRing() const { return scoreRing_; }
  QScrollArea* navigationList() const { return navigationList_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The rows' and the gear's keys: Up and Down (Home, End) move between the rows, Enter chooses;
  // and the rows' focus, which decides the row that Tab reaches.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refreshSummary();
  void showSelection(AppState::SidebarTab tab);
  // Makes `index` the one row that Tab reaches.
  void setTabStop(int index);
  // The row Tab enters the list on: the selected one, or, while settings is selected, the row
  // that was the stop until then.
  int restingTabStop() const;
  int indexOf(const QObject* object) const;

  AppState& appState_;
  DataStore& dataStore_;
  std::vector<SidebarNavItem*> navItems_;
  QAbstractButton* gearButton_ = nullptr;
  QLabel* scoreLine_ = nullptr;
  ScoreRing* scoreRing_ = nullptr;
  QScrollArea* navigationList_ = nullptr;
  int tabStop_ = 0;
  // Set while select() changes the tab, so that the change fades in.
  bool animateSelection_ = false;
};

}  // namespace tamsindor
