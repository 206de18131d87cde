#include "screens/settings/category_overrides_view.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "core/categorizer.h"
#include "core/data_store.h"
#include "core/theme.h"
#include "platform/defaults.h"
#include "screens/settings/settings_parts.h"
#include "shell/components/primitives.h"
#include "draw/style.h"
#include "draw/icons.h"

namespace tamsindor {

using settings::AppEntry;
using settingsparts::textButton;
using kit::Backdrop;
using kit::LayoutButton;

namespace {

constexpr int kDefaultColumn = 120;
constexpr int kCategoryColumn = 200;
constexpr int kResetColumn = 70;

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent) {
  return makeLabel(text, tamsindor::font(size, weight), color, parent);
}

// A rounded button whose fill and outline can change (the filter menu's label).
class TintButton : public LayoutButton {
 public:
  explicit TintButton(QWidget* parent) : LayoutButton(QColor(), 8, QColor(), parent) {}
  void setColors(const QColor& fill, const QColor& outline) {
    fill_ = fill;
    outline_ = outline;
    update();
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintRoundedPanel(painter, QRectF(rect()), 8, fill_, outline_);
    painter.end();
    // The pressed shade and the focus ring.
    LayoutButton::paintEvent(event);
  }

 private:
  QColor fill_;
  QColor outline_;
};

// A row of `widgets` on a plain background.
QHBoxLayout* rowLayout(QWidget* owner, int hPad, int vPad, int spacing) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(hPad, vPad, hPad, vPad);
  row->setSpacing(spacing);
  return row;
}

QWidget* fixedColumn(QWidget* content, int width, QWidget* parent) {
  auto* column = new QWidget(parent);
  column->setFixedWidth(width);
  auto* layout = new QHBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content != nullptr) layout->addWidget(content, 0, Qt::AlignCenter);
  return column;
}

}  // namespace

// --- AppOverrideRow ---

AppOverrideRow::AppOverrideRow(AppEntry entry, std::function<void(AppCategory)> onCategoryChanged,
                               std::function<void()> onReset, QWidget* parent)
    : QWidget(parent),
      entry_(std::move(entry)),
      onCategoryChanged_(std::move(onCategoryChanged)),
      onReset_(std::move(onReset)) {
  const QColor current = color(entry_.currentCategory);
  QHBoxLayout* row = rowLayout(this, 20, 10, 0);

  // The application: its icon badge, name, badge and bundle identifier.
  auto* app = new QWidget(this);
  auto* appRow = rowLayout(app, 0, 0, 10);
  iconBadge_ = new Backdrop(withOpacity(current, 0.15), 8, QColor(), app);
  iconBadge_->setFixedSize(32, 32);
  auto* badgeLayout = new QHBoxLayout(iconBadge_);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new SymbolView(icon(entry_.currentCategory), current, 13, 0, iconBadge_), 0, Qt::AlignCenter);
  appRow->addWidget(iconBadge_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(6);
  name_ = label(entry_.displayName, 13, QFont::Medium, Theme::textPrimary(), app);
  name_->setWordWrap(true);
  nameRow->addWidget(name_);
  if (entry_.isOverridden) {
    auto* capsule = new Backdrop(withOpacity(Theme::blue(), 0.12), -1, QColor(), app);
    QHBoxLayout* capsuleRow = rowLayout(capsule, 5, 2, 0);
    badge_ = label(QStringLiteral("CUSTOM"), 9, QFont::Bold, Theme::blue(), capsule);
    capsuleRow->addWidget(badge_);
    nameRow->addWidget(capsule, 0, Qt::AlignVCenter);
  }
  nameRow->addStretch(1);
  texts->addLayout(nameRow);
  QFont mono = tamsindor::font(10);
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  texts->addWidget(new kit::ElidedLabel(entry_.id, mono, Theme::textTertiary(), app));
  appRow->addLayout(texts, 1);
  row->addWidget(app, 1);

  // The built-in category, struck through while an override is in force.
  QFont defaultFont = tamsindor::font(11);
  defaultFont.setStrikeOut(entry_.isOverridden);
  default_ = makeLabel(rawValue(entry_.defaultCategory), defaultFont,
                       entry_.isOverridden ? Theme::textTertiary() : color(entry_.defaultCategory));
  row->addWidget(fixedColumn(default_, kDefaultColumn, this));

  // The assigned category and its menu.
  menuButton_ = new LayoutButton(withOpacity(current, 0.1), 8, withOpacity(current, 0.25));
  menuButton_->setFocusPolicy(Qt::StrongFocus);
  auto* menuRow = rowLayout(menuButton_, 10, 5, 6);
  auto* dot = new Backdrop(current, -1, QColor(), menuButton_);
  dot->setFixedSize(7, 7);
  menuRow->addWidget(dot, 0, Qt::AlignVCenter);
  menuLabel_ = label(rawValue(entry_.currentCategory), 12, QFont::Medium, current, menuButton_);
  menuRow->addWidget(menuLabel_);
  menuRow->addWidget(new SymbolView(QStringLiteral("chevron.up.chevron.down"), Theme::textTertiary(), 9, 0, menuButton_));
  menuButton_->setText(rawValue(entry_.currentCategory));
  menuButton_->setAccessibleName(QStringLiteral("Category of %1").arg(entry_.displayName));
  connect(menuButton_, &QAbstractButton::clicked, this, &AppOverrideRow::openMenu);
  row->addWidget(fixedColumn(menuButton_, kCategoryColumn, this));

  // "Reset" while overridden; an empty column otherwise.
  if (entry_.isOverridden) {
    reset_ = textButton(QStringLiteral("Reset"), tamsindor::font(11), Theme::textTertiary(), QColor(), 6, QColor(), 4,
                        2);
    reset_->setAccessibleName(QStringLiteral("Reset %1").arg(entry_.displayName));
    connect(reset_, &QAbstractButton::clicked, this, [this] {
      if (onReset_) onReset_();
    });
  }
  row->addWidget(fixedColumn(reset_, kResetColumn, this));
}

