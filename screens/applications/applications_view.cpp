/*
 * Runs the Applications screen: the store's days are built into cached statistics, which are
 * filtered and sorted into the list, and a pick there fills the detail pane. A change of scope or
 * of the store's figures goes through refresh, which rebuilds the cache and looks the selected
 * application up again. Search, category and sort order go only through updateRows, which works on
 * the cache as it is. One header is shared by the two-pane page and the empty page and moves to
 * whichever is shown. While the code itself changes the list's selection, syncingSelection_ keeps
 * that from being taken for a pick by the user.
 */
#include "screens/applications/applications_view.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/format.h"
#include "core/theme.h"
#include "screens/applications/app_detail_view.h"
#include "screens/applications/app_list_row.h"
#include "shell/components/widget_kit.h"
#include "shell/components/focus_ring.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

using kit::LayoutButton;
using kit::makeLabel;

namespace {

// The same number, NaN included: a screen time that stays NaN has not changed.
bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A widget painted in one colour.
void fill(QWidget* widget, const QColor& color) {
  // The palette is copied and only its window colour replaced; without autofill a plain widget
  // would not paint that colour at all.
  QPalette colors = widget->palette();
  colors.setColor(QPalette::Window, color);
  widget->setPalette(colors);
  widget->setAutoFillBackground(true);
}

// A symbol over a title and a text, centred: the placeholder and the empty state.
QVBoxLayout* centredMessage(QWidget* box, double symbolSize, const QString& title, double titleSize,
                            const QString& text, int spacing, int textSpacing) {
  auto* column = new QVBoxLayout(box);
  column->setSpacing(spacing);
  // Only the upper stretch is added here. The caller gets the column back to append its own
  // widgets, and has to end it with an equal stretch for the block to stand in the middle.
  column->addStretch(1);
  column->addWidget(
      new SymbolView(QStringLiteral("square.grid.2x2"), withAlpha(Theme::blue(), 0.35), symbolSize, 0, box), 0,
      Qt::AlignHCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(textSpacing);
  QLabel* heading = makeLabel(title, titleSize, QFont::DemiBold, Theme::textPrimary(), false, box);
  heading->setAlignment(Qt::AlignCenter);
  QLabel* body = makeLabel(text, 13, QFont::Normal, Theme::textTertiary(), false, box);
  body->setAlignment(Qt::AlignCenter);
  texts->addWidget(heading);
  texts->addWidget(body);
  column->addLayout(texts);
  return column;
}

// The search row's rounded box. While the field in it has the keyboard focus the box carries the
// focus ring's outline (its colour and width) along its own edge: the field has no frame of its
// own to mark the focus with.
class SearchBox : public QWidget {
 public:
  explicit SearchBox(QWidget* parent) : QWidget(parent) {}

  void watch(QWidget* field) {
    // The box paints the field's focus itself, so it has to hear of focus changes that Qt sends
    // only to the field.
    field_ = field;
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The repaint is only scheduled here, so paintEvent asks for the focus after the field has
    // dealt with the event. The event is passed on, not consumed.
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintRoundedPanel(painter, QRectF(rect()), 8, Theme::surfaceRaised(), QColor());
    if (field_ != nullptr && field_->hasFocus()) paintFocusOutline(painter, QRectF(rect()), 8);
  }

 private:
  QWidget* field_ = nullptr;
};

bool isPlainEscape(const QKeyEvent& key) {
  // Shift is not in the mask, so Shift+Escape still counts as plain.
  return key.key() == Qt::Key_Escape && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

// --- Chips ---

CategoryChip::CategoryChip(const QString& label, std::optional<AppCategory> category, QWidget* parent)
    : QAbstractButton(parent), category_(category) {
  setText(label);
  setFont(tamsindor::font(11, QFont::Medium));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setCheckable(true);
  setAccessibleName(label);
  // Chips keep their natural width instead of being squeezed, which is what makes the row wider
  // than its pane and lets it scroll.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The screen decides what a tap does; the button never checks itself.
  connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
    // Clicking an unselected chip makes Qt check it; this unchecks it again, and the nested
    // toggled signal then finds both values equal and ends. The clicked signal comes afterwards
    // and lets the screen decide.
    if (checked != selected_) setChecked(selected_);
  });
}

QColor CategoryChip::accent() const { return category_ ? color(*category_) : Theme::blue(); }

void CategoryChip::setSelected(bool selected) {
  // Set before setChecked: the toggled handler compares against it and would otherwise undo the
  // change.
  selected_ = selected;
  setChecked(selected);
  update();
}

QColor CategoryChip::labelColor() const {
  if (selected_) return Theme::background();
  return category_ ? accent() : Theme::textSecondary();
}

QSize CategoryChip::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Widths are rounded up so that a fraction of a pixel does not cut the text: 30.2 becomes 31,
  // and with 10 on each side the chip is 51 wide.
  return {static_cast<int>(wholePart(std::ceil(metrics.horizontalAdvance(text())))) + 20,
          static_cast<int>(wholePart(std::ceil(metrics.height()))) + 10};
}

void CategoryChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  // Panel, pressed overlay and focus outline get the same box and radius argument, so they follow
  // one shape; keep them equal when changing one.
  paintRoundedPanel(painter, box, -1, selected_ ? accent() : withAlpha(accent(), 0.1), QColor());
  if (isDown()) paintRoundedPanel(painter, box, -1, QColor(255, 255, 255, 24), QColor());
  if (hasFocus()) {
    // A selected chip is filled with its accent, blue for a chip without category, where a blue
    // outline would not show; it takes the text colour instead.
    painter.setPen(QPen(selected_ ? Theme::textPrimary() : Theme::blue(), 1.0));
    painter.drawPath(roundedPanelShape(box, -1, true));
  }
  painter.setPen(labelColor());
  painter.setFont(font());
  painter.drawText(box, Qt::AlignCenter, text());
}

ChipRowEdge::ChipRowEdge(Qt::Edge edge, QWidget* parent) : QAbstractButton(parent), edge_(edge) {
  // The ends are for the pointer only. The keyboard walks the chips themselves, and eventFilter
  // scrolls those into view.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(edge == Qt::LeftEdge ? QStringLiteral("Earlier categories") : QStringLiteral("More categories"));
}

void ChipRowEdge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF box(rect());
  const bool leading = edge_ == Qt::LeftEdge;
  // The chips fade into the pane's own colour towards the end, where the chevron stands.
  QLinearGradient fade(leading ? box.right() : box.left(), 0, leading ? box.left() : box.right(), 0);
  // Position 0 is the inner side for either end. From 0.55 outwards the colour is solid, so the
  // chevron stands on an even ground.
  fade.setColorAt(0.0, withAlpha(Theme::surface(), 0.0));
  fade.setColorAt(0.55, Theme::surface());
  fade.setColorAt(1.0, Theme::surface());
  painter.fillRect(box, fade);
  constexpr double kChevronBox = 16;
  // The chevron's box keeps 2 from the outer edge: on the left it covers 2 to 18, on the right the
  // same, mirrored.
  const QRectF chevron(leading ? box.left() + 2 : box.right() - 2 - kChevronBox, box.top(), kChevronBox, box.height());
  drawSymbol(painter, chevron, leading ? QStringLiteral("chevron.left") : QStringLiteral("chevron.right"),
             underMouse() || isDown() ? Theme::textPrimary() : Theme::textSecondary(), 11, devicePixelRatioF());
}

// --- Scope control ---

ScopeSegment::ScopeSegment(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setCheckable(true);
  setFont(tamsindor::font(12, QFont::Medium));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label);
  // Expanding sideways, the segments share the width of their box between them.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ScopeSegment::sizeHint() const {
  const QFontMetricsF metrics(font());
  return {static_cast<int>(wholePart(std::ceil(metrics.horizontalAdvance(text())))) + 16,
          static_cast<int>(wholePart(std::ceil(metrics.height()))) + 8};
}

void ScopeSegment::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Inset by 2, so the checked panel leaves a rim of the box's own colour around it.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (isChecked()) paintRoundedPanel(painter, box, 5, Theme::surfaceAlt(), Theme::border());
  if (hasFocus()) {
    painter.setPen(QPen(Theme::blue(), 1.0));
    painter.drawPath(roundedPanelShape(box, 5, true));
  }
  painter.setPen(isChecked() ? Theme::textPrimary() : Theme::textSecondary());
  painter.setFont(font());
  painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}

// --- The screen ---

QString ApplicationsView::rawValue(Scope scope) {
  return scope == Scope::today ? QStringLiteral("Today") : QStringLiteral("7 Days");
}

