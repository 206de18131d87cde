/*
 * Builds the sidebar and keeps it in step with the selected tab and the day's score. The selection
 * lives in AppState: a row or the gear calls select(), which sets the tab there, and the
 * selectedTabChanged signal comes back to showSelection(), which updates the rows and the gear.
 * Each row and the gear hold a highlight number that an animation moves between 0 and 1 and that
 * painting turns into colours. Keys and focus changes of the rows pass through eventFilter(),
 * which lets the list act as a single stop for Tab. The store's changed signal refreshes the
 * score.
 */
#include "shell/sidebar_view.h"

#include <QApplication>
#include <QEasingCurve>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/data_store.h"
#include "core/theme.h"
#include "shell/components/primitives.h"
#include "shell/components/score_ring.h"
#include "draw/style.h"
#include "draw/icons.h"
#include "shell/components/motion.h"

namespace tamsindor {

namespace {

constexpr int kSelectionMilliseconds = 150;

QColor mix(const QColor& from, const QColor& to, double t) {
  // Holding t to 0...1 keeps every channel between its two ends, so a value outside that range
  // cannot make an invalid colour.
  t = std::clamp(t, 0.0, 1.0);
  // Straight-line blend of one channel, alpha included: from 0.2 to 0.6 at t = 0.25 gives 0.3.
  const auto channel = [t](double a, double b) { return a + (b - a) * t; };
  return QColor::fromRgbF(static_cast<float>(channel(from.redF(), to.redF())),
                          static_cast<float>(channel(from.greenF(), to.greenF())),
                          static_cast<float>(channel(from.blueF(), to.blueF())),
                          static_cast<float>(channel(from.alphaF(), to.alphaF())));
}

// A clear colour that fades towards `color` without passing through black.
QColor clearOf(const QColor& color) { return withOpacity(color, 0.0); }

// A selection highlight runs from 0 (not selected) to 1 (selected). Its animation fades it over
// 0.15 s, repainting `owner` as it moves.
void setUpHighlightFade(QVariantAnimation* animation, QWidget* owner, double& highlight) {
  animation->setDuration(kSelectionMilliseconds);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  // The lambda keeps a reference to the highlight, so that number must live as long as the owner;
  // both callers pass a member of the owner itself. With the owner as context, the connection ends
  // when the owner is destroyed.
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [owner, &highlight](const QVariant& value) {
    highlight = value.toDouble();
    owner->update();
  });
}

// Moves the highlight to `target`: a fade when `animated` (never under reduce motion), else at once.
void moveHighlight(QVariantAnimation* animation, double& highlight, double target, bool animated) {
  // Stopping first keeps a running fade from overwriting the new target. The highlight stays where
  // the fade had brought it, and the next fade starts there: a row deselected at 0.4 goes from 0.4
  // to 0 without jumping to 1.
  animation->stop();
  if (animated && !reduceMotion()) {
    animation->setStartValue(highlight);
    animation->setEndValue(target);
    animation->start();
  } else {
    // Nothing is repainted on this path, which is why both callers call update() themselves.
    highlight = target;
  }
}

// The application's tile: the focus gradient under the brain symbol.
class AppTile : public QWidget {
 public:
  explicit AppTile(QWidget* parent) : QWidget(parent) { setFixedSize(34, 34); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(tile, QBrush(Theme::focusGradient()));
    drawSymbol(painter, rect(), QStringLiteral("brain.head.profile"), Qt::white, 16, devicePixelRatioF());
  }
};

// The settings gear at the foot of the sidebar, blue while settings is selected.
class GearButton : public QAbstractButton {
 public:
  explicit GearButton(QWidget* parent) : QAbstractButton(parent), animation_(new QVariantAnimation(this)) {
    const int side = symbolPixelSize(12);
    setFixedSize(side, side);
    // Tab reaches the gear, but a click does not leave the focus on it.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(QStringLiteral("Settings"));
    setAccessibleName(QStringLiteral("Settings"));
    setUpHighlightFade(animation_, this, highlight_);
  }

  bool isHighlighted() const { return highlighted_; }

  void setHighlighted(bool highlighted, bool animated) {
    // Without this return, a repeated call would stop a running fade and start it again.
    if (highlighted == highlighted_) return;
    // The flag changes at once, while highlight_, which the painting uses, may still be on its
    // way.
    highlighted_ = highlighted;
    moveHighlight(animation_, highlight_, highlighted ? 1.0 : 0.0, animated);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor color = mix(Theme::textSecondary(), Theme::blue(), highlight_);
    drawSymbol(painter, rect(), QStringLiteral("gearshape.fill"), color, 12, devicePixelRatioF());
  }