void AppOverrideRow::openMenu() {
  if (!menu_) {
    menu_ = new QMenu(this);
    for (const AppCategory category : kAllCategories) {
      QAction* action = menu_->addAction(symbolIcon(icon(category), color(category)), rawValue(category));
      // The check mark stands beside the assigned category only.
      action->setCheckable(category == entry_.currentCategory);
      action->setChecked(category == entry_.currentCategory);
      connect(action, &QAction::triggered, this, [this, category] {
        if (onCategoryChanged_) onCategoryChanged_(category);
      });
    }
  }
  menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
}

// --- CategoryOverridesView ---

CategoryOverridesView::CategoryOverridesView(DataStore& dataStore, QWidget* parent)
    : QDialog(parent), dataStore_(dataStore) {
  setWindowTitle(QStringLiteral("App Category Overrides"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(kIdealWidth, kIdealHeight);
  setAutoFillBackground(true);
  QPalette colors = palette();
  colors.setColor(QPalette::Window, Theme::background());
  setPalette(colors);

  reloadTimer_ = new QTimer(this);
  reloadTimer_->setSingleShot(true);
  reloadTimer_->setInterval(0);
  connect(reloadTimer_, &QTimer::timeout, this, [this] { dataStore_.loadData(); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header());
  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(toolbar());
  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(columnHeader());
  column->addWidget(new Rule(Qt::Horizontal, 0, this));

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there, so that the column header can leave room for it and line up with the rows.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  listLayout_->addStretch(1);
  scroll_->setWidget(list_);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  emptyState_ = new QWidget(this);
  auto* empty = new QVBoxLayout(emptyState_);
  empty->setSpacing(10);
  empty->addStretch(1);
  empty->addWidget(new SymbolView(QStringLiteral("app.dashed"), withOpacity(Theme::blue(), 0.35), 32, 0, emptyState_), 0,
                   Qt::AlignHCenter);
  emptyLabel_ = label(QStringLiteral("No apps tracked yet"), 14, QFont::Normal, Theme::textTertiary(), emptyState_);
  empty->addWidget(emptyLabel_, 0, Qt::AlignHCenter);
  empty->addStretch(1);
  column->addWidget(emptyState_, 1);

  column->addWidget(new Rule(Qt::Horizontal, 0, this));
  column->addWidget(footer());

  connect(&dataStore_, &DataStore::changed, this, &CategoryOverridesView::onPublished);
  redraw();
}

CategoryOverridesView::~CategoryOverridesView() {
  // Closing right after an edit still reloads.
  if (reloadTimer_->isActive()) dataStore_.loadData();
}

QWidget* CategoryOverridesView::header() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 18, 20, 14);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(label(QStringLiteral("App Category Overrides"), 17, QFont::Bold, Theme::textPrimary(), bar));
  texts->addWidget(label(QStringLiteral("Change how any app is categorised. Overrides apply immediately to all data."),
                         12, QFont::Normal, Theme::textTertiary(), bar));
  row->addLayout(texts);
  row->addStretch(1);
  close_ = new LayoutButton(Theme::surfaceRaised(), -1, QColor(), bar);
  close_->setFixedSize(26, 26);
  close_->setFocusPolicy(Qt::StrongFocus);
  auto* closeLayout = new QHBoxLayout(close_);
  closeLayout->setContentsMargins(0, 0, 0, 0);
  closeLayout->addWidget(new SymbolView(QStringLiteral("xmark"), Theme::textSecondary(), 11, 0, close_), 0,
                         Qt::AlignCenter);
  close_->setAccessibleName(QStringLiteral("Close"));
  close_->setToolTip(QStringLiteral("Close"));
  connect(close_, &QAbstractButton::clicked, this, &QDialog::accept);
  row->addWidget(close_, 0, Qt::AlignVCenter);
  return bar;
}

QWidget* CategoryOverridesView::toolbar() {
  auto* bar = new QWidget(this);
  QHBoxLayout* row = rowLayout(bar, 20, 10, 10);

  auto* box = new Backdrop(Theme::surfaceRaised(), 8, QColor(), bar);
  QHBoxLayout* boxRow = rowLayout(box, 10, 7, 6);
  boxRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), Theme::textTertiary(), 12, 0, box));
  search_ = new QLineEdit(box);
  search_->setFrame(false);
  search_->setPlaceholderText(QStringLiteral("Search apps\u2026"));
  search_->setFont(tamsindor::font(13));
  search_->setAccessibleName(QStringLiteral("Search apps"));
  search_->setMinimumWidth(180);
  QPalette fieldColors = search_->palette();
  fieldColors.setColor(QPalette::Base, Qt::transparent);
  fieldColors.setColor(QPalette::Text, Theme::textPrimary());
  fieldColors.setColor(QPalette::PlaceholderText, Theme::textTertiary());
  search_->setPalette(fieldColors);
  boxRow->addWidget(search_, 1);
  clearSearch_ = new LayoutButton(QColor(), -1, QColor(), box);
  auto* clearLayout = new QHBoxLayout(clearSearch_);
  clearLayout->setContentsMargins(1, 1, 1, 1);
  clearLayout->addWidget(new SymbolView(QStringLiteral("xmark.circle.fill"), Theme::textTertiary(), 12, 0, clearSearch_));
  clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
  clearSearch_->setToolTip(QStringLiteral("Clear search"));
  clearSearch_->setFocusPolicy(Qt::StrongFocus);
  connect(clearSearch_, &QAbstractButton::clicked, this, [this] { setSearchText(QString()); });
  boxRow->addWidget(clearSearch_);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    filter_.searchText = text;
    redraw();
  });
  row->addWidget(box, 1);

  auto* filter = new TintButton(bar);
  filterButton_ = filter;
  filterButton_->setFocusPolicy(Qt::StrongFocus);
  QHBoxLayout* filterRow = rowLayout(filterButton_, 10, 7, 5);
  filterSymbol_ = new SymbolView(QStringLiteral("line.3.horizontal.decrease.circle"), Theme::textSecondary(), 12, 0,
                                 filterButton_);
  filterRow->addWidget(filterSymbol_);
  filterLabel_ = label(QStringLiteral("Filter"), 12, QFont::Medium, Theme::textSecondary(), filterButton_);
  filterRow->addWidget(filterLabel_);
  filterMenu_ = new QMenu(this);
  filterMenu_->addAction(QStringLiteral("All categories"), this, [this] { chooseFilter(std::nullopt); });
  filterMenu_->addSeparator();
  for (const AppCategory category : kAllCategories) {
    filterMenu_->addAction(symbolIcon(icon(category), color(category)), rawValue(category), this,
                           [this, category] { chooseFilter(category); });
  }
  connect(filterButton_, &QAbstractButton::clicked, this,
          [this] { filterMenu_->popup(filterButton_->mapToGlobal(QPoint(0, filterButton_->height()))); });
  row->addWidget(filterButton_);

  onlyOverridden_ = new QCheckBox(QStringLiteral("Overridden only"), bar);
  onlyOverridden_->setFont(tamsindor::font(12));
  setTextColor(onlyOverridden_, Theme::textSecondary());
  connect(onlyOverridden_, &QCheckBox::toggled, this, &CategoryOverridesView::setShowOnlyOverridden);
  row->addWidget(onlyOverridden_);
  row->addStretch(0);

  resetAll_ = textButton(QStringLiteral("Reset All"), tamsindor::font(12, QFont::Medium), Theme::red(), QColor(), 6,
                         QColor(), 4, 3, bar);
  connect(resetAll_, &QAbstractButton::clicked, this, &CategoryOverridesView::resetAllOverrides);
  row->addWidget(resetAll_);
  return bar;
}

