#include "draw/chart_kit.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/format.h"

namespace tamsindor::charts {

namespace {

// More ticks than any axis can show means the input was nonsense (a huge span, a tiny step).
constexpr int kMaxTicks = 1000;

bool finite(double v) { return std::isfinite(v); }

// Draws `text` on one line, unclipped, in a box as wide as the text (and 2 more) and as high as
// the font, placed so that `anchor` is where `alignment` puts the text: the middle of the box's
// top edge for Qt::AlignHCenter | Qt::AlignTop, the middle of its left edge for Qt::AlignLeft |
// Qt::AlignVCenter.
void drawSingleLine(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                    const QPointF& anchor, Qt::Alignment alignment) {
  const QFontMetricsF metrics(font, painter.device());
  const double width = metrics.horizontalAdvance(text) + 2.0;
  const double height = metrics.height();
  const double left = alignment.testFlag(Qt::AlignHCenter) ? anchor.x() - width / 2.0 : anchor.x();
  const double top = alignment.testFlag(Qt::AlignVCenter) ? anchor.y() - height / 2.0 : anchor.y();
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRectF(left, top, width, height), alignment | Qt::TextDontClip | Qt::TextSingleLine, text);
  painter.restore();
}

}  // namespace

// ---- LinearScale ------------------------------------------------------------------------------

double LinearScale::map(double value) const {
  const double span = domainHigh - domainLow;
  if (!finite(span) || span == 0.0) return (rangeLow + rangeHigh) / 2.0;
  return rangeLow + (value - domainLow) / span * (rangeHigh - rangeLow);
}

std::optional<double> LinearScale::invert(double position) const {
  const double span = rangeHigh - rangeLow;
  const double domainSpan = domainHigh - domainLow;
  if (!finite(position) || !finite(span) || !finite(domainSpan) || span == 0.0 || domainSpan == 0.0) {
    return std::nullopt;
  }
  const double value = domainLow + (position - rangeLow) / span * domainSpan;
  if (!finite(value)) return std::nullopt;
  return value;
}

// ---- BandScale --------------------------------------------------------------------------------

double BandScale::step() const {
  if (count <= 0) return 0.0;
  const double units = count - paddingInner + 2.0 * paddingOuter;
  if (!finite(units) || units <= 0.0) return 0.0;
  return (rangeHigh - rangeLow) / units;
}

double BandScale::bandwidth() const { return step() * (1.0 - paddingInner); }

double BandScale::start(int index) const { return rangeLow + step() * (paddingOuter + index); }

double BandScale::center(int index) const { return start(index) + bandwidth() / 2.0; }

std::optional<int> BandScale::indexAt(double position) const {
  const double s = step();
  if (count <= 0 || s == 0.0 || !finite(position)) return std::nullopt;
  const double offset = (position - rangeLow) / s - paddingOuter;
  if (!finite(offset) || offset < 0.0) return std::nullopt;
  const double whole = std::floor(offset);
  if (whole >= count) return std::nullopt;
  if (offset - whole > 1.0 - paddingInner) return std::nullopt;  // in the gap after the band
  return static_cast<int>(whole);
}

// ---- Ticks ------------------------------------------------------------------------------------

double niceStep(double lo, double hi, int count) {
  if (!finite(lo) || !finite(hi) || count < 1) return 0.0;
  const double span = std::abs(hi - lo);
  if (!finite(span) || span == 0.0) return 0.0;
  const double raw = span / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  if (!finite(power) || power == 0.0) return 0.0;
  const double error = raw / power;
  double factor = 1.0;
  if (error >= std::sqrt(50.0)) {
    factor = 10.0;
  } else if (error >= std::sqrt(10.0)) {
    factor = 5.0;
  } else if (error >= std::sqrt(2.0)) {
    factor = 2.0;
  }
  return factor * power;
}

std::vector<double> niceTicks(double lo, double hi, int count) {
  if (!finite(lo) || !finite(hi) || count < 1) return {};
  if (lo > hi) std::swap(lo, hi);
  if (lo == hi) return {lo};
  const double step = niceStep(lo, hi, count);
  if (step <= 0.0) return {};
  const double first = std::ceil(lo / step);
  const double last = std::floor(hi / step);
  if (!finite(first) || !finite(last) || last - first + 1 > kMaxTicks) return {};
  std::vector<double> ticks;
  for (double k = first; k <= last; k += 1.0) {
    // Multiplying (rather than adding steps) keeps 0.3 from reading 0.30000000000000004.
    const double v = k * step;
    ticks.push_back(v == 0.0 ? 0.0 : v);
  }
  return ticks;
}

