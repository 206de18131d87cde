/*
 * Builds a window-modal dialog that composes a goal from a typed name, a picked category and a
 * number of quarter hours, and passes it to a callback when the user adds it. The constructor
 * assembles the sections and then the header. Edits to the name or slider call redraw() directly,
 * and a tile click reaches it through selectCategory(). redraw() derives the button state, tints,
 * texts and live preview from the name field, category_ and the slider, which together hold the
 * dialog's state. addGoal() composes the final goal from the same three sources, so redraw() can
 * run at any time once all the widgets exist.
 */
#include "screens/goals/add_goal_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme.h"
#include "screens/goals/goal_card.h"
#include "screens/goals/goal_controls.h"
#include "screens/goals/goal_texts.h"
#include "shell/components/widget_kit.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

using goalparts::CategoryTile;
using kit::Backdrop;
using kit::LayoutButton;
using kit::makeLabel;

namespace {

// Tiles in as many columns of at least 130 points as the width takes, 8 apart each way; the
// tiles of a row share its width.
class TileGrid : public QWidget {
 public:
  static constexpr int kMinimumColumn = 130;
  static constexpr int kSpacing = 8;

  explicit TileGrid(QWidget* parent = nullptr) : QWidget(parent) {
    // The height depends on how many rows the width forces, so the grid announces height-for-width
    // and the surrounding layout asks heightForWidth() instead of relying on the size hint alone.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // The grid becomes the tile's parent and owner. Nothing is positioned here: placement happens in
  // resizeEvent(), and updateGeometry() makes the parent layout ask for the new size.
  void addTile(QWidget* tile) {
    tile->setParent(this);
    tiles_.push_back(tile);
    updateGeometry();
  }

  bool hasHeightForWidth() const override { return true; }
  // With 7 tiles 40 high and three columns there are 3 rows, giving 3 * 40 + 2 * 8 = 136. Without
  // tiles there are 0 rows, and the max() keeps the spacing term from going negative.
  int heightForWidth(int width) const override {
    const int rows = rowCount(columnCount(width));
    return rows * tileHeight() + std::max(0, rows - 1) * kSpacing;
  }
  // Asks for three columns by preference, while the minimum below is a single column with all
  // tiles stacked.
  QSize sizeHint() const override {
    const int width = 3 * columnWidth() + 2 * kSpacing;
    return {width, heightForWidth(width)};
  }
  QSize minimumSizeHint() const override { return {columnWidth(), heightForWidth(columnWidth())}; }

  // Columns are at least 130 wide, and never narrower than the widest tile's label needs.
  int columnWidth() const {
    int widest = kMinimumColumn;
    for (QWidget* tile : tiles_) widest = std::max(widest, tile->sizeHint().width());
    return widest;
  }
  // n columns need n widths but only n - 1 gaps, so one gap is added to the width before dividing.
  // At 130 per column, 406 gives 414 / 138 = 3 columns and 405 gives 413 / 138 = 2. The lower
  // bound of 1 also keeps rowCount() and resizeEvent() from dividing by zero.
  int columnCount(int width) const { return std::max(1, (width + kSpacing) / (columnWidth() + kSpacing)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int columns = columnCount(width());
    // The fractional width is kept, and each edge is truncated on its own, so rounding errors
    // don't add up along a row. At 480 wide with three columns a column is 154.67: the first tile
    // spans 0 to 154 and the second 162 to 317, so tiles of one row may differ by a pixel.
    const double columnWidth = (width() - (columns - 1) * kSpacing) / static_cast<double>(columns);
    for (size_t i = 0; i < tiles_.size(); ++i) {
      const int row = static_cast<int>(i) / columns;
      const int column = static_cast<int>(i) % columns;
      const int x = static_cast<int>(column * (columnWidth + kSpacing));
      const int right = static_cast<int>((column + 1) * (columnWidth + kSpacing) - kSpacing);
      tiles_[i]->setGeometry(x, row * (tileHeight() + kSpacing), right - x, tileHeight());
    }
  }

 private:
  // Division rounded up: 7 tiles in 3 columns give 9 / 3 = 3 rows, and no tiles give 0. `columns`
  // must be at least 1.
  int rowCount(int columns) const { return (static_cast<int>(tiles_.size()) + columns - 1) / columns; }
  // The first tile's height stands for all of them, so the rows are even only as long as the tiles
  // share one height hint.
  int tileHeight() const { return tiles_.empty() ? 0 : tiles_.front()->sizeHint().height(); }

  std::vector<QWidget*> tiles_;
};

// A section's heading: its symbol and its text in upper case, 12 pt semibold, tertiary.
QWidget* heading(const QString& text, const QString& symbol, QLabel** label = nullptr,
                 SymbolView** symbolView = nullptr) {
  // Created without a parent; the section layout it is added to adopts it. The optional
  // out-pointers let a caller keep the label or symbol to change later, and a caller that replaces
  // the text must upper-case it itself, as redraw() does.
  auto* box = new QWidget;
  auto* view = new SymbolView(symbol, Theme::textTertiary(), 12, 0, box);
  QLabel* title = makeLabel(text.toUpper(), 12, QFont::DemiBold, Theme::textTertiary(), false, box);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(view, 0, Qt::AlignVCenter);
  row->addWidget(title, 0, Qt::AlignVCenter);
  row->addStretch(1);
  if (label != nullptr) *label = title;
  if (symbolView != nullptr) *symbolView = view;
  return box;
}

QVBoxLayout* sectionLayout(QWidget* section, int spacing) {
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(spacing);
  return column;
}

// A plain text button of the header.
LayoutButton* headerButton(const QString& text, QFont::Weight weight, const QColor& color, QLabel** label) {
  // The button starts without a parent, and header() gives it one. Its text is a child label
  // rather than the button's own text, so the accessible name has to be set separately and the
  // label is handed out for recolouring.
  auto* button = new LayoutButton(QColor(), 6);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAccessibleName(text);
  QLabel* shown = makeLabel(text, 13, weight, color);
  auto* layout = new QHBoxLayout(button);
  layout->setContentsMargins(6, 3, 6, 3);
  layout->addWidget(shown);
  if (label != nullptr) *label = shown;
  return button;
}

}  // namespace

AddGoalSheet::AddGoalSheet(std::function<void(const Goal&)> onAdd, QWidget* parent)
    : QDialog(parent), onAdd_(std::move(onAdd)), previewId_(newId()) {
  setWindowTitle(QStringLiteral("New Goal"));
  setWindowModality(Qt::WindowModal);
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  // Wide enough for three columns of tiles with the longest label in the desktop's fonts.
  resize(520, 680);
  QPalette background = palette();
  background.setColor(QPalette::Window, Theme::background());
  setPalette(background);
  setAutoFillBackground(true);

  auto* page = new QWidget;
  auto* sections = new QVBoxLayout(page);
  sections->setContentsMargins(20, 20, 20, 20);
  sections->setSpacing(24);
  // The order matters beyond the looks: previewSection() composes a goal, which reads slider_, so
  // amountSection() must have run before it.
  sections->addWidget(nameSection());
  sections->addWidget(categorySection());
  sections->addWidget(amountSection());
  sections->addWidget(previewSection());
  sections->addStretch(1);

  scroll_ = new QScrollArea;
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The page follows the viewport's width, which lets the tile grid change its column count as the
  // dialog is resized. With the horizontal bar off, only the height scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setPalette(background);
  scroll_->viewport()->setAutoFillBackground(true);
  scroll_->setWidget(page);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(header());
  outer->addWidget(new Rule(Qt::Horizontal));
  outer->addWidget(scroll_, 1);

  // Tab goes from the name through the tiles and the slider to the buttons of the header.
  setTabOrder(name_, tiles_.front());
  for (size_t i = 1; i < tiles_.size(); ++i) setTabOrder(tiles_[i - 1], tiles_[i]);
  setTabOrder(tiles_.back(), slider_);
  setTabOrder(slider_, add_);
  setTabOrder(add_, cancel_);

  // Only now do all the widgets that redraw() touches exist, including add_ and addLabel_ from
  // header(). This first call fills in the texts left empty during construction.
  redraw();
  name_->setFocus();
}

QWidget* AddGoalSheet::header() {
  auto* bar = new Backdrop(Theme::surfaceAlt(), 0);
  cancel_ = headerButton(QStringLiteral("Cancel"), QFont::Normal, Theme::textSecondary(), nullptr);
  cancel_->setParent(bar);
  // Cancelling rejects the dialog without calling onAdd_. The Add button goes through addGoal(),
  // which closes the dialog itself.
  connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
  add_ = headerButton(QStringLiteral("Add"), QFont::DemiBold, Theme::blue(), &addLabel_);
  add_->setParent(bar);
  connect(add_, &QAbstractButton::clicked, this, &AddGoalSheet::addGoal);
  QLabel* title = makeLabel(QStringLiteral("New Goal"), 15, QFont::DemiBold, Theme::textPrimary(), false, bar);

  auto* row = new QHBoxLayout(bar);
  // 20 by 16 around the texts; the buttons' own 6 by 3 padding is taken from it.
  row->setContentsMargins(14, 13, 14, 13);
  row->addWidget(cancel_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(title, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(add_, 0, Qt::AlignVCenter);
  return bar;
}

QWidget* AddGoalSheet::nameSection() {
  auto* section = new QWidget;
  QVBoxLayout* column = sectionLayout(section, 8);
  column->addWidget(heading(QStringLiteral("Goal Name"), QStringLiteral("pencil")));

  auto* frame = new goalparts::FieldFrame(10, section);
  name_ = new QLineEdit(frame);
  name_->setFrame(false);
  name_->setPlaceholderText(QStringLiteral("e.g. Deep Work, Limit Twitter\u2026"));
  name_->setFont(tamsindor::font(15));
  name_->setAccessibleName(QStringLiteral("Goal Name"));
  QPalette colors = name_->palette();
  colors.setColor(QPalette::Base, Qt::transparent);
  colors.setColor(QPalette::Text, Theme::textPrimary());
  colors.setColor(QPalette::PlaceholderText, Theme::textTertiary());
  name_->setPalette(colors);
  auto* inner = new QHBoxLayout(frame);
  inner->setContentsMargins(12, 12, 12, 12);
  inner->addWidget(name_);
  column->addWidget(frame);

  // Connected here, but harmless during construction because the text isn't changed before the
  // constructor's own redraw().
  connect(name_, &QLineEdit::textChanged, this, &AddGoalSheet::redraw);
  return section;
}

QWidget* AddGoalSheet::categorySection() {
  auto* section = new QWidget;
  QVBoxLayout* column = sectionLayout(section, 10);
  column->addWidget(heading(QStringLiteral("Category"), QStringLiteral("tag")));
  auto* grid = new TileGrid(section);
  for (const goaltexts::CategoryOption& option : goaltexts::categoryOptions()) {
    auto* tile = new CategoryTile(option.category, QLatin1String(option.label), QLatin1String(option.symbol));
    grid->addTile(tile);
    // The lambda keeps a copy of the category, so it doesn't depend on the loop's reference when
    // the click comes later.
    const AppCategory category = option.category;
    connect(tile, &QAbstractButton::clicked, this, [this, category] { selectCategory(category); });
    tiles_.push_back(tile);
  }
  tileGrid_ = grid;
  column->addWidget(grid);
  return section;
}

QWidget* AddGoalSheet::amountSection() {
  auto* section = new QWidget;
  QVBoxLayout* column = sectionLayout(section, 10);
  column->addWidget(heading(goaltexts::amountHeading(category_), QStringLiteral("slider.horizontal.3"),
                            &amountHeading_, &amountSymbol_));

  auto* box = new Backdrop(Theme::surfaceRaised(), 10, QColor(), section);
  slider_ = new TintedSlider(color(category_), box);
  // The slider counts in quarter hours, so an arrow key moves 15 minutes and a page step one hour.
  // targetHours() converts back: 8 gives 2.0 and 7 gives 1.75.
  slider_->setRange(kQuarterHoursMin, kQuarterHoursMax);
  slider_->setSingleStep(1);
  slider_->setPageStep(4);
  slider_->setValue(8);  // 2 hours
  amountValue_ = makeLabel(QString(), 16, QFont::Bold, color(category_), true, box);
  // At least 56 wide, and wide enough for the widest amount in the desktop's font, so that the
  // slider keeps its length as the amount changes.
  amountValue_->setFixedWidth(std::max(56, amountValue_->fontMetrics().horizontalAdvance(QStringLiteral("11h 45m")) + 2));
  amountValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(16);
  row->addWidget(slider_, 1, Qt::AlignVCenter);
  row->addWidget(amountValue_, 0, Qt::AlignVCenter);
  column->addWidget(box);

  description_ = makeLabel(QString(), 12, QFont::Normal, Theme::textTertiary(), false, section);
  description_->setWordWrap(true);
  column->addWidget(description_);

  // Connected after the initial setValue(). Connected earlier, that call would run redraw() while
  // the preview and the header's buttons don't exist yet.
  connect(slider_, &QSlider::valueChanged, this, &AddGoalSheet::redraw);
  return section;
}

QWidget* AddGoalSheet::previewSection() {
  auto* section = new QWidget;
  QVBoxLayout* column = sectionLayout(section, 8);
  column->addWidget(heading(QStringLiteral("Preview"), QStringLiteral("eye")));

  previewStack_ = new QStackedWidget(section);
  auto* placeholder = new Backdrop(Theme::surfaceRaised(), 12);
  placeholder->setFixedHeight(80);
  QLabel* hint = makeLabel(QStringLiteral("Enter a name to preview"), 12, QFont::Normal, Theme::textTertiary(), false,
                           placeholder);
  hint->setAlignment(Qt::AlignCenter);
  auto* hintLayout = new QVBoxLayout(placeholder);
  hintLayout->addWidget(hint);
  placeholder_ = placeholder;
  // The card starts with an empty name and is refreshed by redraw() on every change, staying
  // hidden behind the placeholder until the name can be added.
  preview_ = new GoalCard(composedGoal(QString()), false);
  // The preview only shows: its switch and delete button take no keyboard focus.
  preview_->setFocusPolicy(Qt::NoFocus);
  // The search is recursive, so nested controls are covered too, but only those that exist at this
  // moment.
  for (QWidget* child : preview_->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
  previewStack_->addWidget(placeholder_);
  previewStack_->addWidget(preview_);
  column->addWidget(previewStack_);
  return section;
}

QString AddGoalSheet::title() const { return name_->text(); }

double AddGoalSheet::targetHours() const { return slider_->value() / 4.0; }

bool AddGoalSheet::canAdd() const { return goaltexts::canAdd(title()); }

// The amount stays as it is when the category changes; redraw() moves the selection, tint, heading
// and description to the new category.
void AddGoalSheet::selectCategory(AppCategory category) {
  category_ = category;
  isLimit_ = isDistracting(category);
  redraw();
}

// Shared by the preview and addGoal(). The preview keeps the one previewId_ made in the
// constructor across all redraws, and the caller decides whether the title is raw or trimmed.
Goal AddGoalSheet::composedGoal(const QString& title) const {
  return Goal{previewId_, title, targetHours(), category_, true, goaltexts::selectedIcon(category_), 0.0};
}

void AddGoalSheet::addGoal() {
  // The button is disabled in this state, but the check also covers calls that don't come from a
  // click.
  if (!canAdd()) return;
  Goal goal = composedGoal(goaltexts::trimmedTitle(title()));
  // The added goal gets an id of its own instead of the preview's. The callback then runs before
  // accept(), while the dialog is still open; with no callback the dialog just closes as accepted.
  goal.id = newId();
  if (onAdd_) onAdd_(goal);
  accept();
}

// Reads the name and slider but never changes their values, so it doesn't trigger itself through
// their change signals.
void AddGoalSheet::redraw() {
  const bool addable = canAdd();
  add_->setEnabled(addable);
  setTextColor(addLabel_, addable ? Theme::blue() : Theme::textTertiary());

  // Selection is derived from category_ for every tile, so picking one also clears the previous
  // one.
  for (CategoryTile* tile : tiles_) tile->setSelected(tile->category() == category_);

  const QColor tint = color(category_);
  amountHeading_->setText(goaltexts::amountHeading(category_).toUpper());
  slider_->setColor(tint);
  slider_->setAccessibleName(goaltexts::amountHeading(category_));
  amountValue_->setText(formatHours(targetHours()));
  setTextColor(amountValue_, tint);
  // Reads the label back, so it must follow the setText() above. It describes the slider's
  // position in hours, where the slider's own value is a count of quarters.
  slider_->setAccessibleDescription(amountValue_->text());
  description_->setText(goaltexts::amountDescription(category_, targetHours()));

  // The preview shows the name as typed, spaces and all.
  preview_->setGoal(composedGoal(title()), false);
  previewStack_->setCurrentWidget(addable ? static_cast<QWidget*>(preview_) : placeholder_);
}

void AddGoalSheet::keyPressEvent(QKeyEvent* event) {
  // Return adds nothing and closes nothing; Escape still cancels.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Other keys keep QDialog's handling, where Escape rejects just as the Cancel button does.
  QDialog::keyPressEvent(event);
}

}  // namespace tamsindor
