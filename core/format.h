#pragma once
// Score bands, duration texts, the start of the week and the shared date formatters.
#include <QColor>
#include <QLocale>
#include <QString>
#include <cstdint>

#include "platform/date.h"

namespace tamsindor {

class Defaults;

// "Excellent" (85+), "Great" (70-84), "Good" (55-69), "Fair" (40-54), "Needs Work" (<40).
QString scoreLabel(int64_t score);
// The band colour of a score.
QColor scoreColor(int64_t score);

// "1h 05m", "59m", "42s". Non-finite or out-of-range input gives "0s" for NaN and a clamped
// text otherwise; never undefined behaviour.
QString formatDuration(double seconds);
// "1h 5m", "59m 59s", "2m", "42s".
QString formatDurationDetailed(double seconds);

// The whole part of a double as an integer, defined for every input: NaN gives 0, values
// beyond the int64 range saturate.
int64_t wholePart(double value);
// Nearest integer, halves away from zero, saturating like wholePart.
int64_t roundHalfAway(double value);
// A share (0.58 for 58 %) as a whole percent, truncated toward zero. A product that misses the
// next whole number only by floating-point error counts as that number (0.58 * 100 is
// 57.999999999999993), while real fractions still truncate (1/3 gives 33, 0.999 gives 99).
// NaN gives 0 and huge values saturate, like wholePart.
int64_t wholePercent(double share);
// `part` of `whole` as a whole percent, the same way; 0 when `whole` is not above zero.
int64_t wholePercent(double part, double whole);

// Midnight at the start of the week holding `date`; Monday unless the week-start preference
// in `store` (the standard defaults) holds the Boolean false (then Sunday).
Date startOfWeek(Date date, Defaults& store);

// A date formatter with a fixed pattern (Unicode date-pattern letters as the system uses them:
// "yyyy-MM-dd", "EEE", "MMM d", "yyyy-MM-dd HH:mm:ss"), a locale and the current time zone.
class DateFormatter {
 public:
  DateFormatter(QString pattern, QLocale locale, bool posix);
  QString string(Date date) const;
  const QString& pattern() const { return pattern_; }

 private:
  QString pattern_;
  QString qtPattern_;
  QLocale locale_;
  bool posix_;
};

// A new formatter with the POSIX locale, the Gregorian calendar and `pattern`.
DateFormatter posixDateFormatter(const QString& pattern);

// The four shared formatters, created once.
const DateFormatter& shortWeekdayFormatter();   // "EEE", user's locale
const DateFormatter& monthDayFormatter();       // "MMM d", user's locale
const DateFormatter& isoDayFormatter();         // "yyyy-MM-dd", POSIX
const DateFormatter& isoTimestampFormatter();   // "yyyy-MM-dd HH:mm:ss", POSIX

}  // namespace tamsindor
