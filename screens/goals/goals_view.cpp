/*
 * Builds the goals screen once and then keeps it in step with the list of goals and the data
 * store. The operations that edit the list change it in memory and pass through commit, which
 * saves when something stored differs, returns to the stored list if the save is refused, and
 * redraws. Published changes arrive in onPublished, which recomputes today's hours once the screen
 * has been shown. Redrawing writes into the existing widgets, while placeCards matches cards to
 * goals by id and sorts them into the active and paused sections. The parts must all exist before
 * the first redraw.
 */
#include "screens/goals/goals_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "core/data_store.h"
#include "core/format.h"
#include "core/theme.h"
#include "screens/goals/add_goal_sheet.h"
#include "screens/goals/goal_card.h"
#include "screens/goals/goal_controls.h"
#include "screens/goals/goal_texts.h"
#include "shell/components/widget_kit.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"
#include "shell/components/toggle_switch.h"

namespace tamsindor {

using goalparts::GradientButton;
using kit::Backdrop;
using kit::LayoutButton;
using kit::makeLabel;

namespace {

// The three values of today's summary whose change brings new hours to the goals.
std::array<double, 3> watchedValues(const DailySummary& today) {
  return {today.totalScreenTime, today.productiveTime, today.distractingTime};
}

// Compares position by position and lets NaN match NaN; otherwise a NaN in the summary would make
// every publication look like a change.
bool sameValues(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return x == y || (x != x && y != y); });
}

}  // namespace

// stored_ is copied from goals_, which works because goals_ is declared before it and members are
// initialised in the order of declaration.
GoalsView::GoalsView(DataStore& dataStore, QWidget* parent)
    : QWidget(parent), dataStore_(dataStore), goals_(loadGoals(dataStore.stores().standard())), stored_(goals_) {
  setAccessibleName(QStringLiteral("Goals"));
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);
  // These calls also fill the member pointers that redraw and placeCards use without a null check,
  // so they have to come before redraw below.
  stack->addWidget(header());
  stack->addWidget(errorBannerWidget());
  stack->addWidget(emptyStateWidget());
  stack->addWidget(summaryBarWidget());
  stack->addWidget(sectionsWidget());
  stack->addStretch(1);
  scroll_ = kit::fillWithScrollPage(this, page);
  // Tab goes to the controls, never to the scrolling area itself, which would show no focus; the
  // area scrolls to whichever control takes the focus.
  scroll_->setFocusPolicy(Qt::NoFocus);

  // The starting point for onPublished. Hours are not computed here but at the first showEvent.
  watched_ = watchedValues(dataStore_.todaySummary());
  connect(&dataStore_, &DataStore::changed, this, &GoalsView::onPublished);
  redraw(false);
}

// An open sheet or dialog is a child of the screen and goes with it.
GoalsView::~GoalsView() = default;

// --- Parts ---

QWidget* GoalsView::header() {
  auto* box = new QWidget;
  QLabel* title = makeLabel(QStringLiteral("Goals"), 26, QFont::Bold, Theme::textPrimary(), false, box);
  QLabel* subtitle =
      makeLabel(QStringLiteral("Daily targets and smart limits"), 13, QFont::Normal, Theme::textTertiary(), false, box);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(title);
  texts->addWidget(subtitle);

  newGoal_ = new GradientButton(8, box);
  // The caption is drawn by a child label, so the button is given its name for assistive tools
  // explicitly.
  newGoal_->setAccessibleName(QStringLiteral("New Goal"));
  auto* label = new QHBoxLayout(newGoal_);
  label->setContentsMargins(14, 8, 14, 8);
  label->setSpacing(6);
  label->addWidget(new SymbolView(QStringLiteral("plus"), Qt::white, 12), 0, Qt::AlignVCenter);
  label->addWidget(makeLabel(QStringLiteral("New Goal"), 13, QFont::Medium, Qt::white), 0, Qt::AlignVCenter);
  connect(newGoal_, &QAbstractButton::clicked, this, &GoalsView::showAddGoal);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  row->addStretch(1);
  row->addWidget(newGoal_, 0, Qt::AlignVCenter);
  return box;
}

