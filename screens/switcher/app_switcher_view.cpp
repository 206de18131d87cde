/*
 * Draws the screen that shows what switching between applications cost, as a header, two cards
 * side by side and a card of chains. Data takes two paths: redrawFigures reads three figures
 * straight from the data store at each of its change signals, while redrawSnapshot turns the
 * snapshot's copy into plain row structs and hands them to two list models. The delegates paint
 * those structs directly, with all texts already formatted. The constructor must build all cards
 * before either redraw runs, because the redraws write into labels, lists and models that the card
 * builders create. Showing the view refreshes the copy and starts the timer, and hiding it stops
 * the timer.
 */
#include "screens/switcher/app_switcher_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/format.h"
#include "core/theme.h"
#include "core/app_stats.h"
#include "shell/components/widget_kit.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/icons.h"
#include "draw/style.h"

namespace tamsindor {

using kit::Backdrop;
using kit::makeLabel;

namespace {

// A card of this screen: padding 20, corner radius 16, its items 16 apart.
GlassCard* switcherCard(QWidget* content, QVBoxLayout*& column) {
  // The layout goes back through `column` so that the caller can go on filling the card after this
  // returns. The card has no parent yet; it gets one when the caller's layout takes it in.
  column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  return new GlassCard(content, 20, 16);
}

// A value over its caption.
QLabel* statTile(QBoxLayout* row, QWidget* parent, const QColor& color, const QString& caption) {
  // Only the value label is returned, since the caption stays fixed. The value is empty until
  // redrawFigures fills it.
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
  // The cast selects the integer overload of QString::number, so 12.0 minutes reads "~12m" and a
  // large figure never turns into exponent notation, as the overload for doubles could make it.
  return QLatin1Char('~') + QString::number(static_cast<qlonglong>(wholePart(minutes))) + QLatin1Char('m');
}

}  // namespace

// --- Rows ---

namespace {

constexpr int kOffenderBadge = 34;
// Used twice: as the gap between two rows of the list, and within a row as the gap on either side
// of the name and detail texts.
constexpr int kOffenderSpacing = 12;
constexpr int kLineSpacing = 3;
constexpr int kChainPadding = 14;
constexpr int kChainSpacing = 10;

QFont labelFont(double size, QFont::Weight weight) { return tamsindor::font(size, weight); }
int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }
// A text's width as a label of one line takes it.
int labelWidth(const QFont& font, const QString& text) {
  return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignVCenter, text).width();
}

// Two lines over each other in a column `height` tall from `top`, sharing the room left over as
// a column of labels does: the boxes of the two lines.
std::pair<QRect, QRect> twoLines(int left, int top, int width, int height, int first, int second) {
  // With height 40 and lines of 18 and 15, the room left over is 40 - 18 - 3 - 15 = 4, so the
  // boxes are 20 and 17 tall and fill 20 + 3 + 17 = 40. An odd pixel goes to the second box. When
  // the lines need more than `height`, nothing is shared out and the second box reaches below the
  // column.
  const int extra = std::max(0, height - first - kLineSpacing - second);
  const int firstBox = first + extra / 2;
  const int secondBox = second + extra - extra / 2;
  return {QRect(left, top, width, firstBox), QRect(left, top + firstBox + kLineSpacing, width, secondBox)};
}

// Cuts the text with an ellipsis to the width of its box, measuring with the same font it draws
// with. A box of negative width counts as 0. The painter keeps the font and pen set here, so a
// caller that draws text itself afterwards must set its own.
void drawLine(QPainter& painter, const QRect& box, const QFont& font, const QColor& color, const QString& text,
              Qt::Alignment alignment) {
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(box, alignment | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, box.width())));
}

// Symbol pixmaps are requested at this ratio so that they match the screen being painted on. A
// painter that is not active has no device, and then the ratio is 1.
qreal pixelRatio(const QPainter& painter) {
  return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

}  // namespace

// The values are listed in the order of the struct's fields, so a field added or moved there must
// be added or moved here too. The first one is the key: the application's name identifies the row
// from one copy to the next, whatever its figures do.
OffenderRowData OffenderRowData::of(const AppSwitchStats& stats) {
  const OffenderFigures figures = offenderFigures(stats);
  return {stats.appName, stats.appName, stats.category, offenderDetailText(stats), figures.first, figures.second,
          figures.disruptive};
}

