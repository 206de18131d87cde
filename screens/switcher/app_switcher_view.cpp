#include "screens/switcher/app_switcher_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "core/theme.h"
#include "core/app_stats.h"
#include "shell/components/widget_kit.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"

namespace tamsindor {

using kit::Backdrop;
using kit::makeLabel;

namespace {

// A card of this screen: padding 20, corner radius 16, its items 16 apart.
GlassCard* switcherCard(QWidget* content, QVBoxLayout*& column) {
  column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  return new GlassCard(content, 20, 16);
}

// A value over its caption.
QLabel* statTile(QBoxLayout* row, QWidget* parent, const QColor& color, const QString& caption) {
  auto* tile = new QWidget(parent);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* value = makeLabel(QString(), 24, QFont::Bold, color, true, tile);
  column->addWidget(value);
  column->addWidget(makeLabel(caption, 11, QFont::Normal, Theme::textTertiary(), false, tile));
  row->addWidget(tile, 0, Qt::AlignVCenter);
  return value;
}

QString focusLostText(double minutes) {
  return QLatin1Char('~') + QString::number(static_cast<qlonglong>(wholePart(minutes))) + QLatin1Char('m');
}

// Whether two copies would draw the same lists.
bool sameOffenders(const std::vector<AppSwitchStats>& a, const std::vector<AppSwitchStats>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AppSwitchStats& x, const AppSwitchStats& y) {
    return x.appName == y.appName && x.category == y.category && x.totalSwitchesTo == y.totalSwitchesTo &&
           x.avgSessionLength == y.avgSessionLength && x.disruptionCount == y.disruptionCount;
  });
}

}  // namespace

// --- Rows ---

OffenderRow::OffenderRow(const AppSwitchStats& stats, QWidget* parent) : QWidget(parent) {
  const QColor tint = color(stats.category);
  auto* badge = new Backdrop(withAlpha(tint, 0.15), 8, QColor(), this);
  badge->setFixedSize(34, 34);
  auto* badgeLayout = new QVBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(new SymbolView(icon(stats.category), tint, 13, 0, badge), 0, Qt::AlignCenter);

  name_ = makeLabel(stats.appName, 13, QFont::DemiBold, Theme::textPrimary(), false, this);
  detail_ = makeLabel(offenderDetailText(stats), 11, QFont::Normal, Theme::textTertiary(), false, this);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(name_);
  texts->addWidget(detail_);

  const OffenderFigures figures = offenderFigures(stats);
  first_ =
      makeLabel(figures.first, 12, QFont::DemiBold, figures.disruptive ? Theme::red() : Theme::amber(), false, this);
  second_ = makeLabel(figures.second, 11, QFont::Normal, Theme::textTertiary(), false, this);
  auto* trailing = new QVBoxLayout;
  trailing->setSpacing(3);
  trailing->addWidget(first_, 0, Qt::AlignRight);
  trailing->addWidget(second_, 0, Qt::AlignRight);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(badge, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addLayout(trailing);
  setAccessibleName(stats.appName);
  setAccessibleDescription(detail_->text() + QStringLiteral(", ") + figures.first + QStringLiteral(", ") +
                           figures.second);
}

ChainRow::ChainRow(const SwitchChain& chain, QWidget* parent) : QWidget(parent) {
  cost_ = makeLabel(chainCostText(chain), 12, QFont::DemiBold, Theme::orange(), false, this);
  time_ = makeLabel(shortTimeText(chain.startTime), 11, QFont::Normal, Theme::textTertiary(), false, this);
  auto* top = new QHBoxLayout;
  top->addWidget(cost_, 0, Qt::AlignVCenter);
  top->addStretch(1);
  top->addWidget(time_, 0, Qt::AlignVCenter);

  auto* path = new QWidget;
  auto* pathRow = new QHBoxLayout(path);
  pathRow->setContentsMargins(0, 0, 0, 0);
  pathRow->setSpacing(0);
  const std::vector<QString> apps = chain.appPath();
  const std::vector<AppCategory> categories = chain.categoryPath();
  for (size_t i = 0; i < apps.size(); ++i) {
    const AppCategory category = i < categories.size() ? categories[i] : AppCategory::neutral;
    const QColor tint = color(category);
    auto* capsule = new Backdrop(withAlpha(tint, 0.12), -1, QColor(), path);
    auto* capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setContentsMargins(10, 5, 10, 5);
    QLabel* name = makeLabel(apps[i], 11, QFont::Medium, tint, false, capsule);
    capsuleRow->addWidget(name);
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    capsules_.push_back(name);
    pathRow->addWidget(capsule, 0, Qt::AlignVCenter);
    if (i + 1 < apps.size()) {
      auto* chevron = new SymbolView(QStringLiteral("chevron.right"), Theme::textTertiary(), 9, 0, path);
      chevron->setContentsMargins(4, 0, 4, 0);
      pathRow->addSpacing(4);
      pathRow->addWidget(chevron, 0, Qt::AlignVCenter);
      pathRow->addSpacing(4);
      ++chevrons_;
    }
  }
  pathRow->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setWidget(path);
  scroll->viewport()->setAutoFillBackground(false);
  path->setAutoFillBackground(false);
  scroll->setFixedHeight(path->sizeHint().height());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(10);
  column->addLayout(top);
  column->addWidget(scroll);

  QStringList names;
  for (const QString& app : apps) names << app;
  setAccessibleName(cost_->text());
  setAccessibleDescription(names.join(QStringLiteral(", then ")));
}

void ChainRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  paintRoundedPanel(painter, QRectF(rect()), 10, Theme::surfaceRaised(), QColor());
}