ApplicationsView::ApplicationsView(DataStore& dataStore, QWidget* parent) : QWidget(parent), dataStore_(dataStore) {
  fill(this, Theme::background());
  // Made without a parent; placeHeader puts it on a page during the updateRows call below.
  header_ = headerBlock();
  pages_ = new QStackedWidget(this);
  // The two page builders also set the columns, list, model and buttons that placeHeader and
  // updateRows use, so both have to run before the first updateRows.
  twoPane_ = twoPaneLayout();
  empty_ = emptyLayout();
  pages_->addWidget(twoPane_);
  pages_->addWidget(empty_);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pages_);

  // Remembered so that a changed signal carrying the same figures does not rebuild what is built
  // here.
  seenRecordCount_ = dataStore_.todaySummary().appUsageRecords.size();
  seenScreenTime_ = dataStore_.todaySummary().totalScreenTime;
  connect(&dataStore_, &DataStore::changed, this, &ApplicationsView::dataChanged);
  // The screen is made when its section opens: the cache is built from what the store holds now.
  rebuildCache();
  // No detail update is needed: nothing is picked yet, and the placeholder, added first to its
  // stack, is already the current page.
  updateRows();
}

ApplicationsView::~ApplicationsView() = default;

QWidget* ApplicationsView::headerBlock() {
  auto* box = new QWidget;

  // Title and count, on one baseline.
  QLabel* title = makeLabel(QStringLiteral("Applications"), 20, QFont::Bold, Theme::textPrimary(), false, box);
  count_ = makeLabel(QString(), 12, QFont::Normal, Theme::textTertiary(), false, box);
  const int baselineLift =
      static_cast<int>(roundHalfAway(QFontMetricsF(title->font()).descent() - QFontMetricsF(count_->font()).descent()));
  // Both labels are aligned by their bottom edges, so the smaller font would sit lower by the
  // difference in descent. With descents of 5 and 3 the count is lifted by 2; a negative
  // difference lifts nothing.
  count_->setContentsMargins(0, 0, 0, std::max(0, baselineLift));
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(title, 0, Qt::AlignBottom);
  titleRow->addStretch(1);
  titleRow->addWidget(count_, 0, Qt::AlignBottom);

  // Scope and sort.
  auto* scopeBox = new kit::Backdrop(Theme::surfaceRaised(), 7, QColor(), box);
  scopeBox->setFixedWidth(140);
  auto* scopeRow = new QHBoxLayout(scopeBox);
  scopeRow->setContentsMargins(0, 0, 0, 0);
  scopeRow->setSpacing(0);
  auto* scopeGroup = new QButtonGroup(this);
  // Checking one segment unchecks the other, and a click on the checked one leaves it checked.
  scopeGroup->setExclusive(true);
  for (size_t i = 0; i < scopeSegments_.size(); ++i) {
    // Index 0 is today and 1 the week; setScope relies on the same order.
    const Scope scope = i == 0 ? Scope::today : Scope::week;
    scopeSegments_[i] = new ScopeSegment(rawValue(scope), scopeBox);
    scopeGroup->addButton(scopeSegments_[i]);
    scopeRow->addWidget(scopeSegments_[i]);
    // Connected to clicked, which setChecked does not emit, so setScope can check a segment
    // without being called again.
    connect(scopeSegments_[i], &QAbstractButton::clicked, this, [this, scope] { setScope(scope); });
  }
  scopeSegments_[0]->setChecked(true);

  sort_ = new QPushButton(box);
  sort_->setFont(tamsindor::font(12));
  sort_->setCursor(Qt::PointingHandCursor);
  QPalette sortColors = sort_->palette();
  sortColors.setColor(QPalette::Button, Theme::surfaceRaised());
  sortColors.setColor(QPalette::ButtonText, Theme::textSecondary());
  sort_->setPalette(sortColors);
  auto* menu = new QMenu(sort_);
  auto* orders = new QActionGroup(menu);
  for (AppSortOrder order : kAllSortOrders) {
    // The text is also the key by which setSortOrder finds the action to tick, so both have to
    // come from the same rawValue.
    QAction* action = menu->addAction(tamsindor::rawValue(order));
    action->setCheckable(true);
    action->setChecked(order == sortOrder_);
    orders->addAction(action);
    connect(action, &QAction::triggered, this, [this, order] { setSortOrder(order); });
  }
  // Set before the measuring below, because a button with a menu asks for extra room for its
  // arrow.
  sort_->setMenu(menu);
  // 130 wide, or as wide as its longest text needs in a wider font.
  int sortWidth = 130;
  for (AppSortOrder order : kAllSortOrders) {
    // Each text is put on the button in turn just to read its size hint; the current order's text
    // is restored afterwards. The fixed width keeps the button still when the order changes.
    sort_->setText(QStringLiteral("Sort: ") + tamsindor::rawValue(order));
    sortWidth = std::max(sortWidth, sort_->sizeHint().width());
  }
  sort_->setFixedWidth(sortWidth);
  sort_->setText(QStringLiteral("Sort: ") + tamsindor::rawValue(sortOrder_));
  sort_->setAccessibleName(QStringLiteral("Sort"));

  auto* controls = new QHBoxLayout;
  controls->setSpacing(8);
  controls->addWidget(scopeBox, 0, Qt::AlignVCenter);
  controls->addStretch(1);
  controls->addWidget(sort_, 0, Qt::AlignVCenter);

  // Search.
  auto* searchBox = new SearchBox(box);
  search_ = new QLineEdit(searchBox);
  search_->setFrame(false);
  search_->setFont(tamsindor::font(13));
  search_->setPlaceholderText(QStringLiteral("Search apps\u2026"));
  search_->setAccessibleName(QStringLiteral("Search apps"));
  QPalette searchColors = search_->palette();
  // Transparent, so the rounded panel painted by the box shows through the field.
  searchColors.setColor(QPalette::Base, Qt::transparent);
  searchColors.setColor(QPalette::Text, Theme::textPrimary());
  searchColors.setColor(QPalette::PlaceholderText, Theme::textTertiary());
  search_->setPalette(searchColors);
  search_->setAutoFillBackground(false);
  // textChanged reports typing and setText alike, so both kinds of change arrive in setSearchText.
  connect(search_, &QLineEdit::textChanged, this, &ApplicationsView::setSearchText);
  // The field gets two filters, the box's for focus and the screen's for Escape. Qt asks the one
  // installed last first, so the screen's sees the keys before the box's.
  searchBox->watch(search_);
  // Escape empties the search.
  search_->installEventFilter(this);

  clearSearch_ = new LayoutButton(QColor(), 6, QColor(), searchBox);
  clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
  clearSearch_->setToolTip(QStringLiteral("Clear search"));
  clearSearch_->setFocusPolicy(Qt::StrongFocus);
  auto* clearLabel = new QHBoxLayout(clearSearch_);
  clearLabel->setContentsMargins(1, 1, 1, 1);
  clearLabel->addWidget(new SymbolView(QStringLiteral("xmark.circle.fill"), Theme::textTertiary(), 13));
  // Shown by setSearchText only while there is something to clear.
  clearSearch_->hide();
  connect(clearSearch_, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });

  auto* searchRow = new QHBoxLayout(searchBox);
  searchRow->setContentsMargins(10, 7, 10, 7);
  searchRow->setSpacing(8);
  searchRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), Theme::textTertiary(), 12, 0, searchBox), 0,
                       Qt::AlignVCenter);
  searchRow->addWidget(search_, 1, Qt::AlignVCenter);
  searchRow->addWidget(clearSearch_, 0, Qt::AlignVCenter);

  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addLayout(titleRow);
  column->addLayout(controls);
  column->addWidget(searchBox);
  return box;
}

