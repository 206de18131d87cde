#include "core/calendar.h"

#include <QTime>
#include <cmath>

#include "core/clock.h"

namespace tamsindor::calendar {

namespace {

// About ±273,790 years around 1970: far beyond any date the system meets, well inside the
// range QDateTime handles.
constexpr double kMaxMilliseconds = 8.64e15;
constexpr qint64 kMillisecondsPerHour = 3'600'000;

qint64 toMilliseconds(Date date) {
  const double ms = std::floor(date.unixSeconds() * 1000.0);
  if (std::isnan(ms)) return 0;
  if (ms <= -kMaxMilliseconds) return static_cast<qint64>(-kMaxMilliseconds);
  if (ms >= kMaxMilliseconds) return static_cast<qint64>(kMaxMilliseconds);
  return static_cast<qint64>(ms);
}

Date fromMilliseconds(qint64 ms) { return Date::fromUnixSeconds(static_cast<double>(ms) / 1000.0); }

// The local wall-clock reading of an instant, expressed as milliseconds of a UTC clock that
// shows the same date and time. Comparing these compares wall-clock times across offsets.
qint64 wallClock(qint64 instant) {
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime);
  return instant + static_cast<qint64>(local.offsetFromUtc()) * 1000;
}

// The first instant whose local wall-clock time is at or after `day` at `time`: for a time
// that a transition skips, the first instant after the skipped stretch.
std::optional<qint64> firstInstantAtOrAfter(QDate day, QTime time) {
  const QDateTime asUtc(day, time, Qt::UTC);
  if (!asUtc.isValid()) return std::nullopt;
  const qint64 target = asUtc.toMSecsSinceEpoch();
  // Offsets from UTC stay within ±14 hours (plus a day a zone once skipped), so the answer
  // lies strictly between these two bounds.
  qint64 lo = target - 40 * kMillisecondsPerHour;
  qint64 hi = target + 40 * kMillisecondsPerHour;
  if (wallClock(lo) >= target || wallClock(hi) < target) return std::nullopt;
  while (hi - lo > 1) {
    const qint64 mid = lo + (hi - lo) / 2;
    if (wallClock(mid) >= target) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// The instant of `day` at `time` in local time. When the clocks go back over that time it
// happens twice: the one at `preferredOffset` (milliseconds east of UTC) when given and one
// of the two, else the earlier. When the clocks skip it: the first instant after the skipped
// stretch.
std::optional<qint64> localInstant(QDate day, QTime time, std::optional<qint64> preferredOffset = std::nullopt) {
  const QDateTime asUtc(day, time, Qt::UTC);
  if (!asUtc.isValid()) return std::nullopt;
  const qint64 wall = asUtc.toMSecsSinceEpoch();
  // The offsets in force around that wall time; a transition near it shows as two different
  // offsets, and each gives one candidate instant.
  std::optional<qint64> earliest;
  for (const qint64 probe : {wall - 36 * kMillisecondsPerHour, wall, wall + 36 * kMillisecondsPerHour}) {
    const qint64 offset =
        static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc()) * 1000;
    const qint64 candidate = wall - offset;
    if (wallClock(candidate) != wall) continue;
    if (preferredOffset && offset == *preferredOffset) return candidate;
    if (!earliest || candidate < *earliest) earliest = candidate;
  }
  if (earliest) return earliest;
  return firstInstantAtOrAfter(day, time);
}

QString padded(qint64 value, int width) {
  return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

}  // namespace

QDateTime localDateTime(Date date) {
  return QDateTime::fromMSecsSinceEpoch(toMilliseconds(date), Qt::LocalTime);
}

QDate localDate(Date date) { return localDateTime(date).date(); }

Date startOfDay(Date date) {
  if (!std::isfinite(date.secondsSinceReference)) return date;
  if (const auto ms = localInstant(localDate(date), QTime(0, 0))) return fromMilliseconds(*ms);
  return date;
}

std::optional<Date> addDays(Date date, int days) {
  if (!std::isfinite(date.secondsSinceReference)) return std::nullopt;
  const qint64 ms = toMilliseconds(date);
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
  const QDate day = local.date().addDays(days);
  if (!day.isValid()) return std::nullopt;
  const QTime time = local.time();
  // In a repeated hour, keep the side of the change the given instant was on.
  const qint64 offset = static_cast<qint64>(local.offsetFromUtc()) * 1000;
  const std::optional<qint64> moved = localInstant(day, time, offset);
  if (!moved) return std::nullopt;
  const QDateTime reached = QDateTime::fromMSecsSinceEpoch(*moved, Qt::LocalTime);
  if (reached.date() != day || reached.time() != time) {
    // The time does not exist on that day: the first instant after the skipped stretch.
    return fromMilliseconds(*moved);
  }
  // Keep the fraction below a millisecond that the local reading dropped.
  return Date(date.secondsSinceReference + static_cast<double>(*moved - ms) / 1000.0);
}

bool isSameDay(Date a, Date b) { return localDate(a) == localDate(b); }

bool isToday(Date date) { return isSameDay(date, clock::now()); }

int hourOf(Date date) { return localDateTime(date).time().hour(); }

QString dayText(Date date) {
  // Built from the numbers rather than through a locale, so the user's digits, calendar and
  // region never change the text a stored day is found under.
  const QDate day = localDate(date);
  const int year = day.year();
  // Years before the first are written astronomically, as ISO 8601 does: 1 BC is 0000.
  const qint64 isoYear = year < 0 ? static_cast<qint64>(year) + 1 : year;
  const QString yearText = isoYear < 0 ? QLatin1Char('-') + padded(-isoYear, 4) : padded(isoYear, 4);
  return yearText + QLatin1Char('-') + padded(day.month(), 2) + QLatin1Char('-') + padded(day.day(), 2);
}

QString trackerDayKey(Date date) { return QStringLiteral("macTracker_") + dayText(date); }

QString dailySummaryKey(Date date) { return QStringLiteral("daily_") + dayText(date); }

}  // namespace tamsindor::calendar