// --- The screen ---

AppSwitcherView::AppSwitcherView(DataStore& dataStore, QWidget* parent, std::function<Date()> now)
    : QWidget(parent), dataStore_(dataStore), snapshot_(std::move(now)) {
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);
  stack->addWidget(header());
  auto* cards = new QHBoxLayout;
  cards->setSpacing(16);
  cards->addWidget(statsCard(), 1);
  cards->addWidget(offendersCard(), 1);
  stack->addLayout(cards);
  stack->addWidget(chainsCard());
  stack->addStretch(1);
  kit::fillWithScrollPage(this, page);

  // One sleep of a minute after each look, so that a look is never less than a minute after
  // the last copy and skipped to the minute after.
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kRefreshMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &AppSwitcherView::tick);

  connect(&dataStore_, &DataStore::changed, this, &AppSwitcherView::redrawFigures);
  redrawFigures();
  redrawSnapshot();
}

QWidget* AppSwitcherView::header() {
  auto* box = new QWidget;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(makeLabel(QStringLiteral("App Switcher"), 26, QFont::Bold, Theme::textPrimary(), false, box));
  texts->addWidget(makeLabel(QStringLiteral("Context-switching costs and patterns"), 13, QFont::Normal,
                             Theme::textTertiary(), false, box));

  auto* badgeContent = new QWidget;
  auto* badgeRow = new QHBoxLayout(badgeContent);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setSpacing(10);
  badgeRow->addWidget(new SymbolView(QStringLiteral("clock.badge.exclamationmark.fill"), Theme::orange(), 20), 0,
                      Qt::AlignVCenter);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(1);
  minutesLost_ = makeLabel(QString(), 13, QFont::DemiBold, Theme::textPrimary(), false, badgeContent);
  chainCount_ = makeLabel(QString(), 11, QFont::Normal, Theme::textTertiary(), false, badgeContent);
  lines->addWidget(minutesLost_);
  lines->addWidget(chainCount_);
  badgeRow->addLayout(lines);
  auto* badge = new GlassCard(badgeContent, 14, 12, box);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  row->addStretch(1);
  row->addWidget(badge, 0, Qt::AlignVCenter);
  return box;
}

