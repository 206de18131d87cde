#include "core/local_clock.h"

#include <QDateTime>
#include <cmath>

#include "core/calendar.h"
#include "core/format.h"

namespace tamsindor::calendar {

namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;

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

int64_t offsetAt(int64_t ms) {
  return static_cast<int64_t>(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
}

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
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
  const int64_t ms = milliseconds(date);
  if (ms >= spanStart_ && ms < spanEnd_) {
    const int64_t inDay = ms + offset_ - dayReading_;
    const int64_t seconds = inDay / 1000;
    return {day_, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
  }

  const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
  const QTime time = local.time();
  const Reading reading{local.date(), time.hour(), time.minute(), time.second()};

  // The day around this instant, kept when one offset holds from its midnight to its end.
  spanStart_ = 1;
  spanEnd_ = 0;
  const int64_t offset = static_cast<int64_t>(local.offsetFromUtc()) * 1000;
  const int64_t dayReading = floorDiv(ms + offset, kMillisecondsPerDay) * kMillisecondsPerDay;
  const int64_t start = dayReading - offset;
  const int64_t end = start + kMillisecondsPerDay;
  if (offsetAt(start) == offset && offsetAt(end - 1) == offset &&
      QDateTime::fromMSecsSinceEpoch(dayReading, Qt::UTC).date() == reading.date) {
    spanStart_ = start;
    spanEnd_ = end;
    offset_ = offset;
    dayReading_ = dayReading;
    day_ = reading.date;
  }
  return reading;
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
