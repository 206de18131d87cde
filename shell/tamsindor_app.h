#pragma once
// The application: its one-time start-up steps, its two surfaces (the main window and the tray
// icon with its panel), the root chooser of the main window, and the menu commands.
//
// It owns the two long-lived objects of the interface, the interface state and the data store,
// each created on first use (the interface state first) and shared by the window and the panel,
// so that both always show the same state.
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/http_module.h"
#include "platform/http_transport.h"
#include "shell/screen_factory.h"
#include "shell/updater.h"

class QAction;
class QSystemTrayIcon;
class QMenu;
class QVBoxLayout;

namespace tamsindor {

class AppState;
class DataStore;
class Defaults;
class MenuBarView;
class Notifier;
class StorageNotice;

// The main window: it shows the root view (onboarding, then the main window view) under a small
// menu button that carries the application's commands.
// The "⋯" button of the window's commands: highlighted only while pressed, while its menu is
// open or while the pointer is over it; Tab reaches it and Enter, Space or Down opens the menu.
class CommandMenuButton : public QToolButton {
  Q_OBJECT

 public:
  explicit CommandMenuButton(QWidget* parent = nullptr);
  void setMenu(QMenu* menu);
  bool isHighlighted() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

class AppWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AppWindow(QWidget* parent = nullptr);

  QWidget* rootView() const { return rootView_; }
  // Replaces the root view; the old one is deleted once control returns to the event loop.
  void setRootView(QWidget* view);
  QToolButton* menuButton() const { return menuButton_; }

 Q_SIGNALS:
  // The user closed the window (it is hidden, and its native window is released soon after).
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  static constexpr int kReleaseAfterCloseMs = 200;
  QVBoxLayout* layout_;
  QPointer<QWidget> rootView_;
  QToolButton* menuButton_;
};

class TamsindorApp : public QObject {
  Q_OBJECT

 public:
  struct Options {
    // Where "Check for Updates…" looks; empty: updates are not configured in this build.
    QUrl updateFeedUrl;
    // The running program's version, compared with the feed's.
    QString version = QStringLiteral("0.0.0");
    // What the updater sends its request through, asked for at the first check.
    HttpTransportProvider httpTransport = programHttpTransport;
    // Makes the data store on first use (the program's follows its tracker, starts its timers
    // and a first load). Required: the constructor throws std::invalid_argument without it.
    std::function<DataStore*()> makeDataStore;
    // Show a tray icon when the desktop has a tray.
    bool useTray = true;
    // The screens of the main window's sections and of the first run.
    ScreenFactory screens;
  };

  // The start-up steps: creates the updater (no network yet) and probes the notification service
  // (the answer is not used). Neither the interface state nor the data store exists yet.
  // `store` keeps the onboarding flag and the window's place; `notifier` is the one asked at
  // start; the main window and the tray panel show `storageNotice`. All three must outlive the
  // application.
  TamsindorApp(Defaults& store, Notifier& notifier, StorageNotice& storageNotice, Options options,
               QObject* parent = nullptr);
  ~TamsindorApp() override;

  // Builds the main window with its content (creating the interface state, then the data
  // store) and the tray icon, and shows the window.
  void start();

  // The two state objects, created on first use.
  AppState& appState();
  DataStore& dataStore();
  bool hasAppState() const { return appState_ != nullptr; }
  bool hasDataStore() const { return dataStore_ != nullptr; }

  Updater& updater() { return *updater_; }
  // The main window (none before start()).
  AppWindow* mainWindow() const { return window_.get(); }
  // What the window shows now: OnboardingView until onboarding is done, then MainWindowView.
  QWidget* rootView() const;
  // The tray panel, created on first use.
  MenuBarView& menuBarView();
  // None when the desktop has no tray (or the tray was not asked for).
  QSystemTrayIcon* trayIcon() const { return trayIcon_; }
  // The dialog of the last update check, while it is open.
  QMessageBox* updateDialog() const { return updateDialog_; }

  // The commands, also reachable through the window's menu button and as window shortcuts.
  QAction* checkForUpdatesAction() const { return checkForUpdatesAction_; }
  QAction* settingsAction() const { return settingsAction_; }
  QAction* toggleSidebarAction() const { return toggleSidebarAction_; }
  QAction* quitAction() const { return quitAction_; }

  // "Hide Sidebar" while the sidebar is shown, else "Show Sidebar".
  static QString sidebarCommandTitle(bool sidebarVisible);

 public Q_SLOTS:
  // Asks the updater to check now; the answer is shown in a dialog.
  void requestUpdateCheck();
  // Shows the settings section and brings the window to the front.
  void openSettings();
  void toggleSidebar();
  // Shows the main window (with fresh content when it had been closed), raises and activates it.
  void bringMainWindowForward();
  // Opens the tray panel beside the tray icon, or closes it when open.
  void toggleMenuBarPanel();

 Q_SIGNALS:
  void rootViewChanged(QWidget* view);
  // An update check ended and its dialog is shown.
  void updateCheckReported(const tamsindor::UpdateCheckResult& result);

 private:
  void createActions();
  void buildWindow();
  void showRoot();
  // Stores the geometry of the window while it shows the sections (not onboarding's).
  void saveWindowGeometry();
  void showUpdateResult(const UpdateCheckResult& result);

  Defaults& store_;
  StorageNotice& storageNotice_;
  Options options_;
  // Declaration order is destruction order reversed: the views go before the objects they use.
  std::unique_ptr<AppState> appState_;
  std::unique_ptr<DataStore> dataStore_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<AppWindow> window_;
  std::unique_ptr<MenuBarView> menuBarView_;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QPointer<QMessageBox> updateDialog_;
  // The window was closed by the user: its content is built afresh when it comes back.
  bool windowClosed_ = false;

  QAction* checkForUpdatesAction_ = nullptr;
  QAction* settingsAction_ = nullptr;
  QAction* toggleSidebarAction_ = nullptr;
  QAction* quitAction_ = nullptr;
};

}  // namespace tamsindor