 private:
  bool highlighted_ = false;
  double highlight_ = 0.0;
  QVariantAnimation* animation_;
};

}  // namespace

QString sidebarSymbol(AppState::SidebarTab tab) {
  using Tab = AppState::SidebarTab;
  switch (tab) {
    case Tab::today: return QStringLiteral("sun.max.fill");
    case Tab::analytics: return QStringLiteral("chart.bar.fill");
    case Tab::applications: return QStringLiteral("square.grid.2x2.fill");
    case Tab::timeline: return QStringLiteral("clock.fill");
    case Tab::focusScore: return QStringLiteral("brain.head.profile");
    case Tab::appSwitcher: return QStringLiteral("arrow.left.arrow.right");
    case Tab::goals: return QStringLiteral("target");
    case Tab::reports: return QStringLiteral("doc.text.fill");
    case Tab::settings: return QStringLiteral("gearshape.fill");
  }
  // Reached only by a value that matches no case. With no default above, compilers can warn when a
  // new tab has no symbol.
  return QString();
}

// --- SidebarNavItem ---

namespace {
constexpr double kRowPaddingH = 10;
constexpr double kRowPaddingV = 7;
constexpr double kRowTile = 28;
constexpr double kRowSpacing = 10;
}  // namespace

// The highlight starts at its end value, so a row that is selected from the beginning is painted
// so at once, without a fade.
SidebarNavItem::SidebarNavItem(AppState::SidebarTab tab, bool isSelected, std::function<void()> action,
                               QWidget* parent)
    : QAbstractButton(parent),
      tab_(tab),
      isSelected_(isSelected),
      action_(std::move(action)),
      highlight_(isSelected ? 1.0 : 0.0),
      animation_(new QVariantAnimation(this)) {
  const QString title = AppState::title(tab);
  setText(title);
  setToolTip(title);
  setAccessibleName(title);
  // Checkable only so that assistive technology reads the selected row as such.
  setCheckable(true);
  setChecked(isSelected);
  // Focused by the keyboard only, never left focused by a click. The sidebar gives Tab to one
  // row at a time; the arrow keys reach the others.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setUpHighlightFade(animation_, this, highlight_);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a row made without an action ignores the click.
    if (action_) action_();
  });
}

// The selection, the checked state and the weight of the title change at once; only the colours
// follow the fade. An unchanged state returns early, so a fade under way is not restarted.
void SidebarNavItem::setSelected(bool selected, bool animated) {
  if (selected == isSelected_) return;
  isSelected_ = selected;
  setChecked(selected);
  moveHighlight(animation_, highlight_, selected ? 1.0 : 0.0, animated);
  updateGeometry();
  update();
}

// Stays false after a move made at once, since such a move never starts the animation.
bool SidebarNavItem::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

// The ...At() functions take a highlight value so that paintEvent() can ask for the colours in the
// middle of a fade. The versions without an argument give the resting colours, at exactly 0 or 1.
QColor SidebarNavItem::iconColorAt(double h) const { return mix(Theme::textSecondary(), Theme::blue(), h); }
QColor SidebarNavItem::titleColorAt(double h) const { return mix(Theme::textSecondary(), Theme::textPrimary(), h); }
QColor SidebarNavItem::tileColorAt(double h) const {
  // Both ends are the same blue, so only the opacity moves: halfway through a fade it is about
  // 0.1.
  return mix(clearOf(Theme::blue()), withOpacity(Theme::blue(), 0.2), h);
}
QColor SidebarNavItem::backgroundColorAt(double h) const {
  return mix(clearOf(Theme::blue()), withOpacity(Theme::blue(), 0.08), h);
}

QColor SidebarNavItem::iconColor() const { return iconColorAt(isSelected_ ? 1 : 0); }
QColor SidebarNavItem::titleColor() const { return titleColorAt(isSelected_ ? 1 : 0); }
QColor SidebarNavItem::tileColor() const { return tileColorAt(isSelected_ ? 1 : 0); }
QColor SidebarNavItem::backgroundColor() const { return backgroundColorAt(isSelected_ ? 1 : 0); }

