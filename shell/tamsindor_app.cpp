#include "shell/tamsindor_app.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "core/data_store.h"
#include "core/theme.h"
#include "platform/allocator.h"
#include "platform/notifier.h"
#include "shell/app_state.h"
#include "draw/style.h"
#include "draw/icons.h"
#include "shell/main_window_view.h"
#include "shell/menu_bar_view.h"

namespace tamsindor {

namespace {

// Three dots, the usual mark of a menu of more commands.
QIcon menuIcon() {
  QIcon icon;
  for (const qreal ratio : {1.0, 2.0}) {
    QPixmap pixmap(QSize(20, 20) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::textSecondary());
    for (const double x : {4.5, 10.0, 15.5}) painter.drawEllipse(QPointF(x, 10.0), 1.6, 1.6);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CommandMenuButton

CommandMenuButton::CommandMenuButton(QWidget* parent) : QToolButton(parent) {
  setObjectName(QStringLiteral("commandMenuButton"));
  setIcon(menuIcon());
  setIconSize(QSize(20, 20));
  setPopupMode(QToolButton::InstantPopup);
  // Reached with Tab (and shown with the focus ring); a click does not leave it focused.
  setFocusPolicy(Qt::TabFocus);
  setToolTip(QStringLiteral("Menu"));
  setAccessibleName(QStringLiteral("Menu"));
}

void CommandMenuButton::setMenu(QMenu* menu) {
  QToolButton::setMenu(menu);
  // The pointer left while the menu was open: no Leave reached the button, so it repaints from
  // where the pointer really is once the menu has gone.
  if (menu != nullptr) connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { update(); }); });
}

bool CommandMenuButton::isHighlighted() const {
  if (isDown() || (menu() != nullptr && menu()->isVisible())) return true;
  return isVisible() && isEnabled() && rect().contains(mapFromGlobal(QCursor::pos()));
}

void CommandMenuButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
      showMenu();
      return;
    default:
      QToolButton::keyPressEvent(event);
  }
}

void CommandMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  if (isHighlighted()) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    painter.fillPath(shape, withOpacity(Theme::textPrimary(), isDown() ? 0.14 : 0.08));
  }
  const QSize side = iconSize();
  const QRect box(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
  icon().paint(&painter, box);
}

// ---------------------------------------------------------------------------------------------
// AppWindow

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Tamsindor"));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::background());
  setPalette(palette);

  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);

  // Linux desktops have no application menu: the commands live behind this button, in the
  // empty strip at the top of the window, and as window shortcuts.
  menuButton_ = new CommandMenuButton(this);
  menuButton_->setGeometry(6, 2, 30, 24);
}

void AppWindow::setRootView(QWidget* view) {
  if (QWidget* old = rootView_) {
    // The old root may be the one whose button changed it: let its handler return first.
    layout_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  rootView_ = view;
  if (view != nullptr) {
    view->setParent(this);
    layout_->addWidget(view);
    view->show();
  }
  menuButton_->raise();
  // The window itself holds the focus until the user moves it: Enter or Space on a fresh window
  // must not open the menu or press a button no one chose, and the first Tab goes to the first
  // control in reading order, the command button.
  setFocus(Qt::OtherFocusReason);
}

void AppWindow::closeEvent(QCloseEvent* event) {
  // Closing hides the window; the program goes on tracking, reachable from the tray icon or a
  // second launch.
  event->accept();
  Q_EMIT closed();
  // A program that stays in the background all day gives back what only the window needs: its
  // native window with a full window of pixels, the memory of the screens deleted with the root
  // view, and its hold on the code pages that start-up and the window touched. Showing the window again creates the native window anew. Later than the root's
  // deletion, which waits for the event loop.
  QTimer::singleShot(kReleaseAfterCloseMs, this, [this] {
    if (isVisible()) return;
    destroy();
    releaseFreeMemory();
    releaseMappedProgramPages();
  });
}

void AppWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  menuButton_->raise();
}

// ---------------------------------------------------------------------------------------------
// TamsindorApp

