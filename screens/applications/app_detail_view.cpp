/*
 * Shows one application's figures in a scrolling pane of header, tiles, daily chart, session
 * distribution and recent sessions. The constructor builds the widgets through the card builders
 * and then calls setValues, which needs them all in place; a later call refills the same widgets.
 * Hovering passes through the pane: a distribution row reports the pointer to setHoveredBucket,
 * which tells each row whether it is the hovered one. That row then animates its bar, while its
 * BucketCount fades between two texts and signals each step so that the row repaints its tint.
 */
#include "screens/applications/app_detail_view.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"
#include "core/theme.h"
#include "screens/applications/app_list_row.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/daily_bar_chart.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/section_header.h"
#include "draw/style.h"
#include "shell/components/motion.h"

namespace tamsindor {

using kit::Backdrop;
using kit::makeLabel;

namespace {

// The cast settles on one overload of QString::number whatever type int64_t is on the platform.
// Digits come without group separators: 1234 gives "1234".
QString count(int64_t value) { return QString::number(static_cast<qlonglong>(value)); }

// A card of the pane: its header over `body`, 14 apart.
GlassCard* paneCard(SectionHeader* header, const std::vector<QWidget*>& body) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  // The header and the parts can arrive without a parent; they become children of `content` here,
  // in the order of `body` from top to bottom.
  header->setParent(content);
  column->addWidget(header);
  for (QWidget* part : body) column->addWidget(part);
  return new GlassCard(content, 20, 16);
}

// A centred empty-state text, padded above and below.
QLabel* emptyText(const QString& text, int padding) {
  QLabel* label = makeLabel(text, 13, QFont::Normal, Theme::textTertiary());
  label->setAlignment(Qt::AlignCenter);
  // The padding belongs to the label, so hiding the label removes that space from the card too.
  label->setContentsMargins(0, padding, 0, padding);
  return label;
}

}  // namespace

// A capsule whose fill follows the application's category.
class TintedCapsule : public QWidget {
 public:
  explicit TintedCapsule(QWidget* parent) : QWidget(parent) {}
  // The fill is an invalid QColor until the first call, which setValues makes before the pane's
  // constructor ends.
  void setFill(const QColor& fill) {
    fill_ = fill;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintRoundedPanel(painter, QRectF(rect()), -1, fill_, QColor());
  }

 private:
  QColor fill_;
};

// --- Distribution rows ---

BucketCount::BucketCount(QWidget* parent) : QWidget(parent), fade_(new QVariantAnimation(this)) {
  // A single number, shown_, holds the state of the fade: 0 is the plain text, 1 the hovered one.
  // Animation steps and jumps both go through setShown, so both repaint and signal alike. The
  // width of 56 is only a start, as setValues may widen it.
  setFont(tamsindor::font(11, QFont::DemiBold));
  setFixedWidth(56);
  fade_->setDuration(kFadeMilliseconds);
  fade_->setEasingCurve(QEasingCurve::InOutQuad);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setShown(value.toDouble()); });
}

// The fade is left alone: new texts that arrive halfway are drawn at the opacities already
// reached.
void BucketCount::setTexts(const QString& plain, const QString& hovered, const QColor& hoveredColor) {
  plainText_ = plain;
  hoveredText_ = hovered;
  hoveredColor_ = hoveredColor;
  setAccessibleName(text());
  update();
}

void BucketCount::setHovered(bool hovered) {
  // setValues passes the state again on each call; ignoring a repeat keeps it from restarting a
  // fade under way.
  if (hovered == hovered_) return;
  hovered_ = hovered;
  setAccessibleName(text());
  fade_->stop();
  const double target = hovered_ ? 1.0 : 0.0;
  // With less motion asked for, or while not visible, the count jumps to its target, so it is
  // already right when it next shows.
  if (reduceMotion() || !isVisible()) {
    setShown(target);
    return;
  }
  // From wherever a fade that was under way had come.
  fade_->setStartValue(shown_);
  // A pointer that leaves at 0.4 gives a fade from 0.4 to 0, with no jump, over the full duration.
  fade_->setEndValue(target);
  fade_->start();
}

void BucketCount::setShown(double shown) {
  // Held to 0...1 because the paint uses both this value and 1 minus it as opacities.
  shown_ = std::clamp(shown, 0.0, 1.0);
  update();
  Q_EMIT faded();
}

int BucketCount::textWidth() const {
  // The wider of the two texts counts, so hovering does not change the width needed. It is rounded
  // up, 61.2 to 62, because a box of 61 would make the paint elide the text.
  const QFontMetricsF metrics(font());
  return static_cast<int>(
      std::ceil(std::max(metrics.horizontalAdvance(plainText_), metrics.horizontalAdvance(hoveredText_))));
}