double niceUpperBound(double hi, int count) {
  if (!finite(hi) || hi <= 0.0 || count < 1) return 1.0;
  double upper = hi;
  // Rounding the top out can change the step; a few rounds settle it.
  for (int i = 0; i < 10; ++i) {
    const double step = niceStep(0.0, upper, count);
    if (step <= 0.0) break;
    const double next = std::ceil(hi / step) * step;
    if (!finite(next)) break;
    if (next == upper) break;
    upper = next;
  }
  return upper;
}

QString tickLabel(double value, double step) {
  if (!finite(value)) return {};
  int decimals = 0;
  if (finite(step) && step > 0.0) {
    double scaled = step;
    while (decimals < 10 && std::abs(scaled - std::round(scaled)) > 1e-9 * std::max(1.0, std::abs(scaled))) {
      scaled *= 10.0;
      ++decimals;
    }
  }
  QString text = QString::number(value, 'f', decimals);
  if (text.startsWith(QLatin1Char('-')) && QString::number(0.0, 'f', decimals) == text.mid(1)) text.remove(0, 1);
  return text;
}

// ---- Hit testing and read-out placement -----------------------------------------------------

std::optional<int> columnIndex(double value, int count) {
  if (!finite(value) || count <= 0) return std::nullopt;
  const int64_t rounded = roundHalfAway(value);
  return static_cast<int>(std::clamp<int64_t>(rounded, 0, count - 1));
}

std::optional<size_t> itemOnDayAt(const std::vector<Date>& items, Date instant) {
  if (!finite(instant.secondsSinceReference)) return std::nullopt;
  std::optional<Date> first;
  std::optional<Date> last;
  for (const Date item : items) {
    if (!finite(item.secondsSinceReference)) continue;
    if (!first || item < *first) first = item;
    if (!last || item > *last) last = item;
  }
  if (!first) return std::nullopt;
  Date day = instant;
  if (day < calendar::startOfDay(*first)) day = *first;
  if (!(day < nextDayStart(*last))) day = *last;
  for (size_t i = 0; i < items.size(); ++i) {
    if (finite(items[i].secondsSinceReference) && calendar::isSameDay(items[i], day)) return i;
  }
  return std::nullopt;
}

QPointF readOutPosition(const QPointF& anchor, const QSizeF& size, const QSizeF& chart, double clearance) {
  const double left = std::max(0.0, std::min(anchor.x() - size.width() / 2.0, chart.width() - size.width()));
  double top = anchor.y() - clearance - size.height();
  if (top < 0.0) top = std::min(anchor.y() + clearance, chart.height() - size.height());
  return QPointF(left, std::max(0.0, top));
}

std::vector<size_t> thinLabels(const std::vector<double>& centers, const std::vector<double>& widths, double gap) {
  std::vector<size_t> kept;
  double lastRight = -std::numeric_limits<double>::infinity();
  const size_t n = std::min(centers.size(), widths.size());
  for (size_t i = 0; i < n; ++i) {
    const double left = centers[i] - widths[i] / 2.0;
    if (!finite(left)) continue;
    if (left >= lastRight + gap || kept.empty()) {
      kept.push_back(i);
      lastRight = centers[i] + widths[i] / 2.0;
    }
  }
  return kept;
}

// ---- Plot area and day axis ------------------------------------------------------------------

QRectF plotArea(const QRectF& frame, double top, double right, double bottom) {
  return QRectF(frame.left(), frame.top() + top, std::max(0.0, frame.width() - right),
                std::max(0.0, frame.height() - top - bottom));
}

std::optional<double> plotValueAt(const LinearScale& scale, const QRectF& plot, double locationX) {
  const LinearScale plotScale{scale.domainLow, scale.domainHigh, 0.0, plot.width()};
  return plotScale.invert(locationX - plot.left());
}