QWidget* ApplicationsView::chipsRow() {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 10, 16, 10);
  layout->setSpacing(6);
  // The first chip has no category and stands for no filter. The categories follow one place
  // later, so chips_ has to hold one more than kAllCategories.
  chips_[0] = new CategoryChip(QStringLiteral("All"), std::nullopt, row);
  for (size_t i = 0; i < kAllCategories.size(); ++i) {
    chips_[i + 1] = new CategoryChip(tamsindor::rawValue(kAllCategories[i]), kAllCategories[i], row);
  }
  for (CategoryChip* chip : chips_) {
    layout->addWidget(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, chip] { tapChip(chip->category()); });
  }
  // Takes up the spare width when the pane is wider than the chips, keeping them to the left.
  layout->addStretch(1);

  chipScroll_ = new QScrollArea;
  chipScroll_->setFrameShape(QFrame::NoFrame);
  chipScroll_->setFocusPolicy(Qt::NoFocus);
  // The bar is hidden but still holds the range and position that the wheel, the ends and
  // updateChipEdges work with.
  chipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll_->setWidgetResizable(true);
  chipScroll_->setWidget(row);
  chipScroll_->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget, which turns the row's autofill on.
  row->setAutoFillBackground(false);
  // The area is given the row's own height, since with both scroll bars off a shorter one would
  // cut the chips.
  chipScroll_->setFixedHeight(row->sizeHint().height());
  // A chip reached with the keyboard scrolls into view.
  for (CategoryChip* chip : chips_) {
    chip->installEventFilter(this);
  }
  // The pane is narrower than the chips: the ends say when more lie beyond them, and the wheel
  // (which turns vertically on most mice) moves the row sideways.
  for (size_t i = 0; i < chipEdges_.size(); ++i) {
    const Qt::Edge edge = i == 0 ? Qt::LeftEdge : Qt::RightEdge;
    // A child of the scroll area and not of the row, so it stays in place while the chips move
    // beneath it.
    chipEdges_[i] = new ChipRowEdge(edge, chipScroll_);
    chipEdges_[i]->hide();
    connect(chipEdges_[i], &QAbstractButton::clicked, this, [this, edge] { scrollChips(edge); });
  }
  QScrollBar* bar = chipScroll_->horizontalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this, &ApplicationsView::updateChipEdges);
  // A resize can change the range while the position stays the same, so valueChanged alone would
  // leave the ends out of date.
  connect(bar, &QScrollBar::rangeChanged, this, &ApplicationsView::updateChipEdges);
  chipScroll_->installEventFilter(this);
  // The viewport is watched as well as the area: its move and resize events place the ends, and
  // the wheel is taken from either.
  chipScroll_->viewport()->installEventFilter(this);
  return chipScroll_;
}