QWidget* CategoryOverridesView::columnHeader() {
  auto* bar = new Backdrop(Theme::surface(), 0, QColor(), this);
  QHBoxLayout* row = rowLayout(bar, 20, 8, 6);
  row->setContentsMargins(20, 8, 20 + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 8);
  QFont caps = tamsindor::font(10, QFont::DemiBold);
  caps.setCapitalization(QFont::AllUppercase);
  caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  row->addWidget(makeLabel(QStringLiteral("App"), caps, Theme::textTertiary(), bar), 1);
  row->addWidget(fixedColumn(makeLabel(QStringLiteral("Default"), caps, Theme::textTertiary()), kDefaultColumn, bar));
  row->addWidget(
      fixedColumn(makeLabel(QStringLiteral("Assigned Category"), caps, Theme::textTertiary()), kCategoryColumn, bar));
  row->addWidget(fixedColumn(nullptr, kResetColumn, bar));
  // The rows' columns line up under these: the rows have no spacing, the header has 6.
  row->setSpacing(0);
  return bar;
}

QWidget* CategoryOverridesView::footer() {
  auto* bar = new Backdrop(Theme::surface(), 0, QColor(), this);
  QHBoxLayout* row = rowLayout(bar, 20, 10, 6);
  appCount_ = label(QString(), 11, QFont::Normal, Theme::textTertiary(), bar);
  row->addWidget(appCount_);
  overridesActive_ = label(QString(), 11, QFont::Normal, Theme::blue(), bar);
  row->addWidget(overridesActive_);
  row->addStretch(1);
  done_ = textButton(QStringLiteral("Done"), tamsindor::font(13, QFont::DemiBold), Qt::white, Theme::blue(), 8, QColor(),
                     20, 7, bar);
  connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
  row->addWidget(done_);
  return bar;
}