void DayAxisLayout::spanDays(const std::vector<Date>& dates) {
  std::optional<Date> first;
  std::optional<Date> last;
  for (const Date date : dates) {
    if (!finite(date.secondsSinceReference)) continue;
    if (!first || date < *first) first = date;
    if (!last || date > *last) last = date;
  }
  const Date now = clock::now();
  const Date low = calendar::startOfDay(first.value_or(now));
  const Date high = nextDayStart(last.value_or(now));
  x = {low.secondsSinceReference, high.secondsSinceReference, plot.left(), plot.right()};
  days = dayStarts(low, high);
}

std::optional<Date> DayAxisLayout::dateAt(double locationX) const {
  const std::optional<double> seconds = plotValueAt(x, plot, locationX);
  if (!seconds) return std::nullopt;
  return Date(*seconds);
}

// ---- Days -------------------------------------------------------------------------------------

Date nextDayStart(Date date) {
  const std::optional<Date> next = calendar::addDays(calendar::startOfDay(date), 1);
  if (!next) return date;
  return calendar::startOfDay(*next);
}

std::vector<Date> dayStarts(Date from, Date toExclusive, int limit) {
  std::vector<Date> days;
  if (!finite(from.secondsSinceReference) || !finite(toExclusive.secondsSinceReference)) return days;
  Date day = calendar::startOfDay(from);
  while (day < toExclusive && static_cast<int>(days.size()) < limit) {
    days.push_back(day);
    const Date next = nextDayStart(day);
    if (!(next > day)) break;
    day = next;
  }
  return days;
}

// ---- Texts ------------------------------------------------------------------------------------

bool isDateFormatSpace(QChar c) { return c == QLatin1Char(' ') || (c.unicode() >= 0x09 && c.unicode() <= 0x0D); }

namespace {

// The separators that may stand around a year: white space , / - (and . before a quoted word).
bool isYearSeparator(QChar c, bool withDot) {
  return isDateFormatSpace(c) || c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('-') ||
         (withDot && c == QLatin1Char('.'));
}
// The end of the quoted literal starting at `from` ('...'), or none when none starts there or it
// is not closed.
std::optional<qsizetype> quotedEnd(const QString& pattern, qsizetype from) {
  if (from >= pattern.size() || pattern[from] != QLatin1Char('\'')) return std::nullopt;
  const qsizetype close = pattern.indexOf(QLatin1Char('\''), from + 1);
  if (close < 0) return std::nullopt;
  return close + 1;
}

// The year field matched at `from` with what only belongs to it: an optional quoted word before
// it (after any separators, dot included), separators, the "y" run, then either a quoted word
// after optional white space (and a dot) or one of . 年 년, then separators. None when no year
// field starts at `from`. The first choice that works wins, as in a left-to-right pattern match:
// the form with the quoted word before it is tried first.
std::optional<qsizetype> yearFieldEnd(const QString& pattern, qsizetype from) {
  const qsizetype size = pattern.size();
  const auto skip = [&](qsizetype at, auto&& accepts) {
    while (at < size && accepts(pattern[at])) ++at;
    return at;
  };
  const auto fromYearOn = [&](qsizetype at) -> std::optional<qsizetype> {
    at = skip(at, [](QChar c) { return isYearSeparator(c, false); });
    if (at >= size || pattern[at] != QLatin1Char('y')) return std::nullopt;
    at = skip(at, [](QChar c) { return c == QLatin1Char('y'); });
    const qsizetype afterSpace = skip(at, isDateFormatSpace);
    if (const std::optional<qsizetype> quoted = quotedEnd(pattern, afterSpace)) {
      at = *quoted;
      if (at < size && pattern[at] == QLatin1Char('.')) ++at;
    } else if (at < size && (pattern[at] == QLatin1Char('.') || pattern[at] == QChar(0x5E74) || pattern[at] == QChar(0xB144))) {
      ++at;
    }
    return skip(at, [](QChar c) { return isYearSeparator(c, false); });
  };
  const qsizetype quoteAt = skip(from, [](QChar c) { return isYearSeparator(c, true); });
  if (const std::optional<qsizetype> quoted = quotedEnd(pattern, quoteAt)) {
    if (const std::optional<qsizetype> end = fromYearOn(*quoted)) return end;
  }
  return fromYearOn(from);
}

}  // namespace