QWidget* ApplicationsView::twoPaneLayout() {
  auto* page = new QWidget;
  auto* left = new QWidget(page);
  left->setFixedWidth(340);
  fill(left, Theme::surface());
  // Kept as a member because placeHeader later inserts the header at its top, above the first
  // rule.
  leftColumn_ = new QVBoxLayout(left);
  leftColumn_->setContentsMargins(0, 0, 0, 0);
  leftColumn_->setSpacing(0);
  leftColumn_->addWidget(new Rule(Qt::Horizontal, 0, left));
  leftColumn_->addWidget(chipsRow());
  leftColumn_->addWidget(new Rule(Qt::Horizontal, 0, left));

  list_ = new AppListView(left);
  model_ = new AppListModel(list_);
  // The model is set before the connection below, since setModel gives the view a new selection
  // model.
  list_->setModel(model_);
  leftColumn_->addWidget(list_, 1);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    // Set while updateRows or syncListSelection changes the selection; without it, rows dropping
    // out through a filter would look like a pick.
    if (syncingSelection_) return;
    const QModelIndexList picked = list_->selectionModel()->selectedIndexes();
    if (picked.isEmpty()) {
      // Nothing deselects: put the highlight back where the screen's pick is.
      syncListSelection();
      return;
    }
    // The row is a position in the filtered and sorted model, not in the cache.
    selectApp(model_->stats(picked.front().row()));
  });

  rightPane_ = new QStackedWidget(page);
  placeholder_ = new QWidget;
  // The stretch added at the end balances the one on top and so centres the message.
  centredMessage(placeholder_, 48, QStringLiteral("Select an App"), 17,
                 QStringLiteral("Click any app on the left to see\nits detailed screen time breakdown."), 14, 14)
      ->addStretch(1);
  rightPane_->addWidget(placeholder_);

  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(left);
  row->addWidget(new Rule(Qt::Vertical, 0, page));
  row->addWidget(rightPane_, 1);
  return page;
}

QWidget* ApplicationsView::emptyLayout() {
  auto* page = new QWidget;
  emptyColumn_ = new QVBoxLayout(page);
  emptyColumn_->setContentsMargins(0, 0, 0, 0);
  emptyColumn_->setSpacing(0);
  emptyColumn_->addWidget(new Rule(Qt::Horizontal, 0, page));

  auto* state = new QWidget(page);
  fill(state, Theme::background());
  QVBoxLayout* column = centredMessage(
      state, 52, QStringLiteral("No App Usage Yet"), 18,
      QStringLiteral(
          "Tamsindor tracks every app you use in real time.\nStart using your computer and data will appear here."),
      16, 8);
  refreshButton_ = new LayoutButton(withAlpha(Theme::blue(), 0.1), 8, QColor(), state);
  refreshButton_->setAccessibleName(QStringLiteral("Refresh"));
  refreshButton_->setFocusPolicy(Qt::StrongFocus);
  auto* label = new QHBoxLayout(refreshButton_);
  label->setContentsMargins(16, 8, 16, 8);
  label->setSpacing(6);
  label->addWidget(new SymbolView(QStringLiteral("arrow.clockwise"), Theme::blue(), 13), 0, Qt::AlignVCenter);
  label->addWidget(makeLabel(QStringLiteral("Refresh"), 13, QFont::Medium, Theme::blue()), 0, Qt::AlignVCenter);
  connect(refreshButton_, &QAbstractButton::clicked, this, &ApplicationsView::reload);
  column->addWidget(refreshButton_, 0, Qt::AlignHCenter);
  // The lower counterpart of the stretch in centredMessage, placed after the button so that
  // message and button are centred together.
  column->addStretch(1);
  emptyColumn_->addWidget(state, 1);
  return page;
}