QWidget* GoalsView::errorBannerWidget() {
  errorBanner_ = new Backdrop(withAlpha(Theme::red(), 0.1), 10, withAlpha(Theme::red(), 0.35));
  errorLabel_ = makeLabel(QString(), 13, QFont::Normal, Theme::textPrimary(), false, errorBanner_);
  errorLabel_->setWordWrap(true);
  errorLabel_->setAccessibleName(QStringLiteral("Goals not saved"));
  auto* row = new QHBoxLayout(errorBanner_);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  row->addWidget(new SymbolView(QStringLiteral("info.circle.fill"), Theme::red(), 14, 0, errorBanner_), 0,
                 Qt::AlignTop);
  row->addWidget(errorLabel_, 1);
  // Starts hidden; redraw shows it as long as failure_ holds a text.
  errorBanner_->hide();
  return errorBanner_;
}

QWidget* GoalsView::summaryBarWidget() {
  auto* bar = new Backdrop(Theme::surfaceAlt(), 14, Theme::border());
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 20, 20, 20);
  row->setSpacing(16);
  // The order and the number of tiles must match the values and colours in redraw, which are
  // paired with them by index, and the four slots of the summary arrays.
  const struct {
    const char* label;
    const char* symbol;
  } tiles[] = {{"Goals Hit", "target"},
               {"Deep Work", "brain.fill"},
               {"Distracted", "xmark.circle.fill"},
               {"Focus Score", "chart.line.uptrend.xyaxis"}};
  for (size_t i = 0; i < std::size(tiles); ++i) {
    // A rule goes before each tile but the first, so four tiles get three rules.
    if (i > 0) row->addWidget(new Rule(Qt::Vertical, 50, bar), 0, Qt::AlignVCenter);
    auto* tile = new QHBoxLayout;
    tile->setSpacing(10);
    summarySymbols_[i] = new SymbolView(QLatin1String(tiles[i].symbol), Theme::textTertiary(), 16, 0, bar);
    tile->addWidget(summarySymbols_[i], 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    summaryValues_[i] = makeLabel(QString(), 18, QFont::Bold, Theme::textPrimary(), true, bar);
    texts->addWidget(summaryValues_[i]);
    texts->addWidget(makeLabel(QLatin1String(tiles[i].label), 11, QFont::Normal, Theme::textTertiary(), false, bar));
    tile->addLayout(texts);
    row->addLayout(tile);
  }
  row->addStretch(1);
  summaryBar_ = bar;
  return bar;
}