QFont SidebarNavItem::titleFont() const {
  // The weight follows isSelected_ and not the highlight, so it switches in one step when a fade
  // begins.
  return tamsindor::font(13, isSelected_ ? QFont::DemiBold : QFont::Normal);
}

QSize SidebarNavItem::sizeHint() const {
  // The wider (semibold) title decides, so that the row does not change width with the selection.
  const QFontMetricsF metrics(tamsindor::font(13, QFont::DemiBold));
  // 10 + 28 + 10 + 10 = 58 plus the title. The height is 7 + 28 + 7 = 42 as long as the title is
  // no taller than the tile.
  const double width = kRowPaddingH + kRowTile + kRowSpacing + metrics.horizontalAdvance(text()) + kRowPaddingH;
  const double height = kRowPaddingV + std::max(kRowTile, metrics.height()) + kRowPaddingV;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize SidebarNavItem::minimumSizeHint() const {
  // Paddings and tile only, 48 in all: a narrow row may lose its title but not its symbol.
  return {static_cast<int>(kRowPaddingH * 2 + kRowTile), sizeHint().height()};
}

void SidebarNavItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF bounds(rect());

  QPainterPath background;
  background.addRoundedRect(bounds, 8, 8);
  painter.fillPath(background, backgroundColorAt(highlight_));

  // Centred by the actual height, so the tile stays in the middle even if the layout gives the row
  // another height than its hint.
  const QRectF tile(kRowPaddingH, (bounds.height() - kRowTile) / 2.0, kRowTile, kRowTile);
  QPainterPath tilePath;
  tilePath.addRoundedRect(tile, 7, 7);
  painter.fillPath(tilePath, tileColorAt(highlight_));
  drawSymbol(painter, tile, sidebarSymbol(tab_), iconColorAt(highlight_), 13, devicePixelRatioF());

  const double textLeft = tile.right() + kRowSpacing;
  // At the minimum width of 48 the text would start at 48 and be -10 wide; the width is held at
  // zero.
  const QRectF textRect(textLeft, 0, std::max(0.0, bounds.width() - textLeft - kRowPaddingH), bounds.height());
  const QFont titleFont = this->titleFont();
  painter.setFont(titleFont);
  painter.setPen(titleColorAt(highlight_));
  // Measured with the very font that draws the title, since the semibold one is wider and would
  // need its ellipsis sooner.
  const QFontMetricsF metrics(titleFont);
  painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
}

// --- SidebarView ---