TamsindorApp::TamsindorApp(Defaults& store, Notifier& notifier, StorageNotice& storageNotice, Options options,
                           QObject* parent)
    : QObject(parent), store_(store), storageNotice_(storageNotice), options_(std::move(options)) {
  if (!options_.makeDataStore) throw std::invalid_argument("TamsindorApp: no maker of the data store given");
  // The updater exists from launch; it looks for releases only when asked.
  updater_ = std::make_unique<Updater>(options_.updateFeedUrl, options_.version, options_.httpTransport);
  connect(updater_.get(), &Updater::checkFinished, this, &TamsindorApp::showUpdateResult);

  // Ask whether notifications can be shown, at every launch. The answer is not used here: each
  // notification asks again where it is posted.
  notifier.queryAuthorization([](bool) {});

  createActions();
  // Quitting (the command, a signal, the end of the session) keeps where the open window is.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &TamsindorApp::saveWindowGeometry);
}

TamsindorApp::~TamsindorApp() {
  if (updateDialog_) delete updateDialog_.data();
  // The views go first, then the data store (which waits for or drops its running loads), then
  // the interface state.
  menuBarView_.reset();
  window_.reset();
  updater_.reset();
  dataStore_.reset();
  appState_.reset();
}

AppState& TamsindorApp::appState() {
  if (!appState_) {
    appState_ = std::make_unique<AppState>(store_);
    connect(appState_.get(), &AppState::hasCompletedOnboardingChanged, this, [this] {
      if (window_ && !windowClosed_) showRoot();
    });
    connect(appState_.get(), &AppState::sidebarVisibleChanged, this,
            [this](bool visible) { toggleSidebarAction_->setText(sidebarCommandTitle(visible)); });
    toggleSidebarAction_->setText(sidebarCommandTitle(appState_->isSidebarVisible()));
  }
  return *appState_;
}

DataStore& TamsindorApp::dataStore() {
  if (!dataStore_) {
    dataStore_.reset(options_.makeDataStore());
  }
  return *dataStore_;
}

QWidget* TamsindorApp::rootView() const { return window_ ? window_->rootView() : nullptr; }