QWidget* GoalsView::sectionsWidget() {
  sections_ = new QWidget;
  sectionsLayout_ = new QVBoxLayout(sections_);
  sectionsLayout_->setContentsMargins(0, 0, 0, 0);
  sectionsLayout_->setSpacing(12);

  auto* activeRow = new QWidget(sections_);
  // The zero counts are a placeholder that redraw replaces with the real ones.
  activeHeader_ = sectionHeader(QStringLiteral("Active Goals"), goaltexts::achievedSubtitle({}), activeRow);
  clearAll_ = new LayoutButton(withAlpha(Theme::red(), 0.08), 6, withAlpha(Theme::red(), 0.2), activeRow);
  clearAll_->setFocusPolicy(Qt::StrongFocus);
  clearAll_->setAccessibleName(QStringLiteral("Delete all goals"));
  clearAll_->setToolTip(QStringLiteral("Delete all goals"));
  auto* label = new QHBoxLayout(clearAll_);
  label->setContentsMargins(10, 5, 10, 5);
  label->setSpacing(4);
  const QColor red = withAlpha(Theme::red(), 0.8);
  label->addWidget(new SymbolView(QStringLiteral("trash"), red, 11), 0, Qt::AlignVCenter);
  label->addWidget(makeLabel(QStringLiteral("Clear All"), 12, QFont::Normal, red), 0, Qt::AlignVCenter);
  connect(clearAll_, &QAbstractButton::clicked, this, &GoalsView::confirmClearAll);
  auto* row = new QHBoxLayout(activeRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(activeHeader_, 1, Qt::AlignVCenter);
  row->addWidget(clearAll_, 0, Qt::AlignVCenter);
  // This row must stay item 0 of the layout: placeCards inserts the active cards from index 1.
  sectionsLayout_->addWidget(activeRow);

  // Sections stand 24 apart: an empty item between them takes the list's spacing twice.
  pausedGap_ = new QWidget(sections_);
  // With no height of its own, it leaves 12 above and 12 below, which make the 24.
  pausedGap_->setFixedHeight(0);
  pausedHeader_ = sectionHeader(QStringLiteral("Paused Goals"), std::nullopt, sections_);
  // The gap stands before the header, so cards inserted at the top of the list push both down
  // together.
  sectionsLayout_->addWidget(pausedGap_);
  sectionsLayout_->addWidget(pausedHeader_);
  return sections_;
}

QWidget* GoalsView::emptyStateWidget() {
  emptyState_ = new QWidget;
  auto* column = new QVBoxLayout(emptyState_);
  column->setContentsMargins(0, 60, 0, 60);
  column->setSpacing(20);
  column->addWidget(new SymbolView(QStringLiteral("target"), withAlpha(Theme::blue(), 0.5), 48, 0, emptyState_), 0,
                    Qt::AlignHCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(8);
  QLabel* title = makeLabel(QStringLiteral("No Goals Yet"), 18, QFont::DemiBold, Theme::textPrimary(), false, emptyState_);
  title->setAlignment(Qt::AlignCenter);
  QLabel* text = makeLabel(QStringLiteral("Set daily focus targets and distraction limits to stay on track."), 13,
                           QFont::Normal, Theme::textTertiary(), false, emptyState_);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(text);
  column->addLayout(texts);

  createFirst_ = new GradientButton(10, emptyState_);
  createFirst_->setAccessibleName(QStringLiteral("Create Your First Goal"));
  auto* label = new QHBoxLayout(createFirst_);
  label->setContentsMargins(20, 10, 20, 10);
  label->addWidget(makeLabel(QStringLiteral("Create Your First Goal"), 13, QFont::DemiBold, Qt::white));
  // Leads to the same sheet as the button in the header, so a second click on either brings the
  // open one forward.
  connect(createFirst_, &QAbstractButton::clicked, this, &GoalsView::showAddGoal);
  column->addWidget(createFirst_, 0, Qt::AlignHCenter);
  return emptyState_;
}

// --- Drawing ---

void GoalsView::redraw(bool animate) {
  // The empty state and the pair of summary bar and sections exclude each other.
  const bool empty = goals_.empty();
  emptyState_->setVisible(empty);
  summaryBar_->setVisible(!empty);
  sections_->setVisible(!empty);

  errorBanner_->setVisible(!failure_.isEmpty());
  errorLabel_->setText(failure_);

  const goaltexts::GoalCounts counts = goaltexts::countGoals(goals_);
  const DailySummary& today = dataStore_.todaySummary();
  // Values and colours follow the order of the tiles in summaryBarWidget: goals hit, deep work,
  // distracted, focus score.
  const std::array<QString, 4> values = {goaltexts::goalsHitText(counts), formatDuration(today.productiveTime),
                                         formatDuration(today.distractingTime),
                                         QString::number(static_cast<qlonglong>(today.focusScore))};
  const std::array<QColor, 4> colors = {goaltexts::goalsHitColor(counts), Theme::green(), Theme::red(),
                                        scoreColor(today.focusScore)};
  for (size_t i = 0; i < values.size(); ++i) {
    summaryValues_[i]->setText(values[i]);
    setTextColor(summaryValues_[i], colors[i]);
    // The symbol is set again under its own name because this call is what carries the new colour.
    summarySymbols_[i]->setSymbol(summarySymbols_[i]->symbolName(), colors[i]);
  }
  activeHeader_->setSubtitle(goaltexts::achievedSubtitle(counts));

  placeCards(animate);
  const bool anyPaused = std::any_of(goals_.begin(), goals_.end(), [](const Goal& g) { return !g.isEnabled; });
  // Hidden together with the header: a box layout gives hidden widgets neither room nor spacing,
  // so no blank strip is left when nothing is paused.
  pausedGap_->setVisible(anyPaused);
  pausedHeader_->setVisible(anyPaused);
}

// Works in steps that depend on their order: match or make the cards, drop the leftovers, lay out
// both sections, restore the focus, then chain the tab order from the finished layout.
void GoalsView::placeCards(bool animate) {
  // Cards follow their goal by id, so a bar springs from where it stood and a card keeps the
  // keyboard focus when it moves between the sections.
  std::vector<GoalCard*> previous = std::move(cards_);
  // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly
  // before being refilled.
  cards_.clear();
  for (const Goal& goal : goals_) {
    auto found = std::find_if(previous.begin(), previous.end(),
                              [&goal](GoalCard* card) { return card->goal().id == goal.id; });
    GoalCard* card = nullptr;
    if (found != previous.end()) {
      card = *found;
      // Taking the card out means it cannot be matched twice, and what remains in `previous` after
      // the loop is exactly the cards without a goal.
      previous.erase(found);
      card->setGoal(goal, animate);
    } else {
      card = new GoalCard(goal, true, sections_);
      // Connected just once, when the card is made; a kept card still has its connections, and
      // connecting again would run each operation twice.
      connect(card, &GoalCard::enabledChangeRequested, this, &GoalsView::setGoalEnabled);
      connect(card, &GoalCard::deleteRequested, this, &GoalsView::deleteGoal);
    }
    cards_.push_back(card);
  }
  // A card may be the sender of the change that removes it: it goes once that has returned.
  for (GoalCard* card : previous) {
    // Removed from the layout and hidden at once, since deleteLater waits for the event loop and
    // the card would otherwise still be found by cardsWhere.
    sectionsLayout_->removeWidget(card);
    card->hide();
    card->deleteLater();
  }

  // Active cards under the active header row (item 0), paused ones under the paused header.
  // Taking a widget out of its own parent's layout and putting it back neither hides it nor
  // moves the keyboard focus.
  QWidget* focused = QApplication::focusWidget();
  // All cards leave the layout before any returns, so that the indices below count from a known
  // state: header row 0, gap 1, paused header 2.
  for (GoalCard* card : cards_) sectionsLayout_->removeWidget(card);
  int index = 1;
  for (GoalCard* card : cards_) {
    if (card->goal().isEnabled) sectionsLayout_->insertWidget(index++, card);
  }
  // Looked up after the active cards are in, because they shift it. With two active cards the
  // paused header has moved from 2 to 4, and the first paused card goes to 5.
  index = sectionsLayout_->indexOf(pausedHeader_) + 1;
  for (GoalCard* card : cards_) {
    if (!card->goal().isEnabled) sectionsLayout_->insertWidget(index++, card);
  }
  // A child created after its parent is already on screen stays hidden until it is shown, which
  // concerns the new cards.
  for (GoalCard* card : cards_) card->show();
  // Focus is given back if the moves took it away, but not to a widget that is no longer visible,
  // such as one on a removed card.
  if (focused != nullptr && focused->isVisible() && focused != QApplication::focusWidget()) {
    focused->setFocus(Qt::OtherFocusReason);
  }

  // Tab goes through the cards as they stand.
  QWidget* before = clearAll_;
  for (GoalCard* card : activeCards()) {
    setTabOrder(before, card->enabledSwitch());
    setTabOrder(card->enabledSwitch(), card->deleteButton());
    before = card->deleteButton();
  }
  for (GoalCard* card : pausedCards()) {
    setTabOrder(before, card->enabledSwitch());
    setTabOrder(card->enabledSwitch(), card->deleteButton());
    before = card->deleteButton();
  }
}

// Reads the layout rather than cards_, so the result is in the order on screen. Headers and the
// gap fail the cast and are skipped.
std::vector<GoalCard*> GoalsView::cardsWhere(bool enabled) const {
  std::vector<GoalCard*> cards;
  for (int i = 0; i < sectionsLayout_->count(); ++i) {
    auto* card = qobject_cast<GoalCard*>(sectionsLayout_->itemAt(i)->widget());
    if (card != nullptr && card->goal().isEnabled == enabled) cards.push_back(card);
  }
  return cards;
}

std::vector<GoalCard*> GoalsView::activeCards() const { return cardsWhere(true); }
std::vector<GoalCard*> GoalsView::pausedCards() const { return cardsWhere(false); }

// --- Operations ---

double GoalsView::hoursToday(AppCategory category) const {
  return goaltexts::hoursIn(dataStore_.todaySummary().appUsageRecords, category);
}

// Does not go through commit, as today's hours are not part of what is stored.
void GoalsView::refreshProgress() {
  for (Goal& goal : goals_) goal.currentHours = hoursToday(goal.category);
  redraw(true);
}

void GoalsView::addGoal(const Goal& goal) {
  goals_.push_back(goal);
  // Replaces whatever hours the given goal came with by those recorded today for its category.
  goals_.back().currentHours = hoursToday(goal.category);
  commit(QStringLiteral("The goal \u201C") + goal.title + QStringLiteral("\u201D could not be saved."));
}

void GoalsView::deleteGoal(const QUuid& id) {
  const auto removed = std::remove_if(goals_.begin(), goals_.end(), [&id](const Goal& g) { return g.id == id; });
  // An unknown id ends here, without a save or a redraw.
  if (removed == goals_.end()) return;
  goals_.erase(removed, goals_.end());
  commit(QStringLiteral("The goal could not be deleted."));
}

void GoalsView::setGoalEnabled(const QUuid& id, bool enabled) {
  for (Goal& goal : goals_) {
    // With an unknown id nothing changes, and commit then finds no difference and just redraws.
    if (goal.id == id) goal.isEnabled = enabled;
  }
  commit(enabled ? QStringLiteral("The goal could not be resumed.") : QStringLiteral("The goal could not be paused."));
}

void GoalsView::clearAllGoals() {
  // On a list that is already empty in storage too, commit sees no difference and does not save.
  goals_.clear();
  commit(QStringLiteral("The goals could not be deleted."));
}

// Expects goals_ to be edited already and stored_ to be still the last saved list. `failure` is
// the first sentence of the message, completed here when the save is refused.
void GoalsView::commit(const QString& failure) {
  // When nothing stored differs, failure_ is left alone, so an earlier message stays until a save
  // succeeds.
  if (!goaltexts::sameStoredGoals(goals_, stored_)) {
    if (saveGoals(dataStore_.stores().standard(), goals_)) {
      // Advances only after a successful save, which keeps it usable as the list to return to.
      stored_ = goals_;
      failure_.clear();
    } else {
      // The store kept the list it had: so does the screen, with today's hours.
      goals_ = stored_;
      // The copy in stored_ carries the hours of the moment it was taken, which may be out of date
      // by now.
      for (Goal& goal : goals_) goal.currentHours = hoursToday(goal.category);
      failure_ = failure + QStringLiteral(" Your stored goals are unchanged.");
    }
  }
  // Runs after a refusal as well, so a card whose goal was just switched or deleted returns to its
  // former state.
  redraw(true);
}

// Null once the sheet is gone, because the QPointer clears itself when its object is destroyed.
AddGoalSheet* GoalsView::addGoalSheet() const { return sheet_.data(); }

QMessageBox* GoalsView::clearAllDialog() const { return clearAllDialog_.data(); }

bool GoalsView::saveFailed() const { return !failure_.isEmpty(); }

QString GoalsView::saveFailureText() const { return failure_; }

void GoalsView::showAddGoal() {
  // Deleting on close empties the QPointer, so this test is true just while a sheet exists, and
  // the next call makes a fresh one.
  if (sheet_) {
    sheet_->raise();
    sheet_->activateWindow();
    return;
  }
  sheet_ = new AddGoalSheet([this](const Goal& goal) { addGoal(goal); }, this);
  sheet_->setAttribute(Qt::WA_DeleteOnClose);
  // open returns immediately; a new goal comes in later through the callback given above.
  sheet_->open();
}

// Returns while the question is still open. The goals are deleted from the click on the
// destructive button, not from a result read here.
void GoalsView::confirmClearAll() {
  if (clearAllDialog_) {
    clearAllDialog_->raise();
    return;
  }
  auto* dialog = new QMessageBox(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setWindowTitle(QStringLiteral("Delete all goals?"));
  dialog->setText(QStringLiteral("Delete all goals?"));
  QFont bold = dialog->font();
  bold.setBold(true);
  // Finds the label by the object name that Qt gives it internally. If there is none by that name,
  // the title just keeps its normal weight.
  if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) title->setFont(bold);
  // The number is taken when the dialog opens, whereas the deletion empties the list as it is at
  // the click.
  dialog->setInformativeText(goaltexts::clearAllMessage(goals_.size()));
  dialog->setTextFormat(Qt::PlainText);
  QPushButton* destroy = dialog->addButton(QStringLiteral("Delete All Goals"), QMessageBox::DestructiveRole);
  setTextColor(destroy, Theme::red());
  QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
  // Replaces the standard button's own caption and icon, while it keeps its role as Cancel.
  cancel->setText(QStringLiteral("Cancel"));
  cancel->setIcon(QIcon());
  // Cancel answers both Enter and Escape, so deleting takes a deliberate choice of the other
  // button.
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  connect(destroy, &QAbstractButton::clicked, this, &GoalsView::clearAllGoals);
  clearAllDialog_ = dialog;
  dialog->open();
}

// --- Events ---

void GoalsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Show events come again whenever the screen is reopened; the hours are filled in at the first,
  // and onPublished keeps them current afterwards.
  if (appeared_) return;
  appeared_ = true;
  refreshProgress();
}

void GoalsView::onPublished() {
  const std::array<double, 3> now = watchedValues(dataStore_.todaySummary());
  if (!sameValues(now, watched_)) {
    // Remembered even before the first showing, when no refresh follows: showEvent will compute
    // the hours from the store anyway.
    watched_ = now;
    if (appeared_) {
      refreshProgress();
      return;
    }
  }
  // Still needed when the three values are unchanged, since the focus score is on display but not
  // among those watched.
  redraw(true);
}

}  // namespace tamsindor