ChainRowData ChainRowData::of(const SwitchChain& chain) {
  ChainRowData row;
  row.cost = chainCostText(chain);
  row.time = shortTimeText(chain.startTime);
  row.apps = chain.appPath();
  // The categories are brought to exactly one for each application, because ChainDelegate::paint
  // indexes both lists with the same number and does not check. With three applications and two
  // categories, the third becomes neutral; surplus categories are dropped.
  const std::vector<AppCategory> categories = chain.categoryPath();
  for (size_t i = 0; i < row.apps.size(); ++i) {
    row.categories.push_back(i < categories.size() ? categories[i] : AppCategory::neutral);
  }
  QStringList names;
  for (const QString& app : row.apps) names << app;
  // A chain through Mail and Notes gets its time text followed by "|Mail|Notes". The cost is left
  // out, so a chain whose cost alone changed keeps its row and is only repainted.
  row.key = row.time + QLatin1Char('|') + names.join(QLatin1Char('|'));
  return row;
}

QVariant OffenderListModel::data(const QModelIndex& index, int role) const {
  // The model's row() does not check its index, so an invalid or outdated one has to be turned
  // away here.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const OffenderRowData& r = row(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return r.appName;
    case Qt::AccessibleTextRole:
      // Screen readers get the whole row as one sentence, because the painted figures are not
      // widgets that they could reach one by one.
      return r.appName + QStringLiteral(", ") + r.detail + QStringLiteral(", ") + r.firstFigure +
             QStringLiteral(", ") + r.secondFigure;
    case DetailRole:
      return r.detail;
    case FirstFigureRole:
      return r.firstFigure;
    case SecondFigureRole:
      return r.secondFigure;
    case CategoryRole:
      return rawValue(r.category);
    default:
      return {};
  }
}

// Follows the same pattern as the offenders' model. The categories have no role here, since the
// delegate reads them from the row struct rather than through data().
QVariant ChainListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ChainRowData& r = row(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return r.cost;
    case Qt::AccessibleTextRole: {
      QStringList names;
      for (const QString& app : r.apps) names << app;
      // Three applications are read out as the cost, the time and then "Mail, then Notes, then
      // Safari", which keeps the direction of the chain audible.
      return r.cost + QStringLiteral(", ") + r.time + QStringLiteral(": ") + names.join(QStringLiteral(", then "));
    }
    case TimeRole:
      return r.time;
    case AppPathRole: {
      QStringList names;
      for (const QString& app : r.apps) names << app;
      return names;
    }
    default:
      return {};
  }
}

// --- Lists ---

SwitcherListView::SwitcherListView(int spacing, QWidget* parent)
    : FittedListView(200, 0, parent), rowSpacing_(spacing) {
  setFocusPolicy(Qt::NoFocus);
}

// --- Delegates ---

OffenderDelegate::OffenderDelegate(SwitcherListView* view) : QStyledItemDelegate(view), view_(view) {}

// The tallest of the badge, the name over its detail and the first figure over the second. The
// fonts must stay those that paint() uses, otherwise the lines no longer fit the height reserved
// for them.
int OffenderDelegate::rowHeight() {
  const int texts =
      lineHeight(labelFont(13, QFont::DemiBold)) + kLineSpacing + lineHeight(labelFont(11, QFont::Normal));
  const int figures =
      lineHeight(labelFont(12, QFont::DemiBold)) + kLineSpacing + lineHeight(labelFont(11, QFont::Normal));
  return std::max({kOffenderBadge, texts, figures});
}

QSize OffenderDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  // The gap belongs to the row above it, and the last row has none, so the list does not end in
  // empty space. Three rows of height h spaced 12 apart take 3h + 24.
  const bool last = index.row() == index.model()->rowCount() - 1;
  // No width of its own: the rows take the list's width.
  return {0, rowHeight() + (last ? 0 : view_->rowSpacing())};
}

void OffenderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Painting needs the row struct and not single roles, so the list must hold this model directly;
  // behind a proxy model nothing would be drawn.
  const auto* model = qobject_cast<const OffenderListModel*>(index.model());
  if (model == nullptr) return;
  const OffenderRowData& row = model->row(index.row());
  // The item's rectangle includes the gap below the row, so the row is laid out in a box of
  // rowHeight() at its top.
  const QRect box(option.rect.left(), option.rect.top(), option.rect.width(), rowHeight());
  const QColor tint = color(row.category);
  // The view uses one painter for its rows, so the clip, font, pen and render hint set here must
  // be undone by the restore() at the end.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(option.rect);

  const QRect badge(box.left(), box.top() + (box.height() - kOffenderBadge) / 2, kOffenderBadge, kOffenderBadge);
  paintRoundedPanel(*painter, QRectF(badge), 8, withAlpha(tint, 0.15), QColor());
  const int symbol = symbolPixelSize(13);
  painter->drawPixmap(QRect(badge.left() + (badge.width() - symbol) / 2, badge.top() + (badge.height() - symbol) / 2,
                            symbol, symbol),
                      symbolPixmap(icon(row.category), tint, symbol, pixelRatio(*painter)));

  const QFont nameFont = labelFont(13, QFont::DemiBold);
  const QFont smallFont = labelFont(11, QFont::Normal);
  const QFont firstFont = labelFont(12, QFont::DemiBold);
  // The figures are measured first and get their full width; the name and detail share what is
  // left and are shortened if need be. In a row 300 wide from 0 with figures 60 wide, the figures
  // start at 240, the texts start at 34 + 12 = 46 and they get 240 - 12 - 46 = 182.
  const int trailing = std::max(labelWidth(firstFont, row.firstFigure), labelWidth(smallFont, row.secondFigure));
  // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
  // the + 1 here and wherever an edge is taken from right().
  const int trailingLeft = box.right() + 1 - trailing;
  const auto [first, second] =
      twoLines(trailingLeft, box.top(), trailing, box.height(), lineHeight(firstFont), lineHeight(smallFont));
  // Each line is a label of its own width at the column's trailing edge.
  const auto trailingLine = [&box](const QRect& line, int width) {
    return QRect(box.right() + 1 - width, line.top(), width, line.height());
  };
  drawLine(*painter, trailingLine(first, labelWidth(firstFont, row.firstFigure)), firstFont,
           row.disruptive ? Theme::red() : Theme::amber(), row.firstFigure, Qt::AlignLeft);
  drawLine(*painter, trailingLine(second, labelWidth(smallFont, row.secondFigure)), smallFont, Theme::textTertiary(),
           row.secondFigure, Qt::AlignLeft);

  const int textsLeft = badge.right() + 1 + kOffenderSpacing;
  // In a very narrow list the figures can reach into the badge's side; the width then stops at 0
  // and does not go negative.
  const int textsWidth = std::max(0, trailingLeft - kOffenderSpacing - textsLeft);
  const auto [name, detail] =
      twoLines(textsLeft, box.top(), textsWidth, box.height(), lineHeight(nameFont), lineHeight(smallFont));
  drawLine(*painter, name, nameFont, Theme::textPrimary(), row.appName, Qt::AlignLeft);
  drawLine(*painter, detail, smallFont, Theme::textTertiary(), row.detail, Qt::AlignLeft);

  painter->restore();
}

ChainDelegate::ChainDelegate(SwitcherListView* view) : QStyledItemDelegate(view), view_(view) {}

namespace {

// The cost and the time share this line, so it is as tall as the taller of their two fonts. Both
// rowHeight() and paint() take it from here, which keeps the reserved and the painted height
// equal.
int chainTopHeight() {
  return std::max(lineHeight(labelFont(12, QFont::DemiBold)), lineHeight(labelFont(11, QFont::Normal)));
}

// The 10 is the capsule's padding, 5 above and 5 below the text. paint() adds the same 10 to its
// capsules, so the two must change together.
int chainPathHeight() {
  return std::max(lineHeight(labelFont(11, QFont::Medium)) + 10, symbolPixelSize(9));
}

}  // namespace

// With a top line of 16 and a path of 24, the height is 28 + 16 + 10 + 24 = 78. paint() consumes
// the same parts in the same order: padding, top line, gap, path, padding.
int ChainDelegate::rowHeight() { return 2 * kChainPadding + chainTopHeight() + kChainSpacing + chainPathHeight(); }