QSize BucketCount::sizeHint() const {
  // The width is the fixed one already set, not that of the text; the height is one line of the
  // font.
  return {width(), static_cast<int>(std::ceil(QFontMetricsF(font()).height()))};
}

void BucketCount::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(font());
  const QFontMetricsF metrics(font());
  const QRectF box(rect());
  // At shown_ 0.25 the plain text is drawn at 0.75 and the hovered one at 0.25, over each other in
  // the same box. At either end of the fade one of them has opacity 0 and is skipped.
  const auto draw = [&](const QString& text, const QColor& color, double opacity) {
    if (opacity <= 0) return;
    painter.setOpacity(opacity);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, box.width()));
  };
  draw(plainText_, Theme::textSecondary(), 1.0 - shown_);
  draw(hoveredText_, hoveredColor_, shown_);
}

// The track and the filled part of one bucket.
class DistributionBar : public QWidget {
 public:
  // The bar keeps no figures: each paint reads the fraction, colour and emphasis from the row, so
  // the row has to call update() on the bar after changing them.
  DistributionBar(DistributionRow& row, QWidget* parent) : QWidget(parent), row_(row) {
    setFixedHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box(rect());
    QPainterPath track;
    track.addRoundedRect(box, 4, 4);
    painter.fillPath(track, Theme::surfaceRaised());
    const double width = box.width() * row_.fillFraction();
    if (width <= 0) return;
    QPainterPath fill;
    // Half the width limits the radius, so a fill 3 wide gets 1.5 instead of 4 and keeps its
    // rounded ends.
    const double radius = std::min(4.0, width / 2.0);
    fill.addRoundedRect(QRectF(box.left(), box.top(), width, box.height()), radius, radius);
    // The alpha is 0.75 at rest and 1 when hovered; at emphasis 0.5 it is 0.875.
    painter.fillPath(fill, withAlpha(row_.color_, 0.75 + 0.25 * row_.emphasis_));
  }

 private:
  DistributionRow& row_;
};

DistributionRow::DistributionRow(AppDetailView& pane, QWidget* parent)
    : QWidget(parent), pane_(pane), animation_(new QVariantAnimation(this)) {
  label_ = makeLabel(QString(), 12, QFont::Normal, Theme::textSecondary(), false, this);
  label_->setFixedWidth(72);
  bar_ = new DistributionBar(*this, this);
  count_ = new BucketCount(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(12);
  row->addWidget(label_, 0, Qt::AlignVCenter);
  row->addWidget(bar_, 1, Qt::AlignVCenter);
  row->addWidget(count_, 0, Qt::AlignVCenter);
  // Mouse events over the three parts pass through to the row beneath, which handles the hover for
  // its whole area.
  for (QWidget* part : {static_cast<QWidget*>(label_), bar_, static_cast<QWidget*>(count_)}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // The bar's fill eases out on its own; the row's tint comes and goes with the count's fade.
  animation_->setDuration(150);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    emphasis_ = value.toDouble();
    bar_->update();
  });
  connect(count_, &BucketCount::faded, this, qOverload<>(&QWidget::update));
}

// `largest` and `total` serve two scales. With counts 2, 6 and 2, the first bar fills 2/6 of its
// track, measured against the fullest bucket, while its percentage is that of 2 in 10. The hover
// state stays as it is.
void DistributionRow::setBucket(const SessionBucket& bucket, int64_t largest, int64_t total, const QColor& color) {
  bucket_ = bucket;
  largest_ = largest;
  total_ = total;
  color_ = color;
  setAccessibleName(bucket_.label);
  refreshTexts();
  update();
  bar_->update();
}

double DistributionRow::fillFraction() const {
  // Without sessions largest_ is 0; returning here avoids the division and leaves the track empty.
  if (largest_ <= 0) return 0.0;
  return std::clamp(static_cast<double>(bucket_.count) / static_cast<double>(largest_), 0.0, 1.0);
}

QString DistributionRow::countText() const { return count_->text(); }

