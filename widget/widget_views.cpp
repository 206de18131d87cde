/*
 * Draws a focus entry as one of three fixed-size widgets and computes the texts shown in them.
 * renderWidget makes an image and hands its painter to paintWidget, which fills the background,
 * insets the content and passes it to the painting function of the chosen family. Each of those
 * measures its texts first, adds up the block's size, centres the block and then draws from the
 * top down, so the sums and the drawing steps must use the same gaps. Lengths are logical pixels;
 * the device pixel ratio is applied by the painter's device.
 */
#include "widget/widget_views.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"
#include "core/theme.h"
#include "draw/painters.h"
#include "draw/style.h"
#include "draw/icons.h"

namespace tamsindor {

namespace {

const std::array<WidgetKind, 3>& kinds() {
  // The rows must stand in the order of the WidgetFamily values, because widgetKind uses the value
  // as an index.
  static const std::array<WidgetKind, 3> table = {{
      {WidgetFamily::small, QStringLiteral("small"), QStringLiteral("TamsindorSmall"), QStringLiteral("Focus Score"),
       QStringLiteral("Your current focus score at a glance."), QSize(170, 170)},
      {WidgetFamily::medium, QStringLiteral("medium"), QStringLiteral("TamsindorMedium"),
       QStringLiteral("Focus Dashboard"), QStringLiteral("Score, deep work time, and context switches."),
       QSize(364, 170)},
      {WidgetFamily::large, QStringLiteral("large"), QStringLiteral("TamsindorLarge"), QStringLiteral("Weekly Focus"),
       QStringLiteral("Full week focus score trend."), QSize(364, 382)},
  }};
  return table;
}

// Leaves out the font's leading, so stacked lines are spaced by the explicit gaps of each layout
// alone.
double lineHeight(const QFontMetricsF& m) { return m.ascent() + m.descent(); }

// One line of text in a font, measured on the painter's device.
struct Line {
  QString text;
  QFont font;
  QColor color;
  QSizeF size;

