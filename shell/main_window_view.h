#pragma once
// What the main window shows once onboarding is done: the sidebar, a one-pixel rule and the
// screen of the selected section. The screen is built afresh at every change of section, so a
// screen's own state (filters, selections, scroll position) starts over each time it is opened.
// The view also fixes the window's minimum size and, once per stored-values domain, its first
// size and place; and it keeps the window's place, size and maximised state between runs.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "shell/app_state.h"
#include "shell/screen_factory.h"

class QHBoxLayout;
class QVariantAnimation;

namespace tamsindor {

class DataStore;
class StorageNotice;

class MainWindowView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 960;
  static constexpr int kMinimumHeight = 620;
  static constexpr int kDefaultWidth = 1240;
  static constexpr int kDefaultHeight = 820;
  static constexpr int kSidebarWidth = 220;
  static constexpr int kSidebarAnimationMilliseconds = 200;
  // The strip along the top kept clear for the window's command button while the sidebar (whose
  // own top strip holds it otherwise) is hidden.
  static constexpr int kCommandStripHeight = 28;
  // Set in the standard defaults the first time the view configures its window.
  static inline const QString kSizeMigratedKey = QStringLiteral("tamsindor.windowSizeMigrated.v2");
  // The window's geometry as it was when it last closed or the program quit, in the standard
  // defaults (the bytes of QWidget::saveGeometry). Where the window lies is not a setting:
  // resetting the settings leaves it, as does clearing the data.
  static inline const QString kGeometryKey = QStringLiteral("window.mainGeometry");

  // `screens.section` makes the screen of each section when it is shown. `storageNotice` is shown
  // along the top and must outlive the view.
  MainWindowView(AppState& appState, DataStore& dataStore, StorageNotice& storageNotice, ScreenFactory screens,
                 QWidget* parent = nullptr);
  ~MainWindowView() override;

  // The screen for `tab`: the factory's, or a plain screen with the section's title.
  QWidget* makeScreen(AppState::SidebarTab tab);

  // Minimum size 960 by 620 for the view; then, when "tamsindor.windowSizeMigrated.v2" is not
  // yet true, stores true, gives the view its first size and centres the window on its screen.
  // Runs by itself once, on the next turn of the event loop after the view is made, when the
  // view is then in a window.
  void configureWindow(QWidget* window);
  // The first size of the view: 1240 by 820, but no larger than `room` (what the screen offers
  // the view once the window frame is counted) unless that is below the minimum, so that the
  // window's title bar stays reachable on small screens.
  static QSize firstSize(const QSize& room);

  // Stores in `store` where `window` is, how large and whether maximised; false when the write
  // failed.
  static bool saveWindowGeometry(Defaults& store, const QWidget& window);
  // Gives `window` the stored geometry. False, and the window keeps the size and place it has,
  // when none is stored, when the stored value does not read as a geometry, or when the window
  // would lie off every screen now (a screen since unplugged).
  static bool restoreWindowGeometry(Defaults& store, QWidget& window);
  // Whether `geometry` (the bytes of saveGeometry) reads whole and its window overlaps one of
  // `screenAreas`.
  static bool isRestorableGeometry(const QByteArray& geometry, const QList<QRect>& screenAreas);

  // The parts as shown, for tests.
  QWidget* sidebar() const { return sidebar_; }
  QWidget* rule() const { return rule_; }
  // The current section's screen.
  QWidget* tabContent() const { return tabContent_; }
  AppState::SidebarTab shownTab() const { return shownTab_; }
  // Whether the sidebar column takes space now (false once a hide has finished).
  bool isSidebarShown() const;
  bool isSidebarAnimating() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showTab(AppState::SidebarTab tab);
  void setSidebarVisible(bool visible);
  void keepCommandStrip(bool keep);
  void placeSidebarColumn();

  AppState& appState_;
  ScreenFactory screens_;
  DataStore& dataStore_;
  QHBoxLayout* layout_ = nullptr;
  // Holds the sidebar and the rule side by side; shrinking it slides them out to the left.
  QWidget* sidebarColumn_ = nullptr;
  QWidget* sidebar_ = nullptr;
  QWidget* rule_ = nullptr;
  QVariantAnimation* sidebarAnimation_ = nullptr;
  QPointer<QWidget> tabContent_;
  AppState::SidebarTab shownTab_;
};

}  // namespace tamsindor