// Runs when the bucket changes and when the hover does, since the label's colour depends on
// hovered_. For a count of 6 and a percentage of 60 the plain text is "6" and the hovered one "6 ·
// 60%".
void DistributionRow::refreshTexts() {
  label_->setText(bucket_.label);
  setTextColor(label_, hovered_ ? Theme::textPrimary() : Theme::textSecondary());
  count_->setTexts(count(bucket_.count),
                   count(bucket_.count) + QStringLiteral(" \u00B7 ") + count(bucketPercent(bucket_.count, total_)) +
                       QLatin1Char('%'),
                   color_);
  // Assistive tools get count and share at all times, not only while the pointer reveals them.
  setAccessibleDescription(count(bucket_.count) + QStringLiteral(" sessions, ") +
                           count(bucketPercent(bucket_.count, total_)) + QStringLiteral(" percent"));
}

void DistributionRow::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  // Has to change before refreshTexts, which picks the label's colour by it.
  hovered_ = hovered;
  refreshTexts();
  count_->setHovered(hovered_);
  animation_->stop();
  const double target = hovered_ ? 1.0 : 0.0;
  if (reduceMotion() || !isVisible()) {
    // No animation runs on this path, so the bar is told to repaint here rather than by
    // valueChanged.
    emphasis_ = target;
    bar_->update();
    return;
  }
  animation_->setStartValue(emphasis_);
  animation_->setEndValue(target);
  animation_->start();
}

void DistributionRow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  // The row does not light itself: the pane answers by calling setHovered on the rows, which also
  // puts out the one lit before.
  pane_.setHoveredBucket(bucket_.label);
}

void DistributionRow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  // Qt sends the leave of the old widget before the enter of the new one, so clearing the label
  // without checking it does not undo the hover of the next row.
  pane_.setHoveredBucket(std::nullopt);
}

void DistributionRow::paintEvent(QPaintEvent*) {
  // The tint follows the count's fade rather than emphasis_, so tint and text finish together. Its
  // alpha is 0.07 at full hover and 0.035 halfway.
  const double tint = count_->hoveredOpacity();
  if (tint <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 6, 6);
  painter.fillPath(shape, withAlpha(color_, 0.07 * tint));
}

// --- Recent sessions ---

SessionEntry::SessionEntry(QWidget* parent) : QWidget(parent) {
  // The labels start empty and setSession can be called repeatedly, which lets the pane keep its
  // entries in a pool.
  start_ = makeLabel(QString(), 12, QFont::Medium, Theme::textPrimary(), false, this);
  until_ = makeLabel(QString(), 11, QFont::Normal, Theme::textTertiary(), false, this);
  duration_ = makeLabel(QString(), 13, QFont::DemiBold, Theme::textPrimary(), true, this);
  duration_->setMinimumWidth(60);
  duration_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* times = new QVBoxLayout;
  times->setSpacing(2);
  times->addWidget(start_);
  times->addWidget(until_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 9, 0, 9);
  row->setSpacing(12);
  row->addLayout(times);
  row->addStretch(1);
  row->addWidget(duration_, 0, Qt::AlignVCenter);
}

void SessionEntry::setSession(const AppUsageRecord& record, const QColor& color) {
  start_->setText(kit::abbreviatedDateText(record.startTime) + QStringLiteral(", ") +
                  shortTimeText(record.startTime));
  // The date stands with the start only; a session that runs past midnight still ends with a time
  // alone.
  until_->setText(QStringLiteral("until ") + shortTimeText(record.endTime));
  duration_->setText(formatDurationDetailed(record.sessionDuration));
  setTextColor(duration_, color);
}

// --- The pane ---

AppDetailView::AppDetailView(const AppStats& stats, const DayList& weeklyDays, QWidget* parent)
    : QWidget(parent), stats_(stats) {
  // stats_ is set before this point because header(), tiles() and dailyCard() take their first
  // colours from its category.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(20);
  column->addWidget(header());
  column->addWidget(tiles());
  column->addWidget(dailyCard());
  column->addWidget(distributionCard());
  column->addWidget(recentCard());
  column->addStretch(1);
  QScrollArea* scroll = kit::fillWithScrollPage(this, page);
  scroll->setAccessibleName(QStringLiteral("Application details"));
  setValues(stats, weeklyDays);
}

QLabel* AppDetailView::nameLabel() const { return name_; }

