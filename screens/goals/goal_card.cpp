/*
 * Builds the goal card's widgets once and afterwards refreshes them from a single stored goal. The
 * constructor creates the parts, several of them still without text or fill, and ends in redraw,
 * which works out the goal's texts, colours and bar value from goal_; setGoal replaces goal_ and
 * takes the same path. Clicks on the switch and the delete button and choices in the context menu
 * meet in requestEnabled and requestDelete, which signal the owner only from an editable card and
 * never alter goal_. Hover and keyboard focus take a shorter path that recolours the trash symbol
 * alone.
 */
#include "screens/goals/goal_card.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "core/theme.h"
#include "screens/goals/goal_controls.h"
#include "screens/goals/goal_texts.h"
#include "shell/components/widget_kit.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "shell/components/toggle_switch.h"
#include "draw/icons.h"
#include "shell/components/motion.h"

namespace tamsindor {

using kit::Backdrop;
using kit::ElidedLabel;
using kit::LayoutButton;
using kit::makeLabel;

namespace {

// A capsule holding one row of the given widgets, padded `dx` by `dy`.
Backdrop* capsule(const QColor& fill, int dx, int dy, int spacing, std::initializer_list<QWidget*> parts,
                  QWidget* parent) {
  auto* box = new Backdrop(fill, -1, QColor(), parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(dx, dy, dx, dy);
  row->setSpacing(spacing);
  // Parts may come without a parent, as the constructor's do; from here on the box owns them.
  for (QWidget* part : parts) {
    part->setParent(box);
    row->addWidget(part, 0, Qt::AlignVCenter);
  }
  // Fixed both ways holds the capsule at its size hint, so spare width in the title row goes to
  // the stretch and not into the capsule.
  box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return box;
}

}  // namespace

GoalCard::GoalCard(const Goal& goal, bool editable, QWidget* parent)
    : GlassCard(nullptr, 16, 16, parent), goal_(goal), editable_(editable) {
  auto* content = new QWidget;

  // Badge: the symbol on a disc of the accent colour.
  badge_ = kit::tintedSymbolDisc(goaltexts::badgeSymbol(goal_), goaltexts::accentColor(goal_), 18, 44, content,
                                        &badgeSymbol_);

  // Title row: the title, the category chip, space and the status badge.
  title_ = new ElidedLabel(goal_.title, tamsindor::font(14, QFont::DemiBold), Theme::textPrimary(), content);
  // Preferred lets the row squeeze the title when space is short; the two capsules beside it are
  // fixed and give up nothing.
  title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  chipSymbol_ = new SymbolView(goal_.icon, color(goal_.category), 9);
  chipLabel_ = makeLabel(QString(), 10, QFont::Medium, color(goal_.category));
  chip_ = capsule(QColor(), 7, 3, 4, {chipSymbol_, chipLabel_}, content);
  status_ = makeLabel(QString(), 11, QFont::Medium, Theme::textTertiary());
  statusBadge_ = capsule(QColor(), 8, 3, 0, {status_}, content);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(title_, 0, Qt::AlignVCenter);
  titleRow->addWidget(chip_, 0, Qt::AlignVCenter);
  titleRow->addStretch(1);
  titleRow->addWidget(statusBadge_, 0, Qt::AlignVCenter);

  // The bar is read out as one element: its label and value.
  bar_ = new goalparts::GoalProgressBar(content);

  used_ = makeLabel(QString(), 11, QFont::Normal, Theme::textTertiary(), false, content);
  target_ = makeLabel(QString(), 11, QFont::Normal, Theme::textTertiary(), false, content);
  auto* hoursRow = new QHBoxLayout;
  hoursRow->setSpacing(8);
  hoursRow->addWidget(used_);
  hoursRow->addStretch(1);
  hoursRow->addWidget(target_);

  auto* body = new QVBoxLayout;
  body->setSpacing(6);
  body->addLayout(titleRow);
  body->addWidget(bar_);
  body->addLayout(hoursRow);

  // Controls: the pause switch over the delete button.
  switch_ = new ToggleSwitch(content);
  // The lock and the check in the click handler both follow editable_, which is set once at
  // construction.
  switch_->setLocked(!editable_);
  connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
    if (editable_) requestEnabled(checked);
  });
  delete_ = new LayoutButton(QColor(), 6, QColor(), content);
  delete_->setFocusPolicy(Qt::StrongFocus);
  delete_->setToolTip(QStringLiteral("Remove this goal"));
  deleteSymbol_ = new SymbolView(QStringLiteral("trash"), Theme::red(), 11, 0);
  auto* deleteLayout = new QHBoxLayout(delete_);
  deleteLayout->setContentsMargins(5, 4, 5, 4);
  deleteLayout->addWidget(deleteSymbol_);
  // Focus changes are delivered to the button and not to the card, so the card has to watch the
  // button to relight its symbol.
  delete_->installEventFilter(this);
  connect(delete_, &QAbstractButton::clicked, this, &GoalCard::requestDelete);

  auto* controls = new QVBoxLayout;
  controls->setSpacing(8);
  controls->addWidget(switch_, 0, Qt::AlignHCenter);
  controls->addWidget(delete_, 0, Qt::AlignHCenter);

  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  // Only the body stretches; the badge and the controls keep their own width however wide the card
  // gets.
  row->addLayout(body, 1);
  row->addLayout(controls);
  setContent(content);

  // Must come last, since redraw uses the parts without checking for null. Without animation the
  // bar starts at the goal's progress.
  redraw(false);
}