QSize ChainDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  // As in the offenders' list, the space after a row is part of its height, except for the last
  // row.
  const bool last = index.row() == index.model()->rowCount() - 1;
  return {0, rowHeight() + (last ? 0 : view_->rowSpacing())};
}

void ChainDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const ChainListModel*>(index.model());
  if (model == nullptr) return;
  const ChainRowData& row = model->row(index.row());
  // The panel covers only this box, so the gap below it stays unpainted and separates the chains.
  const QRect box(option.rect.left(), option.rect.top(), option.rect.width(), rowHeight());
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setClipRect(option.rect);
  paintRoundedPanel(*painter, QRectF(box), 10, Theme::surfaceRaised(), QColor());

  // The cost and the start.
  const QRect content = box.adjusted(kChainPadding, kChainPadding, -kChainPadding, -kChainPadding);
  const QFont costFont = labelFont(12, QFont::DemiBold);
  const QFont timeFont = labelFont(11, QFont::Normal);
  const int top = chainTopHeight();
  // The time's box is exactly as wide as its text and ends at the content's right edge, so left
  // alignment inside it still puts the text flush right.
  const int timeWidth = labelWidth(timeFont, row.time);
  drawLine(*painter, QRect(content.right() + 1 - timeWidth, content.top(), timeWidth, top), timeFont,
           Theme::textTertiary(), row.time, Qt::AlignLeft);
  const QRect costBox(content.left(), content.top(), labelWidth(costFont, row.cost), top);
  // Drawn directly and not through drawLine, so the cost is never shortened with an ellipsis.
  painter->setFont(costFont);
  painter->setPen(Theme::orange());
  painter->drawText(costBox, Qt::AlignLeft | Qt::AlignVCenter, row.cost);

  // The applications along the chain, cut off at the row's end.
  const QRect path(content.left(), content.top() + top + kChainSpacing, content.width(), chainPathHeight());
  // Setting a clip rectangle replaces the one before, so the row's own rectangle is intersected
  // again. Without that, the path could paint outside the item.
  painter->setClipRect(path.intersected(option.rect));
  const QFont capsuleFont = labelFont(11, QFont::Medium);
  const int capsuleHeight = lineHeight(capsuleFont) + 10;
  const int chevron = symbolPixelSize(9);
  const qreal ratio = pixelRatio(*painter);
  int x = path.left();
  // `x` is where the next capsule starts. The loop ends as soon as that lies at or past the right
  // edge; a capsule that starts before it is still drawn and cut by the clip, so a long chain
  // costs no more work than its visible part.
  for (size_t i = 0; i < row.apps.size() && x < path.right(); ++i) {
    const QColor tint = color(row.categories[i]);
    const int textWidth = labelWidth(capsuleFont, row.apps[i]);
    // The text has 10 on either side. A text 40 wide at x = 0 gives a capsule of 60, whose right()
    // is 59, so `x` moves on to 60; the chevron starts at 64 and the next capsule 4 after the
    // chevron ends.
    const QRect capsule(x, path.top() + (path.height() - capsuleHeight) / 2, textWidth + 20, capsuleHeight);
    paintRoundedPanel(*painter, QRectF(capsule), -1, withAlpha(tint, 0.12), QColor());
    painter->setFont(capsuleFont);
    painter->setPen(tint);
    painter->drawText(capsule.adjusted(10, 5, -10, -5), Qt::AlignLeft | Qt::AlignVCenter, row.apps[i]);
    x = capsule.right() + 1;
    // A chevron stands only between two applications, so the last capsule has none after it.
    if (i + 1 < row.apps.size()) {
      x += 4;
      painter->drawPixmap(QRect(x, path.top() + (path.height() - chevron) / 2, chevron, chevron),
                          symbolPixmap(QStringLiteral("chevron.right"), Theme::textTertiary(), chevron, ratio));
      x += chevron + 4;
    }
  }
  painter->setClipRect(option.rect);

  painter->restore();
}

// --- The screen ---