QWidget* AppDetailView::header() {
  auto* box = new QWidget;
  tile_ = new CategoryIconTile(stats_.category, 56, 14, 24, box);
  name_ = makeLabel(QString(), 22, QFont::Bold, Theme::textPrimary(), false, box);
  name_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* badge = new TintedCapsule(box);
  badge_ = badge;
  badgeSymbol_ = new SymbolView(icon(stats_.category), color(stats_.category), 12, 0, badge);
  badgeText_ = makeLabel(QString(), 12, QFont::Medium, color(stats_.category), false, badge);
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(8, 3, 8, 3);
  badgeRow->setSpacing(4);
  badgeRow->addWidget(badgeSymbol_, 0, Qt::AlignVCenter);
  badgeRow->addWidget(badgeText_, 0, Qt::AlignVCenter);
  badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  QFont mono = tamsindor::font(11);
  // The families are tried in order; the style hint asks for a monospaced font if none of them is
  // installed.
  mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"), QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  bundle_ = makeLabel(QString(), mono, Theme::textTertiary(), box);
  bundle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Ignored keeps a long identifier from forcing the pane wider; the label takes the width left
  // beside the badge, and the tooltip holds the full text.
  bundle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  line->addWidget(badge, 0, Qt::AlignVCenter);
  line->addWidget(bundle_, 1, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(5);
  texts->addWidget(name_);
  texts->addLayout(line);

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addWidget(tile_, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  return box;
}

QWidget* AppDetailView::tiles() {
  auto* box = new Backdrop(Theme::surfaceAlt(), 14, Theme::border());
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(0);
  struct Tile {
    const char* label;
    const char* symbol;
    QColor color;
  };
  // The order is tied to setValues, which writes tileValues_[0] to [3] as total, count, average
  // and longest; moving a tile here means moving its value there.
  const Tile tiles[] = {{"Total Time", "clock.fill", color(stats_.category)},
                        {"Sessions", "arrow.triangle.2.circlepath", Theme::blue()},
                        {"Avg Session", "timer", Theme::amber()},
                        {"Longest", "flame.fill", Theme::orange()}};
  for (size_t i = 0; i < 4; ++i) {
    if (i > 0) row->addWidget(new Rule(Qt::Vertical, 44, box), 0, Qt::AlignVCenter);
    auto* tile = new QWidget(box);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 14, 0, 14);
    column->setSpacing(4);
    auto* symbol = new SymbolView(QString::fromLatin1(tiles[i].symbol), tiles[i].color, 13, 0, tile);
    // This symbol is the only one that follows the category's colour, so it is the only one kept
    // for setValues.
    if (i == 0) totalSymbol_ = symbol;
    tileValues_[i] = makeLabel(QString(), 17, QFont::Bold, Theme::textPrimary(), true, tile);
    QLabel* caption =
        makeLabel(QString::fromLatin1(tiles[i].label), 10, QFont::Normal, Theme::textTertiary(), false, tile);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(tileValues_[i], 0, Qt::AlignHCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    row->addWidget(tile, 1);
  }
  return box;
}

QWidget* AppDetailView::dailyCard() {
  chart_ = new HoverableDailyBarChart({}, color(stats_.category));
  noUsage_ = emptyText(QStringLiteral("No usage data for this period"), 30);
  return paneCard(sectionHeader(QStringLiteral("Daily Usage"), QStringLiteral("Past 7 days")), {chart_, noUsage_});
}

QWidget* AppDetailView::distributionCard() {
  bucketList_ = new QWidget;
  auto* list = new QVBoxLayout(bucketList_);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(10);
  // Taken by reference so that the new rows land in buckets_. setValues fills them by index, so
  // there must be at least as many rows as sessionDistribution returns buckets.
  for (DistributionRow*& row : buckets_) {
    row = new DistributionRow(*this, bucketList_);
    list->addWidget(row);
  }
  noDistribution_ = emptyText(QStringLiteral("No sessions recorded"), 20);
  return paneCard(
      sectionHeader(QStringLiteral("Session Distribution"), QStringLiteral("How long you typically use this app")),
      {bucketList_, noDistribution_});
}

QWidget* AppDetailView::recentCard() {
  entryList_ = new QWidget;
  entryLayout_ = new QVBoxLayout(entryList_);
  entryLayout_->setContentsMargins(0, 0, 0, 0);
  entryLayout_->setSpacing(0);
  noSessions_ = emptyText(QStringLiteral("No sessions recorded yet"), 20);
  // The zero is a placeholder that setValues replaces with the real number.
  recentHeader_ = sectionHeader(QStringLiteral("Recent Sessions"), QStringLiteral("Last 0 sessions"));
  return paneCard(recentHeader_, {entryList_, noSessions_});
}

void AppDetailView::setValues(const AppStats& stats, const DayList& weeklyDays) {
  stats_ = stats;
  const QColor tint = color(stats_.category);

  tile_->setCategory(stats_.category);
  name_->setText(stats_.appName);
  badgeSymbol_->setSymbol(icon(stats_.category), tint);
  badgeText_->setText(rawValue(stats_.category));
  setTextColor(badgeText_, tint);
  badge_->setFill(withAlpha(tint, 0.12));
  bundle_->setText(stats_.bundleIdentifier);
  bundle_->setToolTip(stats_.bundleIdentifier);

  totalSymbol_->setSymbol(QStringLiteral("clock.fill"), tint);
  tileValues_[0]->setText(formatDurationDetailed(stats_.totalTime));
  tileValues_[1]->setText(count(stats_.sessionCount));
  tileValues_[2]->setText(formatDuration(stats_.avgSessionLength));
  tileValues_[3]->setText(formatDuration(stats_.longestSession));

  const auto hours = dailyHours(stats_, clock::now());
  double largest = 0.0;
  for (const auto& [day, value] : hours) largest = std::max(largest, value);
  // Days can be listed without use: values of 0 throughout give a largest of 0, and the text takes
  // the chart's place.
  const bool hasUsage = !hours.empty() && largest > 0;
  chart_->setColor(tint);
  chart_->setData(hasUsage ? hours : DailyHours{});
  chart_->setVisible(hasUsage);
  noUsage_->setVisible(!hasUsage);

  const std::vector<AppUsageRecord> sessions = appSessions(stats_.bundleIdentifier, weeklyDays);
  const auto buckets = sessionDistribution(sessions);
  int64_t total = 0;
  int64_t most = 0;
  // Both figures must be complete before a row is set, since each bar is scaled by the fullest
  // bucket and each share by the sum.
  for (const SessionBucket& bucket : buckets) {
    total += bucket.count;
    most = std::max(most, bucket.count);
  }
  for (size_t i = 0; i < buckets.size(); ++i) {
    buckets_[i]->setBucket(buckets[i], most, total, tint);
    // The hovered bucket is remembered by its label, so the row under a resting pointer stays lit
    // when new values arrive.
    buckets_[i]->setHovered(hoveredBucket_ == buckets[i].label);
  }
  // The counts take 56 points, or as much as the widest of them needs (a few hundred sessions
  // and their share in a wide font), so no figure is cut; all rows alike, so the bars still line up.
  int countWidth = 56;
  // Measured after setBucket has put in the new texts. Widths of 48, 61 and 52 give 61, which the
  // second pass sets on each row; starting again from 56 lets the column shrink later.
  for (const DistributionRow* row : buckets_) countWidth = std::max(countWidth, row->countLabel()->textWidth());
  for (DistributionRow* row : buckets_) row->countLabel()->setFixedWidth(countWidth);
  bucketList_->setVisible(!sessions.empty());
  noDistribution_->setVisible(sessions.empty());

  const std::vector<AppUsageRecord> recent = recentSessions(sessions);
  recentHeader_->setSubtitle(QStringLiteral("Last ") + count(static_cast<int64_t>(recent.size())) +
                             QStringLiteral(" sessions"));
  // Entries and dividers are pooled: a new application reuses the widgets of the last one.
  while (entries_.size() < recent.size()) {
    if (!entries_.empty()) {
      auto* rule = new Rule(Qt::Horizontal, 0, entryList_);
      entryLayout_->addWidget(rule);
      dividers_.push_back(rule);
    }
    auto* entry = new SessionEntry(entryList_);
    entryLayout_->addWidget(entry);
    entries_.push_back(entry);
  }
  shownEntries_ = static_cast<int>(recent.size());
  // Covers the whole pool so that leftovers are hidden: when two sessions follow five, entries 0
  // and 1 are refilled, 2 to 4 are hidden, and one divider remains.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const bool shown = i < recent.size();
    if (shown) entries_[i]->setSession(recent[i], tint);
    entries_[i]->setVisible(shown);
    // The divider before entry i stands below entry i - 1.
    if (i > 0) dividers_[i - 1]->setVisible(shown);
  }
  entryList_->setVisible(!recent.empty());
  noSessions_->setVisible(recent.empty());
}

int AppDetailView::shownDividerCount() const {
  // isHidden() looks at the divider's own state, whereas isVisible() would be false for all of
  // them while the pane or the list is not shown.
  return static_cast<int>(
      std::count_if(dividers_.begin(), dividers_.end(), [](QWidget* rule) { return !rule->isHidden(); }));
}

void AppDetailView::setHoveredBucket(const std::optional<QString>& label) {
  if (label == hoveredBucket_) return;
  hoveredBucket_ = label;
  // An empty label equals no row's label, so it turns off whichever row was lit.
  for (DistributionRow* row : buckets_) row->setHovered(hoveredBucket_ == row->label());
}

}  // namespace tamsindor