  Line(const QPainter& p, QString t, double points, QFont::Weight weight, QColor c, double letterSpacing = 0)
      : text(std::move(t)), font(painterFont(p, points, weight)), color(std::move(c)) {
    // Set before measuring, so that the measured width includes the extra spacing.
    if (letterSpacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    const QFontMetricsF m(font, p.device());
    // Rounded up, so that a column made as wide as this text does not cut it short over a fraction
    // of a pixel.
    size = QSizeF(std::ceil(m.horizontalAdvance(text)), lineHeight(m));
  }

  // Drawn with its top left at `topLeft`, cut short with an ellipsis beyond `maxWidth`.
  void draw(QPainter& p, QPointF topLeft, double maxWidth) const {
    const QFontMetricsF m(font, p.device());
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(topLeft, QSizeF(std::max(0.0, maxWidth), size.height())), Qt::AlignLeft | Qt::AlignTop,
               m.elidedText(text, Qt::ElideRight, std::max(0.0, maxWidth)));
  }
  void drawCentred(QPainter& p, double centreX, double top) const {
    p.setFont(font);
    p.setPen(color);
    // The box is twice the text's width and centred on centreX: a text 30 wide around x = 85 gets
    // the box from 55 to 115. Nothing is shortened here, so the caller must have the room.
    p.drawText(QRectF(centreX - size.width(), top, 2 * size.width(), size.height()), Qt::AlignHCenter | Qt::AlignTop,
               text);
  }
};

void paintRing(QPainter& p, QPointF topLeft, double size, double lineWidth, const FocusEntry& e) {
  paintScoreRing(p, QRectF(topLeft, QSizeF(size, size)), e.score, lineWidth, true, e.hasData,
                 scoreRingFraction(e.score, e.hasData));
}

void paintDivider(QPainter& p, const QRectF& r) { p.fillRect(r, Theme::border()); }

QString countText(int64_t n) { return QString::number(static_cast<qlonglong>(n)); }

// The ring over "Today".
void paintSmall(QPainter& p, const QRectF& content, const FocusEntry& e) {
  constexpr double kRing = 90;
  const Line today(p, QStringLiteral("Today"), 11, QFont::Medium, Theme::textTertiary());
  // Ring, gap of 10 and label are centred as one block, which puts the ring itself a little above
  // the middle.
  const double height = kRing + 10 + today.size.height();
  const double top = content.center().y() - height / 2;
  const double cx = content.center().x();
  paintRing(p, QPointF(cx - kRing / 2, top), kRing, 9, e);
  today.drawCentred(p, cx, top + kRing + 10);
}

struct MetricRow {
  QString symbol;
  QColor color;
  Line value;
  Line label;
  // A 16-wide slot for the symbol, a gap of 8, then the wider of the two texts: texts of 52 and 60
  // make a row of 84.
  double width() const { return 16 + 8 + std::max(value.size.width(), label.size.width()); }
  // Never lower than the symbol's slot, even if the two texts are.
  double height() const { return std::max(16.0, value.size.height() + label.size.height()); }
};

// The ring over the day, a divider, and deep work, switches and best streak.
void paintMedium(QPainter& p, const QRectF& content, const FocusEntry& e, Date now) {
  constexpr double kRing = 90;
  const Line day(p, dayLabelText(e.date, now), 11, QFont::Normal, Theme::textTertiary());
  const auto row = [&p](QString symbol, QColor color, QString value, QString label) {
    return MetricRow{std::move(symbol), color, Line(p, std::move(value), 13, QFont::Bold, Theme::textPrimary()),
                     Line(p, std::move(label), 10, QFont::Normal, Theme::textTertiary())};
  };
  const std::array<MetricRow, 3> rows = {
      row(QStringLiteral("brain.fill"), Theme::green(), formatDuration(e.productiveTime), QStringLiteral("Deep Work")),
      row(QStringLiteral("arrow.left.arrow.right"), e.contextSwitches >= 41 ? Theme::red() : Theme::amber(),
          countText(e.contextSwitches), QStringLiteral("Switches")),
      row(QStringLiteral("flame.fill"), Theme::teal(), formatDuration(e.longestStreak), QStringLiteral("Best Streak")),
  };

  // A day label wider than the ring widens the column, and the ring is then centred in it.
  const double ringColumnWidth = std::max(kRing, day.size.width());
  const double ringColumnHeight = kRing + 6 + day.size.height();
  double rowsWidth = 0;
  // Only the gaps between rows: three rows have two, so 24 before the rows' own heights are added.
  double rowsHeight = 12.0 * (rows.size() - 1);
  for (const MetricRow& r : rows) {
    rowsWidth = std::max(rowsWidth, r.width());
    rowsHeight += r.height();
  }
  // Whatever does not fit is taken from the numbers' column, whose texts are then cut short.
  const double fixedWidth = ringColumnWidth + 16 + 1 + 16;
  // With the ring column at 90 the fixed part is 123. The medium widget's content is 364 - 2 * 16
  // = 332 wide, which leaves 209 for the rows. The inner maximum keeps the width from going
  // negative in narrower bounds.
  rowsWidth = std::min(rowsWidth, std::max(0.0, content.width() - fixedWidth));
  const double left = content.center().x() - (fixedWidth + rowsWidth) / 2;
  const double cy = content.center().y();

  const double ringLeft = left + (ringColumnWidth - kRing) / 2;
  const double ringTop = cy - ringColumnHeight / 2;
  paintRing(p, QPointF(ringLeft, ringTop), kRing, 8, e);
  day.drawCentred(p, left + ringColumnWidth / 2, ringTop + kRing + 6);

  const double dividerX = left + ringColumnWidth + 16;
  paintDivider(p, QRectF(dividerX, cy - 40, 1, 80));

  const double rowsLeft = dividerX + 1 + 16;
  double y = cy - rowsHeight / 2;
  for (const MetricRow& r : rows) {
    const double h = r.height();
    const int side = symbolPixelSize(12);
    const QPixmap icon = symbolPixmap(r.symbol, r.color, side, p.device()->devicePixelRatioF());
    // The icon is centred in its 16-wide slot and on the row's height, using the side that
    // symbolPixelSize returned rather than the nominal 12.
    p.drawPixmap(QPointF(rowsLeft + (16 - side) / 2.0, y + (h - side) / 2.0), icon);
    const double textLeft = rowsLeft + 16 + 8;
    const double textTop = y + (h - r.value.size.height() - r.label.size.height()) / 2;
    // What remains of the row after the slot and gap, 24 less than rowsWidth. It can be negative
    // in very narrow bounds; Line::draw treats that as zero.
    const double textWidth = rowsLeft + rowsWidth - textLeft;
    r.value.draw(p, QPointF(textLeft, textTop), textWidth);
    r.label.draw(p, QPointF(textLeft, textTop + r.value.size.height()), textWidth);
    y += h + 12;
  }
}

// The ring with the score and the time of the last update, the week's bars, and the three stats.
void paintLarge(QPainter& p, const QRectF& content, const FocusEntry& e, Date now) {
  constexpr double kRing = 72;
  // Holds a bar, a gap of 3 and the day letters: a full bar of 44 leaves 9 for the letters.
  constexpr double kBarsHeight = 56;
  constexpr double kTallestBar = 44;
  const Line caption(p, QStringLiteral("Focus Score"), 12, QFont::Normal, Theme::textTertiary());
  const Line scoreLine(p, scoreLineText(e), 17, QFont::Bold, e.hasData ? scoreColor(e.score) : Theme::textTertiary());
  const Line updated(p, updateLineText(e.date, now), 10, QFont::Normal, Theme::textTertiary());
  const Line week(p, QStringLiteral("This Week").toUpper(), 10, QFont::DemiBold, Theme::textTertiary(), 0.5);
  const QFont dayFont = painterFont(p, 8);
  const QFontMetricsF dayMetrics(dayFont, p.device());
  const double dayHeight = lineHeight(dayMetrics);
  const QString statValues[] = {formatDuration(e.productiveTime), countText(e.contextSwitches),
                                formatDuration(e.longestStreak)};
  const QString statCaptions[] = {QStringLiteral("Deep Work"), QStringLiteral("Switches"), QStringLiteral("Streak")};
  const QColor statColors[] = {Theme::green(), Theme::amber(), Theme::teal()};
  // The tallest of the three columns sets the height, so all three get equal rectangles.
  double statsHeight = 0;
  for (int i = 0; i < 3; ++i) {
    statsHeight = std::max(statsHeight, statColumnSize(p.device(), statValues[i], statCaptions[i]).height());
  }

  const double textsHeight = caption.size.height() + 4 + scoreLine.size.height() + 4 + updated.size.height();
  const double headerHeight = std::max(kRing, textsHeight);
  const double weekHeight = week.size.height() + 6 + kBarsHeight;
  // Must match the steps of `y` below. Each divider counts 14 + 1 + 14 = 29; a gap changed in only
  // one of the two places shifts the block off centre.
  const double height = headerHeight + 14 + 1 + 14 + weekHeight + 14 + 1 + 14 + statsHeight;
  const double left = content.left();
  const double width = content.width();
  double y = content.center().y() - height / 2;

  // Header.
  paintRing(p, QPointF(left, y + (headerHeight - kRing) / 2), kRing, 7, e);
  const double textLeft = left + kRing + 14;
  const double textWidth = content.right() - textLeft;
  // The shorter of ring and texts is centred against the taller, so one of the two offsets in the
  // header is zero.
  double ty = y + (headerHeight - textsHeight) / 2;
  caption.draw(p, QPointF(textLeft, ty), textWidth);
  ty += caption.size.height() + 4;
  scoreLine.draw(p, QPointF(textLeft, ty), textWidth);
  ty += scoreLine.size.height() + 4;
  updated.draw(p, QPointF(textLeft, ty), textWidth);
  y += headerHeight + 14;

  paintDivider(p, QRectF(left, y, width, 1));
  y += 1 + 14;

  // The week: one bar per score, as tall as the score, over its day's letter.
  week.draw(p, QPointF(left, y), width);
  y += week.size.height() + 6;
  const size_t n = e.weekScores.size();
  // An empty week would make n - 1 wrap around and divide by zero.
  if (n > 0) {
    // The gaps of 5 come off first: seven scores in a width of 332 give (332 - 30) / 7, about 43.1
    // each. So many scores that the gaps alone exceed the width give bars of width zero, not
    // negative ones.
    const double barWidth = std::max(0.0, (width - 5.0 * static_cast<double>(n - 1)) / static_cast<double>(n));
    const double rowBottom = y + kBarsHeight;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < n; ++i) {
      const double x = left + static_cast<double>(i) * (barWidth + 5);
      const int64_t score = e.weekScores[i];
      // A score of 50 gives 22, and 100 gives 44. Clamping keeps an entry from elsewhere inside
      // the row.
      const double barHeight = static_cast<double>(std::clamp<int64_t>(score, 0, 100)) / 100.0 * kTallestBar;
      if (barHeight > 0) {
        QPainterPath bar;
        // At most half of either side, so low bars stay well formed: a score of 5 is 2.2 tall and
        // gets a radius of 1.1.
        const double radius = std::min({3.0, barHeight / 2, barWidth / 2});
        bar.addRoundedRect(QRectF(x, rowBottom - dayHeight - 3 - barHeight, barWidth, barHeight), radius, radius);
        p.fillPath(bar, withOpacity(scoreColor(score), 0.85));
      }
      // weekDays pairs with weekScores by index and may be shorter; a bar without a day stays in
      // place, with no letter under it.
      if (i < e.weekDays.size()) {
        p.setFont(dayFont);
        p.setPen(Theme::textTertiary());
        p.drawText(QRectF(x, rowBottom - dayHeight, barWidth, dayHeight), Qt::AlignHCenter | Qt::AlignTop,
                   narrowWeekdayText(e.weekDays[i]));
      }
    }
    p.restore();
  }
  // Outside the condition, so an empty week keeps its space and the stats do not move up.
  y += kBarsHeight + 14;