QWidget* AppSwitcherView::statsCard() {
  auto* content = new QWidget;
  QVBoxLayout* column = nullptr;
  GlassCard* card = switcherCard(content, column);
  // The two cards of the row share its height; each one's content stands in its middle.
  column->addStretch(1);
  column->addWidget(sectionHeader(QStringLiteral("Today's Stats")));

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(0);
  totalSwitches_ = statTile(tiles, content, Theme::amber(), QStringLiteral("Total Switches"));
  for (int i = 0; i < 2; ++i) {
    tiles->addSpacing(16);
    tiles->addWidget(new Rule(Qt::Vertical, 50, content), 0, Qt::AlignVCenter);
    tiles->addSpacing(16);
    QLabel*& value = i == 0 ? focusLost_ : perHour_;
    value = statTile(tiles, content, i == 0 ? Theme::orange() : Theme::red(),
                     i == 0 ? QStringLiteral("Focus Lost") : QStringLiteral("Switches/hr"));
  }
  tiles->addStretch(1);
  column->addLayout(tiles);
  column->addWidget(new Rule(Qt::Horizontal, 0, content));

  auto* note = new Backdrop(withAlpha(Theme::blue(), 0.06), 10, QColor(), content);
  // Our own fixed text with one bold phrase, written as inline Markdown.
  auto* text = new QLabel(note);
  text->setTextFormat(Qt::MarkdownText);
  text->setText(
      QStringLiteral("Research shows it takes an average of **23 minutes** to fully regain focus after a "
                     "context switch. Each disruptive switch is estimated at 2.3 minutes of reduced "
                     "productivity."));
  text->setWordWrap(true);
  text->setFont(tamsindor::font(12));
  setTextColor(text, Theme::textSecondary());
  auto* symbolBox = new QVBoxLayout;
  symbolBox->setContentsMargins(0, 1, 0, 0);
  symbolBox->addWidget(new SymbolView(QStringLiteral("info.circle.fill"), Theme::blue(), 14, 0, note));
  symbolBox->addStretch(1);
  auto* noteRow = new QHBoxLayout(note);
  noteRow->setContentsMargins(12, 12, 12, 12);
  noteRow->setSpacing(10);
  noteRow->addLayout(symbolBox);
  noteRow->addWidget(text, 1, Qt::AlignTop);
  column->addWidget(note);
  column->addStretch(1);
  return card;
}

QWidget* AppSwitcherView::offendersCard() {
  auto* content = new QWidget;
  QVBoxLayout* column = nullptr;
  GlassCard* card = switcherCard(content, column);
  column->addStretch(1);
  column->addWidget(sectionHeader(QStringLiteral("Worst Offenders"), QStringLiteral("Apps that break your flow most")));

  offendersEmpty_ = new QWidget(content);
  auto* empty = new QVBoxLayout(offendersEmpty_);
  empty->setContentsMargins(0, 20, 0, 20);
  empty->setSpacing(6);
  empty->addWidget(
      new SymbolView(QStringLiteral("checkmark.seal.fill"), withAlpha(Theme::green(), 0.6), 26, 0, offendersEmpty_), 0,
      Qt::AlignHCenter);
  QLabel* title = makeLabel(QStringLiteral("No disruptive switches yet"), 13, QFont::DemiBold, Theme::textPrimary(),
                            false, offendersEmpty_);
  QLabel* body = makeLabel(QStringLiteral("Apps appear here when you switch away from\na productive app to a "
                                          "distracting one."),
                           12, QFont::Normal, Theme::textTertiary(), false, offendersEmpty_);
  title->setAlignment(Qt::AlignCenter);
  body->setAlignment(Qt::AlignCenter);
  empty->addWidget(title);
  empty->addWidget(body);
  column->addWidget(offendersEmpty_);

  auto* list = new QWidget(content);
  offenderList_ = new QVBoxLayout(list);
  offenderList_->setContentsMargins(0, 0, 0, 0);
  offenderList_->setSpacing(12);
  column->addWidget(list);
  column->addStretch(1);
  return card;
}