SidebarView::SidebarView(AppState& appState, DataStore& dataStore, QWidget* parent)
    : QWidget(parent), appState_(appState), dataStore_(dataStore) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The strip under the hidden title bar.
  auto* titleStrip = new QWidget(this);
  titleStrip->setFixedHeight(28);
  column->addWidget(titleStrip);

  // Header.
  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 18, 16, 18);
  headerRow->setSpacing(10);
  headerRow->addWidget(new AppTile(header), 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout();
  names->setSpacing(0);
  names->addWidget(makeLabel(QStringLiteral("Tamsindor"), tamsindor::font(15, QFont::Bold), Theme::textPrimary(), header));
  names->addWidget(makeLabel(QStringLiteral("Screen Analytics"), tamsindor::font(11), Theme::textTertiary(), header));
  headerRow->addLayout(names);
  headerRow->addStretch(1);
  column->addWidget(header);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  // Today's score.
  auto* scoreBlock = new QWidget(this);
  auto* scoreRow = new QHBoxLayout(scoreBlock);
  scoreRow->setContentsMargins(16, 14, 16, 14);
  scoreRow->setSpacing(10);
  const DailySummary& today = dataStore_.todaySummary();
  // The ring gets today's values at construction, while the label beside it stays empty until
  // refreshSummary() runs at the end of the constructor.
  scoreRing_ = new ScoreRing(today.focusScore, 44, 5, false, today.hasData(), scoreBlock);
  scoreRow->addWidget(scoreRing_, 0, Qt::AlignVCenter);
  auto* scoreTexts = new QVBoxLayout();
  scoreTexts->setSpacing(2);
  scoreTexts->addWidget(makeLabel(QStringLiteral("Today's Score"), tamsindor::font(11), Theme::textTertiary(), scoreBlock));
  scoreLine_ = makeLabel(QString(), tamsindor::font(13, QFont::DemiBold), Theme::textTertiary(), scoreBlock);
  // Wraps rather than widening the sidebar past its fixed width.
  scoreLine_->setWordWrap(true);
  scoreTexts->addWidget(scoreLine_);
  scoreRow->addLayout(scoreTexts);
  scoreRow->addStretch(1);
  column->addWidget(scoreBlock);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  // The sections. The list takes the room left between the score block and the footer and
  // scrolls when that is too little for all rows.
  navigationList_ = new QScrollArea(this);
  navigationList_->setFrameShape(QFrame::NoFrame);
  // Not a stop of its own for Tab: one row is, and a focused row scrolls into view.
  navigationList_->setFocusPolicy(Qt::NoFocus);
  // The content follows the width of the viewport, so the rows stretch across the list.
  navigationList_->setWidgetResizable(true);
  navigationList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  navigationList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  navigationList_->viewport()->setAutoFillBackground(false);
  navigationList_->setAutoFillBackground(false);
  auto* listContent = new QWidget(navigationList_);
  auto* list = new QVBoxLayout(listContent);
  list->setContentsMargins(8, 8, 8, 8);
  list->setSpacing(2);
  // The rows are stored in the order they are laid out. The arrow keys rely on this, because they
  // step through navItems_ by index.
  for (const AppState::SidebarTab tab : AppState::navigationTabs()) {
    auto* item = new SidebarNavItem(tab, tab == appState_.selectedTab(), [this, tab] { select(tab); }, listContent);
    // Through the filter the sidebar sees each row's key and focus events before the row does.
    item->installEventFilter(this);
    navItems_.push_back(item);
    list->addWidget(item);
  }
  list->addStretch(1);
  // All rows exist by now but none takes focus yet; this call gives Tab its one row. Before the
  // loop it would find an empty list and do nothing.
  setTabStop(restingTabStop());
  // The content is handed over only after its layout is filled, as QScrollArea expects. The scroll
  // area owns it from here.
  navigationList_->setWidget(listContent);
  // The scroll area fills its widget by default; the sidebar's own background shows through.
  listContent->setAutoFillBackground(false);
  // The only part with a stretch factor, so it takes the spare height and the footer stays at the
  // bottom.
  column->addWidget(navigationList_, 1);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  // Footer.
  auto* footer = new QWidget(this);
  auto* footerRow = new QHBoxLayout(footer);
  footerRow->setContentsMargins(16, 12, 16, 12);
  footerRow->setSpacing(8);
  footerRow->addWidget(new SymbolView(QStringLiteral("lock.shield.fill"), Theme::green(), 11, 0, footer), 0,
                       Qt::AlignVCenter);
  footerRow->addWidget(makeLabel(QStringLiteral("100% on-device"), tamsindor::font(11), Theme::textTertiary(), footer));
  footerRow->addStretch(1);
  auto* gear = new GearButton(footer);
  // The first state is set without a fade, as it is for the rows.
  gear->setHighlighted(appState_.selectedTab() == AppState::SidebarTab::settings, false);
  connect(gear, &QAbstractButton::clicked, this, [this] { select(AppState::SidebarTab::settings); });
  gearButton_ = gear;
  // The gear shares the filter for the sake of Enter; it is not in navItems_, so the arrow keys do
  // nothing there.
  gear->installEventFilter(this);
  footerRow->addWidget(gear, 0, Qt::AlignVCenter);
  column->addWidget(footer);

  // Connected only now that the rows and the gear exist, because showSelection() uses both.
  connect(&appState_, &AppState::selectedTabChanged, this, &SidebarView::showSelection);
  connect(&dataStore_, &DataStore::changed, this, &SidebarView::refreshSummary);
  refreshSummary();
}

// Uses the same text function as the tray panel, so both classes give the same line for a summary.
QString SidebarView::scoreLineText(const DailySummary& summary) { return tamsindor::scoreLineText(summary); }

QColor SidebarView::gearColor() const {
  // The resting colour, read from the application state; during a fade the painted gear may still
  // be between the two.
  return appState_.selectedTab() == AppState::SidebarTab::settings ? Theme::blue() : Theme::textSecondary();
}

void SidebarView::select(AppState::SidebarTab tab) {
  // The flag is true only while the setter runs. The connection made in the constructor is direct
  // within one thread, so showSelection() runs inside that call and sees it. A tab changed from
  // elsewhere finds the flag false and switches without a fade.
  animateSelection_ = true;
  appState_.setSelectedTab(tab);
  animateSelection_ = false;
}