  paintDivider(p, QRectF(left, y, width, 1));
  y += 1 + 14;

  const double columnWidth = width / 3;
  for (int i = 0; i < 3; ++i) {
    paintStatColumn(p, QRectF(left + i * columnWidth, y, columnWidth, statsHeight), statValues[i], statColors[i],
                    statCaptions[i]);
  }
}

}  // namespace

const WidgetKind& widgetKind(WidgetFamily family) { return kinds()[static_cast<size_t>(family)]; }

// Compares the whole name without regard to case, so "LARGE" matches but a prefix does not. No
// match gives no value, and the caller decides what to do.
std::optional<WidgetFamily> widgetFamilyFromName(QStringView name) {
  for (const WidgetKind& k : kinds()) {
    if (name.compare(k.name, Qt::CaseInsensitive) == 0) return k.family;
  }
  return std::nullopt;
}

QString dayLabelText(Date date, Date now) {
  return calendar::isSameDay(date, now) ? QStringLiteral("Today") : monthDayFormatter().string(date);
}

// Without data the score and its label are both ignored, so a fallback entry reads "No data yet"
// and not its own "No data".
QString scoreLineText(const FocusEntry& entry) {
  if (!entry.hasData) return QStringLiteral("No data yet");
  return QString::number(static_cast<qlonglong>(entry.score)) + QStringLiteral(" \u2014 ") + entry.scoreLabel;
}

