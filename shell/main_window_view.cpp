#include "shell/main_window_view.h"

#include <QDataStream>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <optional>

#include "core/theme.h"
#include "platform/defaults.h"
#include "shell/components/primitives.h"
#include "shell/components/storage_notice.h"
#include "draw/style.h"
#include "shell/components/motion.h"
#include "shell/sidebar_view.h"

namespace tamsindor {

namespace {

// The sidebar and the rule, pinned to the column's right edge: as the column narrows they slide
// out to the left instead of being squeezed.
class SidebarColumn : public QWidget {
 public:
  SidebarColumn(QWidget* parent) : QWidget(parent) {}
  void setParts(QWidget* sidebar, QWidget* rule) {
    sidebar_ = sidebar;
    rule_ = rule;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int right = width();
    sidebar_->setGeometry(right - 1 - MainWindowView::kSidebarWidth, 0, MainWindowView::kSidebarWidth, height());
    rule_->setGeometry(right - 1, 0, 1, height());
  }

 private:
  QWidget* sidebar_ = nullptr;
  QWidget* rule_ = nullptr;
};

// A section whose own screen is not there yet: its title on the dark background.
class SectionPlaceholderView : public QWidget {
 public:
  SectionPlaceholderView(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sectionPlaceholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->addWidget(makeLabel(title, tamsindor::font(22, QFont::Bold), Theme::textPrimary(), this));
    layout->addStretch(1);
    setAccessibleName(title);
  }
};

constexpr int kColumnWidth = MainWindowView::kSidebarWidth + 1;

// A stored geometry is a few dozen bytes; anything much larger is not one and is not read.
constexpr qint64 kMaxGeometryBytes = 4096;

// The window's outer rectangle as saveGeometry wrote it, when the bytes read whole: its mark,
// a version restoreGeometry knows (1 to 3) and every field of that version. restoreGeometry
// itself checks the mark and the version only and would place a window from a cut-off value.
std::optional<QRect> storedFrame(const QByteArray& geometry) {
  QDataStream stream(geometry);
  stream.setVersion(QDataStream::Qt_4_0);
  quint32 magic = 0;
  quint16 major = 0;
  quint16 minor = 0;
  QRect frame;
  QRect normal;
  qint32 screen = 0;
  quint8 maximized = 0;
  quint8 fullScreen = 0;
  stream >> magic >> major >> minor >> frame >> normal >> screen >> maximized >> fullScreen;
  if (major >= 2) {
    qint32 screenWidth = 0;
    stream >> screenWidth;
  }
  QRect shown = normal;
  if (major >= 3) stream >> shown;
  constexpr quint32 kMagic = 0x1D9D0CB;
  if (stream.status() != QDataStream::Ok || magic != kMagic || major < 1 || major > 3) return std::nullopt;
  // An empty normal geometry is one Qt itself may write (a window maximised from the start) and
  // fills in when it restores; the outer rectangle is what is checked against the screens.
  if (!frame.isValid()) return std::nullopt;
  return frame;
}

}  // namespace

MainWindowView::MainWindowView(AppState& appState, DataStore& dataStore, StorageNotice& storageNotice,
                               ScreenFactory screens, QWidget* parent)
    : QWidget(parent),
      appState_(appState),
      screens_(std::move(screens)),
      dataStore_(dataStore),
      shownTab_(appState.selectedTab()) {
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  // The storage notice (tracking in another session, data that cannot be saved) spans the top.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* notice = new StorageNoticeLine(storageNotice, this);
  notice->setContentsMargins(StorageNoticeLine::kWindowTopMargins);
  outer->addWidget(notice);
  layout_ = new QHBoxLayout();
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  outer->addLayout(layout_, 1);

  auto* column = new SidebarColumn(this);
  sidebar_ = new SidebarView(appState_, dataStore_, column);
  // The one-pixel line between the sidebar and the screen.
  rule_ = new Rule(Qt::Vertical, 0, column);
  column->setParts(sidebar_, rule_);
  sidebarColumn_ = column;
  sidebarColumn_->setFixedWidth(kColumnWidth);
  sidebarColumn_->setVisible(appState_.isSidebarVisible());
  keepCommandStrip(!appState_.isSidebarVisible());
  layout_->addWidget(sidebarColumn_);

  tabContent_ = makeScreen(shownTab_);
  layout_->addWidget(tabContent_, 1);

  sidebarAnimation_ = new QVariantAnimation(this);
  sidebarAnimation_->setDuration(kSidebarAnimationMilliseconds);
  sidebarAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(sidebarAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { sidebarColumn_->setFixedWidth(value.toInt()); });
  connect(sidebarAnimation_, &QVariantAnimation::finished, this, [this] { placeSidebarColumn(); });

  connect(&appState_, &AppState::selectedTabChanged, this, &MainWindowView::showTab);
  connect(&appState_, &AppState::sidebarVisibleChanged, this, &MainWindowView::setSidebarVisible);

  // Once the view has been put into its window, size that window (at most once per view).
  QTimer::singleShot(0, this, [this] {
    if (parentWidget() != nullptr || isVisible()) configureWindow(window());
  });
}

MainWindowView::~MainWindowView() = default;

QWidget* MainWindowView::makeScreen(AppState::SidebarTab tab) {
  if (screens_.section) {
    if (QWidget* screen = screens_.section(tab, dataStore_, this)) return screen;
  }
  return new SectionPlaceholderView(AppState::title(tab), this);
}

void MainWindowView::configureWindow(QWidget* window) {
  if (window == nullptr) return;
  // What the window adds around this view (nothing when the view fills it).
  const QSize extra = window == this ? QSize(0, 0) : (window->size() - size()).expandedTo(QSize(0, 0));
  window->setMinimumSize(QSize(kMinimumWidth, kMinimumHeight) + extra);

  Defaults& defaults = appState_.store();
  if (defaults.boolValue(kSizeMigratedKey).value_or(false)) return;
  // Stored first: the resize happens once even if the window manager does not honour it.
  defaults.set(kSizeMigratedKey, true);

  QScreen* screen = window->screen();
  if (screen == nullptr) {
    window->resize(QSize(kDefaultWidth, kDefaultHeight) + extra);
    return;
  }
  const QRect available = screen->availableGeometry();
  // The window manager's frame (known once the window is on screen) around the window.
  const QSize frame = (window->frameGeometry().size() - window->size()).expandedTo(QSize(0, 0));
  window->resize(firstSize(available.size() - frame - extra) + extra);

  const QSize outer = window->size() + frame;
  const QPoint frameOffset = window->pos() - window->frameGeometry().topLeft();
  // Centred, but never with the title bar above the top of the screen.
  const QPoint topLeft(std::max(available.left(), available.center().x() + 1 - outer.width() / 2),
                       std::max(available.top(), available.center().y() + 1 - outer.height() / 2));
  window->move(topLeft + frameOffset);
}

QSize MainWindowView::firstSize(const QSize& room) {
  return QSize(kDefaultWidth, kDefaultHeight).boundedTo(room).expandedTo(QSize(kMinimumWidth, kMinimumHeight));
}

bool MainWindowView::saveWindowGeometry(Defaults& store, const QWidget& window) {
  return store.set(kGeometryKey, window.saveGeometry());
}

bool MainWindowView::restoreWindowGeometry(Defaults& store, QWidget& window) {
  const std::optional<QByteArray> stored = store.dataValue(kGeometryKey, kMaxGeometryBytes);
  if (!stored) return false;
  QList<QRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
  if (!isRestorableGeometry(*stored, areas)) return false;
  // Qt moves a window that lies partly off its screen back onto it, and refuses a geometry from
  // a screen of a very different size.
  return window.restoreGeometry(*stored);
}

bool MainWindowView::isRestorableGeometry(const QByteArray& geometry, const QList<QRect>& screenAreas) {
  const std::optional<QRect> frame = storedFrame(geometry);
  if (!frame) return false;
  return std::any_of(screenAreas.begin(), screenAreas.end(),
                     [&](const QRect& area) { return area.intersects(*frame); });
}

bool MainWindowView::isSidebarShown() const { return !sidebarColumn_->isHidden(); }

bool MainWindowView::isSidebarAnimating() const {
  return sidebarAnimation_->state() == QAbstractAnimation::Running;
}

void MainWindowView::showTab(AppState::SidebarTab tab) {
  if (tab == shownTab_ && tabContent_) return;
  shownTab_ = tab;
  // The old screen may be the one whose action changed the section: let it finish first.
  if (QWidget* old = tabContent_) {
    layout_->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  tabContent_ = makeScreen(tab);
  layout_->addWidget(tabContent_, 1);
  tabContent_->show();
}

void MainWindowView::setSidebarVisible(bool visible) {
  sidebarAnimation_->stop();
  const int from = sidebarColumn_->isHidden() ? 0 : sidebarColumn_->width();
  const int to = visible ? kColumnWidth : 0;
  if (!isVisible() || reduceMotion() || from == to) {
    sidebarColumn_->setFixedWidth(kColumnWidth);
    sidebarColumn_->setVisible(visible);
    keepCommandStrip(!visible);
    return;
  }
  // The strip goes as the sidebar starts to come in, and comes back once it has gone.
  if (visible) keepCommandStrip(false);
  sidebarColumn_->setFixedWidth(from);
  sidebarColumn_->show();
  sidebarAnimation_->setStartValue(from);
  sidebarAnimation_->setEndValue(to);
  sidebarAnimation_->start();
}

void MainWindowView::placeSidebarColumn() {
  const bool visible = appState_.isSidebarVisible();
  sidebarColumn_->setFixedWidth(kColumnWidth);
  sidebarColumn_->setVisible(visible);
  keepCommandStrip(!visible);
}

void MainWindowView::keepCommandStrip(bool keep) { layout_->setContentsMargins(0, keep ? kCommandStripHeight : 0, 0, 0); }

void MainWindowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Theme::background());
}

}  // namespace tamsindor