void SidebarView::showSelection(AppState::SidebarTab tab) {
  // Every row is told, but setSelected() returns early where nothing changes, so only the old and
  // the new row do any work.
  for (SidebarNavItem* item : navItems_) item->setSelected(item->tab() == tab, animateSelection_);
  static_cast<GearButton*>(gearButton_)->setHighlighted(tab == AppState::SidebarTab::settings, animateSelection_);
  // A row with the focus keeps Tab until the focus leaves the list.
  if (indexOf(QApplication::focusWidget()) < 0) setTabStop(restingTabStop());
}

void SidebarView::setTabStop(int index) {
  // With no rows the upper bound below would be -1, under the lower bound of 0, which std::clamp
  // does not allow.
  if (navItems_.empty()) return;
  tabStop_ = std::clamp(index, 0, static_cast<int>(navItems_.size()) - 1);
  for (size_t i = 0; i < navItems_.size(); ++i) {
    // Exactly one row accepts Tab. All the others lose it in the same pass, so no earlier stop is
    // left behind.
    navItems_[i]->setFocusPolicy(static_cast<int>(i) == tabStop_ ? Qt::TabFocus : Qt::NoFocus);
  }
}

// The row of the selected tab or, when no row has that tab, the stop used last, so the list can
// still be reached by Tab.
int SidebarView::restingTabStop() const {
  for (size_t i = 0; i < navItems_.size(); ++i) {
    if (navItems_[i]->tab() == appState_.selectedTab()) return static_cast<int>(i);
  }
  return tabStop_;
}

int SidebarView::indexOf(const QObject* object) const {
  // Compares addresses only, so a null focus widget or an object outside the list simply gives -1.
  const auto found = std::find(navItems_.begin(), navItems_.end(), object);
  return found == navItems_.end() ? -1 : static_cast<int>(found - navItems_.begin());
}

void SidebarView::refreshSummary() {
  showScore(scoreRing_, scoreLine_, dataStore_.todaySummary());
}

// Returning false lets the row handle the event as well; true ends it here. Focus events are only
// observed and always go on to the row.
bool SidebarView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (const int index = indexOf(watched); index >= 0) {
        // However the focus came (Tab from above, Shift+Tab from below, an arrow key), the row
        // is shown.
        navigationList_->ensureWidgetVisible(navItems_[static_cast<size_t>(index)], 0, 8);
      }
      return false;
    case QEvent::FocusOut: {
      // When the focus moves from one row to another, focusWidget() is already the new row, so the
      // test below leaves the stop alone and resets it only on a real exit from the list.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // The focus left the list (not for a menu or another window for a moment): Tab enters it on
      // the selected row again.
      if (indexOf(watched) >= 0 && indexOf(QApplication::focusWidget()) < 0 &&
          reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        setTabStop(restingTabStop());
      }
      return false;
    }
    case QEvent::KeyPress:
      break;
    default:
      return QWidget::eventFilter(watched, event);
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  // Combinations with Control, Alt or Meta are left for shortcuts. Shift is not in the mask, so
  // Shift with an arrow key still moves.
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (button == nullptr) return false;
  // Enter chooses the row as Space does.
  if (clickOnEnter(*button, *key)) return true;
  const int index = indexOf(button);
  // The gear ends here: it is a button, so Enter has been tried above, but it has no place in the
  // list to move from.
  if (index < 0) return false;
  const int last = static_cast<int>(navItems_.size()) - 1;
  // The moves stop at the ends and do not wrap: Up on row 0 gives max(0, -1) = 0, and Down on the
  // last row stays on it.
  int next = index;
  switch (key->key()) {
    case Qt::Key_Up: next = std::max(0, index - 1); break;
    case Qt::Key_Down: next = std::min(last, index + 1); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    // Any other key, Space among them, goes on to the row itself.
    default: return false;
  }
  // Tab goes on from the row that has the focus, so it leaves the list whichever row that is.
  setTabStop(next);
  // A keyboard move, so the focus ring follows it.
  navItems_[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
  // Taken here, because QAbstractButton has its own arrow key handling and would move the focus a
  // second time. The scrolling is already done: setFocus() sends a FocusIn through this same
  // filter.
  return true;
}

void SidebarView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the exposed part is filled. The list leaves its own background unfilled, so this colour
  // shows behind the rows too.
  painter.fillRect(event->rect(), Theme::surface());
}

}  // namespace tamsindor