QString updateLineText(Date date, Date now) {
  if (!calendar::isSameDay(date, now)) return monthDayFormatter().string(date);
  // QLocale() is the default locale at the time of the call, so a later QLocale::setDefault takes
  // effect. An entry dated midnight today still gets a time, 12:00 AM in US English.
  return QStringLiteral("Updated ") + QLocale().toString(calendar::localDateTime(date).time(), QLocale::ShortFormat);
}

QString narrowWeekdayText(Date day, const QLocale& locale) {
  // Monday is 1 and Sunday 7, the numbering that QLocale::dayName expects.
  const int weekday = calendar::localDate(day).dayOfWeek();
  const QString name = locale.dayName(weekday, QLocale::NarrowFormat);
  // One letter is enough to accept the locale's name. The C locale answers "1" for Monday, which
  // has none, so the English "M" is used.
  if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.isLetter(); })) return name;
  // A row of digits under the bars reads as scores, not days.
  return QLocale(QLocale::English, QLocale::UnitedStates).dayName(weekday, QLocale::NarrowFormat);
}

void paintWidget(QPainter& painter, const QRectF& bounds, WidgetFamily family, const FocusEntry& entry, Date now) {
  // Paired with the restore at the end, so the caller's painter gets back its font, pen and render
  // hints.
  painter.save();
  painter.fillRect(bounds, Theme::background());
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const double padding = family == WidgetFamily::small ? 12 : 16;
  const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
  switch (family) {
    case WidgetFamily::small: paintSmall(painter, content, entry); break;
    case WidgetFamily::medium: paintMedium(painter, content, entry, now); break;
    case WidgetFamily::large: paintLarge(painter, content, entry, now); break;
  }
  painter.restore();
}

QImage renderWidget(WidgetFamily family, const FocusEntry& entry, Date now, qreal devicePixelRatio) {
  const QSize size = widgetKind(family).size;
  // A ratio that is zero, negative, infinite or not a number falls back to 1. At 2, the small
  // widget's 170 x 170 becomes an image of 340 x 340 pixels.
  const qreal dpr = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
  // Must come before the painter is opened: it lets paintWidget work in logical pixels whatever
  // the ratio. The new image's pixels are undefined until paintWidget fills the background.
  image.setDevicePixelRatio(dpr);
  QPainter painter(&image);
  paintWidget(painter, QRectF(QPointF(0, 0), QSizeF(size)), family, entry, now);
  // Ends painting while the image is still in place, before it is returned.
  painter.end();
  return image;
}

// Joins the widget's display name and the ring's spoken value, as in "Focus Dashboard: 82 out of
// 100, Great".
QString widgetAccessibleText(WidgetFamily family, const FocusEntry& entry) {
  return widgetKind(family).displayName + QStringLiteral(": ") +
         scoreRingAccessibilityValue(entry.score, entry.hasData);
}

}  // namespace tamsindor