// --- Data ---

void CategoryOverridesView::loadEntries() {
  entries_ = settings::buildEntries(dataStore_.weeklySummary().days, dataStore_.todaySummary(),
                                    Categorizer::loadCategoryOverrides());
  redraw();
}

std::vector<AppEntry> CategoryOverridesView::filteredEntries() const { return settings::filterEntries(entries_, filter_); }

void CategoryOverridesView::setOverride(const AppEntry& entry, AppCategory category) {
  storeAndReload(settings::withChoice(Categorizer::loadCategoryOverrides(), entry, category));
}

void CategoryOverridesView::resetOverride(const AppEntry& entry) {
  CategoryOverrides overrides = Categorizer::loadCategoryOverrides();
  overrides.remove(entry.id.toLower());
  storeAndReload(overrides);
}

void CategoryOverridesView::resetAllOverrides() {
  // The key goes, with the overrides of applications not listed this week.
  Defaults::standard().remove(settings::kCategoryOverridesKey);
  afterEdit();
}

void CategoryOverridesView::storeAndReload(const CategoryOverrides& overrides) {
  Categorizer::saveCategoryOverrides(overrides);
  afterEdit();
}

void CategoryOverridesView::afterEdit() {
  loadEntries();
  reloadTimer_->start();
}

void CategoryOverridesView::setSearchText(const QString& text) {
  if (search_->text() != text) search_->setText(text);  // redraws through textChanged
}