AppSwitcherView::AppSwitcherView(DataStore& dataStore, QWidget* parent, std::function<Date()> now)
    : QWidget(parent), dataStore_(dataStore), snapshot_(std::move(now)) {
  // The page has no parent until fillWithScrollPage puts it into this view at the end of the
  // building.
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(24);
  stack->addWidget(header());
  auto* cards = new QHBoxLayout;
  cards->setSpacing(16);
  // Equal stretch factors give the two cards equal shares of the width.
  cards->addWidget(statsCard(), 1);
  cards->addWidget(offendersCard(), 1);
  stack->addLayout(cards);
  stack->addWidget(chainsCard());
  // Takes the spare height of a tall window, so the cards stay at the top and are not pulled
  // apart.
  stack->addStretch(1);
  kit::fillWithScrollPage(this, page);

  // One sleep of a minute after each look, so that a look is never less than a minute after
  // the last copy and skipped to the minute after.
  timer_.setSingleShot(true);
  // The default coarse timer may fire up to 5 percent early, which is 3 seconds in a minute. Such
  // a look could find the copy not yet due and leave it standing for another minute.
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(kRefreshMilliseconds);
  // The timer is only prepared here; showEvent starts it.
  connect(&timer_, &QTimer::timeout, this, &AppSwitcherView::tick);

  // The view is the receiver, so the connection ends with it. The store itself is held by
  // reference and must outlive the view.
  connect(&dataStore_, &DataStore::changed, this, &AppSwitcherView::redrawFigures);
  // No signal and no show event has arrived yet, so without these two calls the labels would be
  // empty and neither list nor placeholder would have been chosen from the data.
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
  // Both labels start empty. redrawSnapshot writes them from the same chains as the list, so the
  // badge and the list agree.
  minutesLost_ = makeLabel(QString(), 13, QFont::DemiBold, Theme::textPrimary(), false, badgeContent);
  chainCount_ = makeLabel(QString(), 11, QFont::Normal, Theme::textTertiary(), false, badgeContent);
  lines->addWidget(minutesLost_);
  lines->addWidget(chainCount_);
  badgeRow->addLayout(lines);
  auto* badge = new GlassCard(badgeContent, 14, 12, box);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  // Pushes the badge to the right edge and leaves the titles at the left.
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
  // The layout's own spacing is off because the gaps are added by hand, 16 on each side of a
  // dividing rule.
  tiles->setSpacing(0);
  totalSwitches_ = statTile(tiles, content, Theme::amber(), QStringLiteral("Total Switches"));
  // Each pass adds a rule and then a tile: the first makes the focus tile, the second the hourly
  // one. `value` is a reference to the member pointer, so the assignment sets focusLost_ or
  // perHour_ itself.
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
  // Markdown has to be asked for: the label's automatic detection recognises only HTML-like text,
  // and the asterisks would be shown as typed.
  text->setTextFormat(Qt::MarkdownText);
  text->setText(
      QStringLiteral("Research shows it takes an average of **23 minutes** to fully regain focus after a "
                     "context switch. Each disruptive switch is estimated at 2.3 minutes of reduced "
                     "productivity."));
  text->setWordWrap(true);
  text->setFont(tamsindor::font(12));
  setTextColor(text, Theme::textSecondary());
  auto* symbolBox = new QVBoxLayout;
  // The margin of 1 lowers the symbol slightly towards the first line of text, and the stretch
  // below holds it there when the text wraps over several lines.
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

  // The placeholder and the list stand in the same column, and redrawSnapshot shows one of them at
  // a time.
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

  offenderList_ = new SwitcherListView(kOffenderSpacing, content);
  // A view does not take ownership of its delegate or its model. Both get the list as parent so
  // that they are deleted with it.
  offenderList_->setItemDelegate(new OffenderDelegate(offenderList_));
  offenderModel_ = new OffenderListModel(offenderList_);
  offenderList_->setModel(offenderModel_);
  offenderList_->setAccessibleName(QStringLiteral("Worst Offenders"));
  // Hidden until redrawSnapshot finds rows to show.
  offenderList_->hide();
  column->addWidget(offenderList_);
  column->addStretch(1);
  return card;
}