bool ApplicationsView::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      // Clear of the sign of more chips, which would cover its end.
      if (auto* chip = qobject_cast<CategoryChip*>(watched)) {
        // The margin is one end's width, so the focused chip comes to rest beside the chevron and
        // not beneath it.
        chipScroll_->ensureWidgetVisible(chip, ChipRowEdge::kWidth, 0);
      }
      break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
      // Escape empties a search; on an empty one it is left to whoever else wants it.
      if (watched == search_ && isPlainEscape(*static_cast<QKeyEvent*>(event)) && !search_->text().isEmpty()) {
        // Qt sends ShortcutOverride before the key press; accepting it keeps a shortcut on Escape
        // from taking the key. Clearing waits for the press: done earlier, the press would find
        // the search empty and be passed on to others.
        if (event->type() == QEvent::KeyPress) setSearchText(QString());
        event->accept();
        return true;
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      // The viewport's own: the scroll area's comes before it has placed its viewport.
      if (watched == chipScroll_->viewport()) placeChipEdges();
      break;
    case QEvent::Wheel:
      if (watched == chipScroll_ || watched == chipScroll_->viewport()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        QScrollBar* bar = chipScroll_->horizontalScrollBar();
        int step = 0;
        // Touchpads may report pixels, which are used as they are; otherwise the angle is used,
        // where one notch of a common mouse is 120.
        if (!pixels.isNull()) {
          // The axis that moved further wins, so a vertical wheel and a sideways swipe both move
          // the row.
          step = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
        } else {
          const int notches = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
          // With a single step of 20, one notch gives 120 * 20 * 3 / 120 = 60 pixels. Multiplying
          // before dividing keeps small turns alive: an angle of 15 still gives 7.
          step = notches * bar->singleStep() * 3 / 120;
        }
        // Turning down or right gives negative deltas and has to raise the position, hence the
        // minus; the bar holds the result within its range.
        bar->setValue(bar->value() - step);
        return true;
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void ApplicationsView::placeChipEdges() {
  // In the scroll area's coordinates, which are also those of the ends, its children.
  const QRect area = chipScroll_->viewport()->geometry();
  // In an area narrower than one end, the end shrinks to fit.
  const int width = std::min(ChipRowEdge::kWidth, area.width());
  chipEdges_[0]->setGeometry(area.left(), area.top(), width, area.height());
  chipEdges_[1]->setGeometry(area.left() + area.width() - width, area.top(), width, area.height());
  updateChipEdges();
}

void ApplicationsView::updateChipEdges() {
  const QScrollBar* bar = chipScroll_->horizontalScrollBar();
  // Each end shows only while there is something to scroll to on its side; when all chips fit,
  // minimum and maximum are equal and both stay hidden.
  chipEdges_[0]->setVisible(bar->value() > bar->minimum());
  chipEdges_[1]->setVisible(bar->value() < bar->maximum());
  for (ChipRowEdge* edge : chipEdges_) edge->raise();
}

void ApplicationsView::scrollChips(Qt::Edge edge) {
  QScrollBar* bar = chipScroll_->horizontalScrollBar();
  // A view's width less the two signs, so the chip that was half under one sign stands clear.
  const int page = std::max(bar->singleStep(), chipScroll_->viewport()->width() - 2 * ChipRowEdge::kWidth);
  // With a viewport of 340 and ends of 30, a click would move 280. The bar stops at its limits, so
  // the last step may be shorter.
  bar->setValue(bar->value() + (edge == Qt::LeftEdge ? -page : page));
}

// --- State changes ---

void ApplicationsView::setSearchText(const QString& text) {
  if (search_->text() != text) search_->setText(text);  // comes back here through textChanged
  // The line above may already have done the work through the nested call; this ends the outer
  // one, so the rows are updated once.
  if (text == searchText_) return;
  searchText_ = text;
  clearSearch_->setVisible(!searchText_.isEmpty());
  updateRows();
}

void ApplicationsView::tapChip(std::optional<AppCategory> category) {
  // A tap on the chip without category, or on the chosen category again, lifts the filter.
  const std::optional<AppCategory> next = (!category || selectedCategory_ == category) ? std::nullopt : category;
  // Runs even when the choice has not changed, so each chip's checked state is set right after a
  // click.
  for (CategoryChip* chip : chips_) chip->setSelected(chip->category() == next);
  if (next == selectedCategory_) return;
  selectedCategory_ = next;
  updateRows();
}

void ApplicationsView::setSortOrder(AppSortOrder order) {
  sort_->setText(QStringLiteral("Sort: ") + tamsindor::rawValue(order));
  // Also brings the tick along when the order is set from code and not from the menu.
  for (QAction* action : sort_->menu()->actions()) action->setChecked(action->text() == tamsindor::rawValue(order));
  if (order == sortOrder_) return;
  sortOrder_ = order;
  updateRows();
}

void ApplicationsView::setScope(Scope scope) {
  scopeSegments_[scope == Scope::today ? 0 : 1]->setChecked(true);
  if (scope == scope_) return;
  scope_ = scope;
  // A new scope means new figures, so the cache is rebuilt, unlike for search, category or order.
  refresh();
}

void ApplicationsView::selectApp(const AppStats& stats) {
  if (selectedApp_ && selectedApp_->bundleIdentifier == stats.bundleIdentifier && selectedApp_->id == stats.id) {
    // Nothing new to show, but the list's highlight may have moved, so it is put back.
    syncListSelection();
    return;
  }
  // A copy: called from the list, the argument refers into the model's rows, which the next
  // setRows replaces, while the pane's figures have to stay.
  selectedApp_ = stats;
  model_->setSelectedBundle(stats.bundleIdentifier);
  syncListSelection();
  updateDetail();
}

// --- Cache ---

DayList ApplicationsView::weekSummaries() const {
  // The qualifier is needed: inside the class the plain name would find this method itself.
  return tamsindor::weekSummaries(dataStore_.weeklySummary().days, dataStore_.todaySummary());
}

DayList ApplicationsView::scopeSummaries() const {
  if (scope_ == Scope::today) return {dataStore_.todaySummary()};
  return weekSummaries();
}

// Taken from the whole cache, so neither the header's total nor the share bars change as a search
// narrows the list.
double ApplicationsView::totalCachedTime() const { return totalTime(cachedStats_); }

void ApplicationsView::rebuildCache() {
  // Needed in both scopes: buildAppStats takes the scope's days first and the week's second, even
  // when the scope is today.
  const DayList week = weekSummaries();
  if (scope_ == Scope::today) {
    cachedStats_ = buildAppStats({dataStore_.todaySummary()}, week);
  } else {
    cachedStats_ = buildAppStats(week, week);
  }
  ++cacheBuilds_;
}

void ApplicationsView::refresh() {
  // Only the identifier is kept across the rebuild; the figures held for the old selection are out
  // of date afterwards.
  const std::optional<QString> selected =
      selectedApp_ ? std::optional<QString>(selectedApp_->bundleIdentifier) : std::nullopt;
  rebuildCache();
  if (selected) {
    // Searched in the whole cache and not in the rows shown, so an application hidden by the
    // search or a category stays open in the pane.
    const auto found = std::find_if(cachedStats_.begin(), cachedStats_.end(),
                                    [&selected](const AppStats& s) { return s.bundleIdentifier == *selected; });
    if (found != cachedStats_.end()) {
      selectedApp_ = *found;
    } else {
      // The application has no figures in this scope any more; updateDetail then returns to the
      // placeholder.
      selectedApp_.reset();
    }
  }
  // Comes after selectedApp_ is settled, because the rows are highlighted from it.
  updateRows();
  updateDetail();
}

void ApplicationsView::reload() {
  // Nothing waits for the load: the screen follows when it publishes.
  dataStore_.loadData();
}

void ApplicationsView::dataChanged() {
  const DailySummary& today = dataStore_.todaySummary();
  const size_t records = today.appUsageRecords.size();
  const double screenTime = today.totalScreenTime;
  // Only the number of records and the screen time are compared, so other changes in the store do
  // not lead to a rebuild. A plain comparison would take NaN as new on each signal.
  if (records == seenRecordCount_ && sameValue(screenTime, seenScreenTime_)) return;
  seenRecordCount_ = records;
  seenScreenTime_ = screenTime;
  refresh();
}

// --- What is shown ---

bool ApplicationsView::isShowingEmptyLayout() const { return pages_->currentWidget() == empty_; }

void ApplicationsView::placeHeader() {
  const bool emptyCache = cachedStats_.empty();
  // Decided by the cache and not by the filtered rows: a search without a match stays on the
  // two-pane page, with its field still in reach.
  QVBoxLayout* target = emptyCache ? emptyColumn_ : leftColumn_;
  if (header_->parentWidget() != target->parentWidget()) {
    header_->setParent(target->parentWidget());
    target->insertWidget(0, header_);
    // Qt hides a widget when its parent changes, so the header has to be shown again.
    header_->show();
  } else if (target->indexOf(header_) < 0) {
    target->insertWidget(0, header_);
  }
  pages_->setCurrentWidget(emptyCache ? empty_ : twoPane_);
  // Moving the header puts it last in the focus chain: the keyboard goes through the controls
  // in the order they stand.
  QWidget* chain[] = {scopeSegments_[0], scopeSegments_[1], sort_, search_, clearSearch_};
  // Each call puts one widget directly behind the other, so the chain is built pair by pair from
  // the front.
  for (size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
  // The chain goes on with the widgets of the page now shown: the refresh button, or the chips and
  // then the list.
  if (emptyCache) {
    setTabOrder(clearSearch_, refreshButton_);
  } else {
    setTabOrder(clearSearch_, chips_[0]);
    for (size_t i = 1; i < chips_.size(); ++i) setTabOrder(chips_[i - 1], chips_[i]);
    setTabOrder(chips_.back(), list_);
  }
}

void ApplicationsView::updateRows() {
  ++rowUpdates_;
  const double total = totalCachedTime();
  // Counts the whole cache, so the figure stays the same while a filter is on.
  count_->setText(QString::number(static_cast<qlonglong>(cachedStats_.size())) + QStringLiteral(" apps \u00B7 ") +
                  formatDurationDetailed(total));
  placeHeader();
  // A reset of the rows drops the list's own selection: that is no pick of the user's.
  syncingSelection_ = true;
  // The selected bundle goes in with the rows, so entries are signalled once for new figures and
  // highlight together.
  model_->setRows(displayedStats(cachedStats_, selectedCategory_, searchText_, sortOrder_), total,
                  selectedApp_ ? std::optional<QString>(selectedApp_->bundleIdentifier) : std::nullopt);
  // The flag is a plain bool and does not nest: syncListSelection sets and clears it on its own.
  syncingSelection_ = false;
  syncListSelection();
}

void ApplicationsView::syncListSelection() {
  syncingSelection_ = true;
  // The row is -1 both when nothing is picked and when the pick is filtered out. The list then
  // shows no selection, while selectedApp_ and the pane keep theirs.
  const int row = selectedApp_ ? model_->rowOf(selectedApp_->bundleIdentifier) : -1;
  QItemSelectionModel* selection = list_->selectionModel();
  if (row < 0) {
    selection->clearSelection();
  } else {
    const QModelIndex at = model_->index(row);
    // Left alone when exactly this entry is selected, which spares the view needless selection
    // changes.
    if (!selection->isSelected(at) || selection->selectedIndexes().size() != 1) {
      selection->select(at, QItemSelectionModel::ClearAndSelect);
    }
    // The current entry is where the arrow keys go on from. NoUpdate moves it without touching the
    // selection just made.
    if (selection->currentIndex() != at) selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  }
  syncingSelection_ = false;
}

void ApplicationsView::updateDetail() {
  if (!selectedApp_) {
    if (detail_ != nullptr) {
      // removeWidget only takes the pane out of the stack and does not delete it. Deletion waits
      // for the event loop, and the null pointer makes the next pick build a new pane.
      rightPane_->removeWidget(detail_);
      detail_->deleteLater();
      detail_ = nullptr;
    }
    model_->setSelectedBundle(std::nullopt);
    rightPane_->setCurrentWidget(placeholder_);
    return;
  }
  model_->setSelectedBundle(selectedApp_->bundleIdentifier);
  if (detail_ == nullptr) {
    // The pane is built on the first pick and has no parent yet; addWidget gives it to the stack.
    detail_ = new AppDetailView(*selectedApp_, scopeSummaries());
    rightPane_->addWidget(detail_);
  } else {
    // An existing pane is refilled and not replaced, so the bucket under the pointer survives a
    // refresh.
    detail_->setValues(*selectedApp_, scopeSummaries());
  }
  rightPane_->setCurrentWidget(detail_);
}

}  // namespace tamsindor