void CategoryOverridesView::chooseFilter(std::optional<AppCategory> category) {
  filter_.category = category && filter_.category == category ? std::nullopt : category;
  redraw();
}

void CategoryOverridesView::setShowOnlyOverridden(bool only) {
  if (onlyOverridden_->isChecked() != only) onlyOverridden_->setChecked(only);
  filter_.onlyOverridden = only;
  redraw();
}

std::vector<AppOverrideRow*> CategoryOverridesView::rows() const {
  std::vector<AppOverrideRow*> rows;
  for (int i = 0; i < listLayout_->count(); ++i) {
    if (auto* row = qobject_cast<AppOverrideRow*>(listLayout_->itemAt(i)->widget())) rows.push_back(row);
  }
  return rows;
}

void CategoryOverridesView::redraw() {
  // The toolbar.
  clearSearch_->setVisible(!filter_.searchText.isEmpty());
  const qsizetype overridden = settings::overriddenCount(entries_);
  resetAll_->setVisible(overridden > 0);
  auto* filter = static_cast<TintButton*>(filterButton_);
  if (filter_.category) {
    const QColor c = color(*filter_.category);
    filterSymbol_->setSymbol(icon(*filter_.category), c);
    filterLabel_->setText(rawValue(*filter_.category));
    setTextColor(filterLabel_, c);
    filter->setColors(withOpacity(c, 0.1), withOpacity(c, 0.3));
  } else {
    filterSymbol_->setSymbol(QStringLiteral("line.3.horizontal.decrease.circle"), Theme::textSecondary());
    filterLabel_->setText(QStringLiteral("Filter"));
    setTextColor(filterLabel_, Theme::textSecondary());
    filter->setColors(Theme::surfaceAlt(), Theme::border());
  }
  filterButton_->setAccessibleName(filterLabel_->text());

  // The list: rebuilt whole. Old rows go after the current event, since one of them may be
  // running the action that led here.
  while (listLayout_->count() > 1) {
    QLayoutItem* item = listLayout_->takeAt(0);
    if (QWidget* widget = item->widget()) {
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  const std::vector<AppEntry> shown = filteredEntries();
  int index = 0;
  for (const AppEntry& entry : shown) {
    auto* row = new AppOverrideRow(
        entry, [this, entry](AppCategory category) { setOverride(entry, category); },
        [this, entry] { resetOverride(entry); }, list_);
    listLayout_->insertWidget(index++, row);
    listLayout_->insertWidget(index++, new Rule(Qt::Horizontal, 0, list_));
  }
  scroll_->setVisible(!shown.empty());
  emptyState_->setVisible(shown.empty());
  emptyLabel_->setText(entries_.empty() ? QStringLiteral("No apps tracked yet") : QStringLiteral("No matching apps"));

  // The footer.
  appCount_->setText(settings::appCountText(static_cast<qsizetype>(shown.size())));
  overridesActive_->setText(settings::overridesActiveText(overridden));
  overridesActive_->setVisible(overridden > 0);
}

void CategoryOverridesView::onPublished() {
  const double total = dataStore_.todaySummary().totalScreenTime;
  if (total == watchedScreenTime_) return;
  watchedScreenTime_ = total;
  if (loaded_) loadEntries();
}

// --- Events ---

void CategoryOverridesView::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (loaded_) return;
  loaded_ = true;
  watchedScreenTime_ = dataStore_.todaySummary().totalScreenTime;
  loadEntries();
  search_->setFocus(Qt::OtherFocusReason);
}

void CategoryOverridesView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tamsindor