QWidget* AppSwitcherView::chainsCard() {
  auto* content = new QWidget;
  QVBoxLayout* column = nullptr;
  GlassCard* card = switcherCard(content, column);
  // This card stands alone in its row and has no neighbour's height to match, so it needs no
  // stretches above and below its content.
  column->addWidget(
      sectionHeader(QStringLiteral("Switch Chains"), QStringLiteral("App sequences that broke your focus today")));
  chainsEmpty_ = makeLabel(QStringLiteral("No switch chains detected yet."), 13, QFont::Normal, Theme::textTertiary(),
                           false, content);
  chainsEmpty_->setAlignment(Qt::AlignCenter);
  // The same 20 above and below as in the offenders' placeholder, here set on the label itself.
  chainsEmpty_->setContentsMargins(0, 20, 0, 20);
  column->addWidget(chainsEmpty_);
  chainList_ = new SwitcherListView(16, content);
  chainList_->setItemDelegate(new ChainDelegate(chainList_));
  chainModel_ = new ChainListModel(chainList_);
  chainList_->setModel(chainModel_);
  chainList_->setAccessibleName(QStringLiteral("Switch Chains"));
  chainList_->hide();
  column->addWidget(chainList_);
  return card;
}

void AppSwitcherView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Catches up at once with what happened while the view was hidden, provided a new copy is due;
  // otherwise the old rows stay. The timer is started afterwards, so its minute counts from this
  // look.
  refreshSnapshot();
  timer_.start();
}

void AppSwitcherView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // No copies are taken while the view is hidden. The snapshot and the rows are kept for the next
  // time it is shown.
  timer_.stop();
}

void AppSwitcherView::tick() {
  refreshSnapshot();
  // The timer fires once per start, so each look has to start the next one. While the view is
  // hidden the chain of looks ends here, and showEvent begins it again.
  if (isVisible()) timer_.start();
}

void AppSwitcherView::refreshSnapshot() {
  // refresh() returns false when it kept the old copy, and then nothing is redrawn, not even the
  // badge.
  if (!snapshot_.refresh(dataStore_.switchStats(), dataStore_.switchChains())) return;
  redrawSnapshot();
}

void AppSwitcherView::redrawSnapshot() {
  // A reference into the snapshot, which stays untouched during this method, so the badge and the
  // chain rows describe the same copy.
  const std::vector<SwitchChain>& chains = snapshot_.stableChains();
  minutesLost_->setText(minutesLostText(chains));
  chainCount_->setText(chainCountText(chains.size()));

  // Rows that draw what they drew already are left alone.
  std::vector<OffenderRowData> offenders;
  // The rows keep the snapshot's order; nothing is sorted here.
  for (const AppSwitchStats& stats : snapshot_.stableStats()) offenders.push_back(OffenderRowData::of(stats));
  // The model compares keys from both ends. Going from A, B, C to A, C, it finds one equal row at
  // the start and one at the end and removes only the middle one. The height and the visibility
  // below depend on the new row count, so they must come after this call.
  offenderModel_->setRows(std::move(offenders));
  offenderList_->fitToRows();
  offendersEmpty_->setVisible(offenderModel_->rowCount() == 0);
  offenderList_->setVisible(offenderModel_->rowCount() > 0);

  std::vector<ChainRowData> chainRows;
  for (const SwitchChain& chain : chains) chainRows.push_back(ChainRowData::of(chain));
  // A chain added before or after the existing ones is inserted as a single row. If neither the
  // first nor the last key matches, the model resets.
  chainModel_->setRows(std::move(chainRows));
  chainList_->fitToRows();
  chainsEmpty_->setVisible(chainModel_->rowCount() == 0);
  chainList_->setVisible(chainModel_->rowCount() > 0);
}

QString AppSwitcherView::switchesPerHourText() const {
  const DailySummary& today = dataStore_.todaySummary();
  // The namespace has to be spelled out: inside the class, the plain name finds this method, which
  // takes no arguments, and hides the free function.
  return tamsindor::switchesPerHourText(today.contextSwitches, today.totalScreenTime);
}

// Reads the store and not the snapshot, so these figures can run ahead of the badge and the lists
// until the next copy is taken.
void AppSwitcherView::redrawFigures() {
  totalSwitches_->setText(QString::number(static_cast<qlonglong>(dataStore_.todaySummary().contextSwitches)));
  focusLost_->setText(focusLostText(dataStore_.totalSwitchCostMinutes()));
  perHour_->setText(switchesPerHourText());
}

}  // namespace tamsindor