QString weekdayDayMonthPattern(const QLocale& locale) {
  // The C (POSIX) locale has no country: it writes the English words in the US order.
  if (locale.language() == QLocale::C) return QStringLiteral("dddd, MMM d");
  const QString pattern = locale.dateFormat(QLocale::LongFormat);
  // The year with what only belongs to it: the separator or quoted word before it when it ends
  // the date (", yyyy", " 'de' yyyy"), the marks after it ("yyyy年", "yyyy 'г'.", "yyyy. ").
  // Scanned by hand: a pattern engine for one short text a day would keep its code resident.
  QString withoutYear;
  qsizetype from = 0;
  for (qsizetype start = 0; start < pattern.size();) {
    const std::optional<qsizetype> end = yearFieldEnd(pattern, start);
    if (!end) {
      ++start;
      continue;
    }
    withoutYear += pattern.mid(from, start - from);
    // Between two fields the year leaves one separator behind: the one after it, or a space.
    if (start > 0 && *end < pattern.size()) {
      const QString tail = pattern.mid(start, *end - start).section(QLatin1Char('y'), -1).trimmed();
      withoutYear += tail.isEmpty() || tail.startsWith(QLatin1Char('\'')) ? QStringLiteral(" ") : tail + QLatin1Char(' ');
    }
    from = start = *end;
  }
  withoutYear += pattern.mid(from);
  // The month by its short name: "MMMM" and longer become "MMM" (a lone "M", a number, stays).
  QString shortMonth;
  for (qsizetype at = 0; at < withoutYear.size();) {
    qsizetype run = at;
    while (run < withoutYear.size() && withoutYear[run] == QLatin1Char('M')) ++run;
    if (run - at >= 4) {
      shortMonth += QStringLiteral("MMM");
      at = run;
    } else if (run > at) {
      shortMonth += withoutYear.mid(at, run - at);
      at = run;
    } else {
      shortMonth += withoutYear[at++];
    }
  }
  return shortMonth.trimmed();
}

QString weekdayMonthDayText(Date date) {
  const QLocale locale;
  return locale.toString(calendar::localDateTime(date), weekdayDayMonthPattern(locale), QCalendar());
}

QString fullWeekdayText(Date date) {
  return QLocale().toString(calendar::localDateTime(date), QStringLiteral("dddd"), QCalendar());
}

double symbolDiameter(double area) {
  if (!finite(area) || area <= 0.0) return 0.0;
  return 2.0 * std::sqrt(area / std::numbers::pi);
}

// ---- Drawing ----------------------------------------------------------------------------------

void drawHorizontalGridLine(QPainter& painter, double y, double x0, double x1, const QColor& color) {
  painter.save();
  QPen pen(color, 1.0);
  pen.setCosmetic(false);
  painter.setPen(pen);
  painter.drawLine(QPointF(x0, y), QPointF(x1, y));
  painter.restore();
}

void drawTextTopCentered(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                         double centerX, double top) {
  drawSingleLine(painter, text, font, color, QPointF(centerX, top), Qt::AlignHCenter | Qt::AlignTop);
}

void drawTextLeftMiddle(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                        double left, double centerY) {
  drawSingleLine(painter, text, font, color, QPointF(left, centerY), Qt::AlignLeft | Qt::AlignVCenter);
}

void drawDayLabels(QPainter& painter, const std::vector<Date>& days, const std::vector<double>& centers,
                   const QFont& font, const QColor& color, double top) {
  const QFontMetricsF metrics(font, painter.device());
  std::vector<double> widths;
  std::vector<QString> names;
  for (const Date day : days) {
    names.push_back(shortWeekdayFormatter().string(day));
    widths.push_back(metrics.horizontalAdvance(names.back()));
  }
  for (const size_t i : thinLabels(centers, widths, 4.0)) {
    drawTextTopCentered(painter, names[i], font, color, centers[i], top);
  }
}

void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
  if (!(rect.width() > 0.0) || !(rect.height() > 0.0)) return;
  const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
  QPainterPath path;
  path.addRoundedRect(rect, r, r);
  painter.fillPath(path, color);
}

}  // namespace tamsindor::charts