void GoalCard::setGoal(const Goal& goal, bool animate) {
  // The whole goal is replaced, its id included, so later requests carry the id of the goal now
  // shown.
  goal_ = goal;
  redraw(animate);
}

void GoalCard::redraw(bool animate) {
  // Two colours run through the card: the accent tints the badge and the status, the category
  // colour tints the chip.
  const QColor accent = goaltexts::accentColor(goal_);
  const QColor category = color(goal_.category);

  badge_->setFill(withAlpha(accent, 0.15));
  badgeSymbol_->setSymbol(goaltexts::badgeSymbol(goal_), accent);

  title_->setText(goal_.title);
  chip_->setFill(withAlpha(category, 0.12));
  chipSymbol_->setSymbol(goal_.icon, category);
  chipLabel_->setText(rawValue(goal_.category));
  setTextColor(chipLabel_, category);

  status_->setText(goaltexts::statusText(goal_));
  setTextColor(status_, accent);
  statusBadge_->setFill(withAlpha(accent, 0.1));

  bar_->setFillColor(goaltexts::barColor(goal_));
  bar_->setFraction(goaltexts::progress(goal_), animate && !reduceMotion());
  bar_->setAccessibleName(goal_.title + QStringLiteral(" progress"));
  bar_->setAccessibleValue(goaltexts::progressValueText(goal_), goaltexts::percent(goal_));

  used_->setText(goaltexts::usedText(goal_));
  target_->setText(goaltexts::targetText(goal_));

  // setChecked does not emit clicked, the signal the constructor listens to, so showing the goal's
  // state never sends a request back to the owner.
  switch_->setChecked(goal_.isEnabled);
  switch_->setAccessibleName(goal_.title);
  switch_->setToolTip(goal_.isEnabled ? QStringLiteral("Pause this goal") : QStringLiteral("Resume this goal"));
  delete_->setAccessibleName(QStringLiteral("Delete goal ") + goal_.title);
  redrawDeleteButton();
}

void GoalCard::redrawDeleteButton() {
  // Faint until the pointer is over the card; the keyboard focus lights it up as well.
  const bool lit = hovered_ || delete_->hasFocus();
  deleteSymbol_->setSymbol(QStringLiteral("trash"), withAlpha(Theme::red(), lit ? 0.9 : 0.4));
}

// Example: the goal is enabled and the user flips the switch off, so the signal carries false. If
// the owner calls setGoal during the signal, goal_ is already paused at the last line and the
// switch stays off; if goal_ is unchanged, the switch goes back on.
void GoalCard::requestEnabled(bool enabled) {
  if (editable_) Q_EMIT enabledChangeRequested(goal_.id, enabled);
  // The owner hands the goal back when it took the change; until then the switch shows the goal.
  switch_->setChecked(goal_.isEnabled);
}

// The card neither hides nor destroys itself here; it stays as it is until the owner acts on the
// signal.
void GoalCard::requestDelete() {
  if (editable_) Q_EMIT deleteRequested(goal_.id);
}

QMenu* GoalCard::makeContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  const bool active = goal_.isEnabled;
  QAction* pause = menu->addAction(symbolIcon(active ? QStringLiteral("pause.circle") : QStringLiteral("play.circle"),
                                              Theme::textPrimary()),
                                   active ? QStringLiteral("Pause Goal") : QStringLiteral("Resume Goal"));
  // The state is captured when the menu is made, so the action does what its text offered: "Pause
  // Goal" asks for false even if the goal was paused while the menu stood open.
  connect(pause, &QAction::triggered, this, [this, active] { requestEnabled(!active); });
  menu->addSeparator();
  QAction* remove = menu->addAction(symbolIcon(QStringLiteral("trash"), Theme::red()), QStringLiteral("Delete Goal"));
  connect(remove, &QAction::triggered, this, &GoalCard::requestDelete);
  return menu;
}

void GoalCard::enterEvent(QEnterEvent* event) {
  GlassCard::enterEvent(event);
  hovered_ = true;
  redrawDeleteButton();
}

void GoalCard::leaveEvent(QEvent* event) {
  GlassCard::leaveEvent(event);
  // The trash symbol can stay lit after the pointer has left, as long as the delete button has the
  // focus.
  hovered_ = false;
  redrawDeleteButton();
}

void GoalCard::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = makeContextMenu(this);
  // popup returns at once, so the menu has to free itself on closing; otherwise each request would
  // leave another menu behind as a child of the card.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // From the keyboard the menu opens at the focused control, else at the pointer.
  QPoint at = event->globalPos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    QWidget* focused = focusWidget();
    // isAncestorOf is false for the card itself, so the card's centre serves both when it holds
    // the focus and when no child does. With the focus on the delete button the menu opens at that
    // button's centre.
    QWidget* anchor = focused != nullptr && isAncestorOf(focused) ? focused : this;
    at = anchor->mapToGlobal(anchor->rect().center());
  }
  menu->popup(at);
  // An accepted event is not passed on to the parent widget, which could open a menu of its own.
  event->accept();
}

bool GoalCard::eventFilter(QObject* watched, QEvent* event) {
  // Qt moves the focus before it sends these events, so hasFocus() already gives the new state.
  // The event is only observed: the button still needs it, so it goes on to the base class.
  if (watched == delete_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    redrawDeleteButton();
  }
  return GlassCard::eventFilter(watched, event);
}

}  // namespace tamsindor