QWidget* AppSwitcherView::chainsCard() {
  auto* content = new QWidget;
  QVBoxLayout* column = nullptr;
  GlassCard* card = switcherCard(content, column);
  column->addWidget(
      sectionHeader(QStringLiteral("Switch Chains"), QStringLiteral("App sequences that broke your focus today")));
  chainsEmpty_ = makeLabel(QStringLiteral("No switch chains detected yet."), 13, QFont::Normal, Theme::textTertiary(),
                           false, content);
  chainsEmpty_->setAlignment(Qt::AlignCenter);
  chainsEmpty_->setContentsMargins(0, 20, 0, 20);
  column->addWidget(chainsEmpty_);
  chainList_ = column;
  return card;
}

void AppSwitcherView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshSnapshot();
  timer_.start();
}

void AppSwitcherView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  timer_.stop();
}

void AppSwitcherView::tick() {
  refreshSnapshot();
  if (isVisible()) timer_.start();
}

void AppSwitcherView::refreshSnapshot() {
  const std::vector<AppSwitchStats> shown = snapshot_.stableStats();
  const std::vector<SwitchChain> shownChains = snapshot_.stableChains();
  if (!snapshot_.refresh(dataStore_.switchStats(), dataStore_.switchChains())) return;
  // A copy that draws what is already drawn leaves the rows alone.
  const bool sameChains = std::equal(shownChains.begin(), shownChains.end(), snapshot_.stableChains().begin(),
                                     snapshot_.stableChains().end(), [](const SwitchChain& a, const SwitchChain& b) {
                                       return a.startTime == b.startTime &&
                                              a.estimatedCostMinutes == b.estimatedCostMinutes &&
                                              a.appPath() == b.appPath() && a.categoryPath() == b.categoryPath();
                                     });
  if (sameChains && chainRows_.size() == shownChains.size() && offenderRows_.size() == shown.size() &&
      sameOffenders(snapshot_.stableStats(), shown)) {
    return;
  }
  redrawSnapshot();
}

void AppSwitcherView::redrawSnapshot() {
  const std::vector<SwitchChain>& chains = snapshot_.stableChains();
  minutesLost_->setText(minutesLostText(chains));
  chainCount_->setText(chainCountText(chains.size()));

  for (OffenderRow* row : offenderRows_) delete row;
  offenderRows_.clear();
  QWidget* offenderParent = offenderList_->parentWidget();
  for (const AppSwitchStats& stats : snapshot_.stableStats()) {
    auto* row = new OffenderRow(stats, offenderParent);
    offenderList_->addWidget(row);
    row->show();
    offenderRows_.push_back(row);
  }
  offendersEmpty_->setVisible(offenderRows_.empty());
  offenderParent->setVisible(!offenderRows_.empty());

  for (ChainRow* row : chainRows_) delete row;
  chainRows_.clear();
  for (const SwitchChain& chain : chains) {
    auto* row = new ChainRow(chain, chainList_->parentWidget());
    chainList_->addWidget(row);
    row->show();
    chainRows_.push_back(row);
  }
  chainsEmpty_->setVisible(chainRows_.empty());
}

QString AppSwitcherView::switchesPerHourText() const {
  const DailySummary& today = dataStore_.todaySummary();
  return tamsindor::switchesPerHourText(today.contextSwitches, today.totalScreenTime);
}

void AppSwitcherView::redrawFigures() {
  totalSwitches_->setText(QString::number(static_cast<qlonglong>(dataStore_.todaySummary().contextSwitches)));
  focusLost_->setText(focusLostText(dataStore_.totalSwitchCostMinutes()));
  perHour_->setText(switchesPerHourText());
}

}  // namespace tamsindor
