#include "core/local_clock.h"

#include <QDateTime>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"

namespace tamsindor::calendar {

namespace {

// The instant as calendar::localDateTime takes it: milliseconds, fractions rounded down,
// NaN as 0, clamped to about ±273,790 years.
int64_t milliseconds(Date date) {
  constexpr double kMaxMilliseconds = 8.64e15;
  const double ms = std::floor(date.unixSeconds() * 1000.0);
  if (std::isnan(ms)) return 0;
  if (ms <= -kMaxMilliseconds) return static_cast<int64_t>(-kMaxMilliseconds);
  if (ms >= kMaxMilliseconds) return static_cast<int64_t>(kMaxMilliseconds);
  return static_cast<int64_t>(ms);
}

void appendPadded(QString& out, int value, int width) {
  char digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out.append(QLatin1String(digits, width));
}

}  // namespace

LocalReader::Reading LocalReader::read(Date date) {
  // Days that run 24 hours under one offset are read from the calendar's own cache of them;
  // only days with a clock change go to the time zone.
  if (const auto day = regularDay(date)) {
    const int64_t seconds = (milliseconds(date) - day->second) / 1000;
    return {day->first, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
  }
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds(date), Qt::LocalTime);
  const QTime time = local.time();
  return {local.date(), time.hour(), time.minute(), time.second()};
}

QString LocalReader::timestampText(Date date) {
  const Reading r = read(date);
  const int year = r.date.year();
  // Years the fixed-width form cannot hold are left to the shared formatter.
  if (year < 1 || year > 9999) return isoTimestampFormatter().string(date);
  QString text;
  text.reserve(19);
  appendPadded(text, year, 4);
  text.append(QLatin1Char('-'));
  appendPadded(text, r.date.month(), 2);
  text.append(QLatin1Char('-'));
  appendPadded(text, r.date.day(), 2);
  text.append(QLatin1Char(' '));
  appendPadded(text, r.hour, 2);
  text.append(QLatin1Char(':'));
  appendPadded(text, r.minute, 2);
  text.append(QLatin1Char(':'));
  appendPadded(text, r.second, 2);
  return text;
}

}  // namespace tamsindor::calendar
