#pragma once
// The chart kit: scales, axis ticks and labels, pointer hit testing and read-out placement as
// small pure functions, plus the few drawing helpers the charts share. Everything here works on a
// QPainter or on plain numbers, so the same code serves the widgets and the PDF pages.
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/date.h"
#include "draw/style.h"

class QLocale;
class QPainter;
class QPaintDevice;

namespace tamsindor::charts {

// A linear map from a data interval onto a pixel interval (either may run backwards, as the
// y axis does). A degenerate domain maps everything to the middle of the range.
struct LinearScale {
  double domainLow = 0.0;
  double domainHigh = 1.0;
  double rangeLow = 0.0;
  double rangeHigh = 1.0;

  double map(double value) const;
  // The data value at a pixel position (extrapolated beyond the range); none when the scale
  // cannot be inverted (an empty range or domain, or a position that is not finite).
  std::optional<double> invert(double position) const;
};

// Equal bands for `count` categories over a pixel interval, with `paddingInner` (a fraction of
// one step) between bands and `paddingOuter` (a fraction of one step) before the first and after
// the last. With paddingOuter = paddingInner / 2 band i is centred where a linear scale over the
// domain -0.5 ... count - 0.5 puts i.
struct BandScale {
  int count = 0;
  double rangeLow = 0.0;
  double rangeHigh = 1.0;
  double paddingInner = 0.0;
  double paddingOuter = 0.0;

  double step() const;
  double bandwidth() const;
  double start(int index) const;
  double center(int index) const;
  // The band under a pixel position, none outside every band (or in a gap between two).
  std::optional<int> indexAt(double position) const;
};

// Round steps (1, 2 or 5 times a power of ten) that divide lo...hi into about `count` parts.
// Non-finite bounds or a count below 1 give no ticks; lo > hi is read as hi...lo; a single value
// gives that value alone.
std::vector<double> niceTicks(double lo, double hi, int count);
// The step niceTicks uses for lo...hi and `count`, 0 when there is none.
double niceStep(double lo, double hi, int count);
// The smallest round number >= `hi` on the grid of niceTicks(0, hi, count); 1 when `hi` is not a
// positive finite number, so that an empty chart still has an axis.
double niceUpperBound(double hi, int count);
// A tick value as text with as many decimals as `step` needs (none for whole steps); "-0" never
// shows. Non-finite values give an empty text.
QString tickLabel(double value, double step);

// The column a data value falls in when the columns sit at the whole numbers 0 ... count - 1:
// rounded (halves away from zero) and clamped to that range. None for a non-finite value or no
// columns.
std::optional<int> columnIndex(double value, int count);
// The first of `items` on the calendar day holding `instant`, which is where the pointer is when
// each item's mark is drawn across its own day. An instant before the first item's day counts as
// on that day, one after the last item's day as on that one (the pointer over the axis labels).
// None for no items, an instant that is not finite, or a day that holds no item.
std::optional<size_t> itemOnDayAt(const std::vector<Date>& items, Date instant);

// The plot area of a chart in `frame`: `top` below its top edge, `right` in from its right edge
// and `bottom` above its bottom edge, its left edge on the frame's; never of negative size.
QRectF plotArea(const QRectF& frame, double top, double right, double bottom);
// The data value under a location's x (in the frame's coordinates) on a scale laid across `plot`:
// the scale's domain over the plot area's width, measured from its left edge. None when the scale
// cannot be inverted there.
std::optional<double> plotValueAt(const LinearScale& scale, const QRectF& plot, double locationX);

// Where the parts of a chart lie whose x axis runs by time over whole calendar days.
struct DayAxisLayout {
  QRectF frame;
  QRectF plot;
  LinearScale x;  // seconds since the reference date
  LinearScale y;
  std::vector<Date> days;  // the calendar days on the axis

  // Lays the x axis across the plot area, from the start of the day of the earliest of `dates` to
  // the start of the day after the latest (dates that are not finite are passed over; today when
  // none is left), and lists those days.
  void spanDays(const std::vector<Date>& dates);
  // The instant under a location's x (in the frame's coordinates), measured from the plot area's
  // left edge; none when the scale gives none.
  std::optional<Date> dateAt(double locationX) const;
};

// The top-left corner of a read-out of `size` that stands over `anchor` (a point, or the top of a
// bar) in a chart of `chart` size: centred on it and `clearance` above it; below it where there is
// no room above; always inside the chart, as far as the chart is large enough.
QPointF readOutPosition(const QPointF& anchor, const QSizeF& size, const QSizeF& chart, double clearance);

// Labels along an axis: keeps each label whose extent (centre +- width / 2, plus `gap`) does not
// overlap the last label kept, first to last. Returns the indexes kept.
std::vector<size_t> thinLabels(const std::vector<double>& centers, const std::vector<double>& widths, double gap);

// The calendar day starts from the day of `from` up to (excluding) `toExclusive`, at most
// `limit` of them.
std::vector<Date> dayStarts(Date from, Date toExclusive, int limit = 4000);
// The start of the next calendar day after the day holding `date` (the same instant when the
// calendar cannot form it).
Date nextDayStart(Date date);

// `color` with its opacity multiplied by `opacity`.
using tamsindor::withOpacity;
// White space as a date format (Qt's letters) has it: ASCII only.
bool isDateFormatSpace(QChar c);
// The date pattern (Qt's letters) of the full weekday, the day of the month and the abbreviated
// month in the order and with the words `locale` writes them: the locale's long date without its
// year ("dddd, MMM d" in the US and in the C locale, "dddd, d. MMM" in Germany).
QString weekdayDayMonthPattern(const QLocale& locale);
// "Friday, Mar 7" in the US, "Freitag, 7. März" in Germany: the full weekday, day of the month
// and abbreviated month in the default locale (the user's unless the program sets another).
QString weekdayMonthDayText(Date date);
// "Friday": the full weekday name in the user's locale.
QString fullWeekdayText(Date date);

// The area of a symbol (as a chart's symbol size gives it, in square units) as a circle diameter.
double symbolDiameter(double area);

// Between the plot area and an axis's labels, and the size of those labels in points.
inline constexpr double kAxisGap = 6.0;
inline constexpr double kAxisLabelPoints = 10.0;

// Drawing helpers. Fonts are sized for the painter's device (a point is 4/3 of a unit).
void drawHorizontalGridLine(QPainter& painter, double y, double x0, double x1, const QColor& color);
// Text centred on `center` horizontally, its top at `top`.
void drawTextTopCentered(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                         double centerX, double top);
// Text vertically centred on `centerY`, starting at `left`.
void drawTextLeftMiddle(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                        double left, double centerY);
// The short weekday name of each of `days` centred on its entry of `centers`, its top at `top`;
// a name that would run into the one before it (a long range in a narrow chart) is left out.
void drawDayLabels(QPainter& painter, const std::vector<Date>& days, const std::vector<double>& centers,
                   const QFont& font, const QColor& color, double top);
// A rounded rectangle whose radius is clamped to half its smaller side; nothing for an empty rect.
void fillRoundedRect(QPainter& painter, const QRectF& rect, double radius, const QColor& color);

}  // namespace tamsindor::charts