MenuBarView& TamsindorApp::menuBarView() {
  if (!menuBarView_) {
    AppState& state = appState();
    DataStore& store = dataStore();
    menuBarView_ = std::make_unique<MenuBarView>(state, store, storageNotice_);
    connect(menuBarView_.get(), &MenuBarView::openMainWindowRequested, this, &TamsindorApp::bringMainWindowForward);
    connect(menuBarView_.get(), &MenuBarView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  }
  return *menuBarView_;
}

QString TamsindorApp::sidebarCommandTitle(bool sidebarVisible) {
  return sidebarVisible ? QStringLiteral("Hide Sidebar") : QStringLiteral("Show Sidebar");
}

void TamsindorApp::createActions() {
  checkForUpdatesAction_ = new QAction(QStringLiteral("Check for Updates\u2026"), this);
  checkForUpdatesAction_->setMenuRole(QAction::ApplicationSpecificRole);
  connect(checkForUpdatesAction_, &QAction::triggered, this, &TamsindorApp::requestUpdateCheck);

  settingsAction_ = new QAction(QStringLiteral("Settings\u2026"), this);
  settingsAction_->setMenuRole(QAction::PreferencesRole);
  settingsAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  connect(settingsAction_, &QAction::triggered, this, &TamsindorApp::openSettings);

  toggleSidebarAction_ = new QAction(sidebarCommandTitle(true), this);
  toggleSidebarAction_->setMenuRole(QAction::NoRole);
  toggleSidebarAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
  connect(toggleSidebarAction_, &QAction::triggered, this, &TamsindorApp::toggleSidebar);

  quitAction_ = new QAction(QStringLiteral("Quit Tamsindor"), this);
  quitAction_->setMenuRole(QAction::QuitRole);
  quitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // Queued, so that the menu or shortcut that fired it is done before the event loop ends.
  connect(quitAction_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TamsindorApp::buildWindow() {
  if (window_) return;
  window_ = std::make_unique<AppWindow>();
  window_->resize(MainWindowView::kDefaultWidth, MainWindowView::kDefaultHeight);

  auto* menu = new QMenu(window_.get());
  menu->addAction(checkForUpdatesAction_);
  menu->addSeparator();
  menu->addAction(settingsAction_);
  menu->addAction(toggleSidebarAction_);
  menu->addSeparator();
  menu->addAction(quitAction_);
  static_cast<CommandMenuButton*>(window_->menuButton())->setMenu(menu);
  for (QAction* action : {checkForUpdatesAction_, settingsAction_, toggleSidebarAction_, quitAction_}) {
    action->setShortcutContext(Qt::WindowShortcut);
    window_->addAction(action);
  }

  connect(window_.get(), &AppWindow::closed, this, [this] {
    saveWindowGeometry();
    windowClosed_ = true;
    // Like a closed window, its screens stop; they are built again when it comes back.
    window_->setRootView(nullptr);
  });
  showRoot();
  // The sections' window opens where and as large as it was last time; without a stored place it
  // keeps the default size. Onboarding sizes and places its own window.
  if (qobject_cast<MainWindowView*>(window_->rootView()) != nullptr) {
    MainWindowView::restoreWindowGeometry(store_, *window_);
  }
}

void TamsindorApp::saveWindowGeometry() {
  if (!window_ || windowClosed_ || !window_->isVisible()) return;
  if (qobject_cast<MainWindowView*>(window_->rootView()) == nullptr) return;
  MainWindowView::saveWindowGeometry(store_, *window_);
}

void TamsindorApp::showRoot() {
  // The root chooser reads the onboarding flag first, then the content takes the data store,
  // whichever root it shows: tracking runs during onboarding too.
  AppState& state = appState();
  DataStore& store = dataStore();
  QWidget* view = nullptr;
  if (!state.hasCompletedOnboarding() && options_.screens.onboarding) {
    QPointer<AppState> completing(&state);
    view = options_.screens.onboarding(store, [completing] {
      if (completing) completing->setHasCompletedOnboarding(true);
    });
  }
  if (view == nullptr) {
    view = new MainWindowView(state, store, storageNotice_, options_.screens);
  }
  window_->setRootView(view);
  Q_EMIT rootViewChanged(view);
}

void TamsindorApp::start() {
  // The program lives on when its window is closed: in the tray, or until a second launch
  // brings the window back.
  qApp->setQuitOnLastWindowClosed(false);
  buildWindow();

  if (options_.useTray && QSystemTrayIcon::isSystemTrayAvailable() && trayIcon_ == nullptr) {
    trayIcon_ = new QSystemTrayIcon(tamsindor::trayIcon(), this);
    trayIcon_->setToolTip(QStringLiteral("Tamsindor"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) toggleMenuBarPanel();
    });
    trayIcon_->show();
  }

  window_->show();
}

void TamsindorApp::requestUpdateCheck() { updater_->checkForUpdates(); }

void TamsindorApp::openSettings() {
  appState().setSelectedTab(AppState::SidebarTab::settings);
  bringMainWindowForward();
}

void TamsindorApp::toggleSidebar() {
  AppState& state = appState();
  state.setSidebarVisible(!state.isSidebarVisible());
}

void TamsindorApp::bringMainWindowForward() {
  if (!window_) buildWindow();
  if (windowClosed_) {
    windowClosed_ = false;
    showRoot();
  }
  if (window_->isMinimized()) {
    window_->showNormal();
  } else {
    window_->show();
  }
  window_->raise();
  window_->activateWindow();
}

void TamsindorApp::toggleMenuBarPanel() {
  MenuBarView& panel = menuBarView();
  if (panel.isVisible()) {
    panel.hide();
    return;
  }
  panel.popUp(trayIcon_ != nullptr ? trayIcon_->geometry() : QRect());
}

void TamsindorApp::showUpdateResult(const UpdateCheckResult& result) {
  if (updateDialog_) updateDialog_->close();

  QWidget* parent = window_ && window_->isVisible() ? window_.get() : nullptr;
  auto* box = new QMessageBox(parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setWindowTitle(QStringLiteral("Software Update"));
  box->setIcon(result.status == UpdateCheckResult::Status::failed ? QMessageBox::Warning
                                                                  : QMessageBox::Information);
  box->setTextFormat(Qt::PlainText);
  box->setText(result.headline());
  // The details may carry text from the network (an error phrase): never read it as markup.
  box->setInformativeText(QStringLiteral("<p>%1</p>").arg(result.details().toHtmlEscaped()));

  if (result.status == UpdateCheckResult::Status::updateAvailable) {
    QPushButton* open = box->addButton(QStringLiteral("View Release Page"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box->setDefaultButton(open);
    const QUrl page = result.releasePage;
    // The page opens in the browser only when the user asks for it.
    connect(open, &QPushButton::clicked, this, [page] { QDesktopServices::openUrl(page); });
  } else {
    box->setStandardButtons(QMessageBox::Ok);
  }
  // Words alone: the style would put its stock icons on the standard buttons.
  for (QAbstractButton* button : box->buttons()) button->setIcon(QIcon());

  updateDialog_ = box;
  box->show();
  box->raise();
  box->activateWindow();
  Q_EMIT updateCheckReported(result);
}

}  // namespace tamsindor
