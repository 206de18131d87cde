#pragma once
// Calendar arithmetic in the user's current time zone (Gregorian). Days come from the calendar,
// never from adding 86,400 seconds, so days of 23 or 25 hours are handled.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

#include "platform/date.h"

namespace tamsindor::calendar {

// The instant in the current local time zone, to the millisecond (fractions below a
// millisecond round down, so an instant never moves into the next day). Non-finite instants
// read as 1970-01-01T00:00:00Z; instants beyond about 270,000 years are clamped.
QDateTime localDateTime(Date date);
// The local calendar date holding `date`.
QDate localDate(Date date);

// Midnight (the first existing instant) of the local day that holds `date`; a non-finite
// instant comes back unchanged.
Date startOfDay(Date date);
// The same wall-clock time `days` calendar days later (earlier when negative); the first
// instant after the skipped stretch when the clocks skip that time on the new day; when they go
// back over it, the one at the given instant's UTC offset if that is one of the two, else the
// earlier; none when it cannot be formed (a non-finite instant).
std::optional<Date> addDays(Date date, int days);
// Whether both instants fall on the same local calendar day.
bool isSameDay(Date a, Date b);
// Whether `date` falls on the current local day (clock::now()).
bool isToday(Date date);
// Clock hour 0-23 of the instant in local time.
int hourOf(Date date);
// hourOf for a run of instants that mostly lie on one day, such as a day's sessions: that day's
// midnight is looked up once and reused while the instants stay on it. Same answers as hourOf;
// for the length of one computation (a change of time zone meanwhile is not followed).
class HourReader {
 public:
  int hourOf(Date date);

 private:
  std::optional<std::pair<QDate, qint64>> day_;
};
// The local day holding `date` and its midnight (milliseconds since 1970) when that day runs
// 24 hours under one UTC offset, as most days do; none for a day with a clock change.
std::optional<std::pair<QDate, qint64>> regularDay(Date date);

// "yyyy-MM-dd" of the local calendar date, Gregorian, ASCII digits, whatever the user's
// locale, calendar or time-zone history.
QString dayText(Date date);
// "macTracker_" + dayText: the stored record list of a day (standard defaults).
QString trackerDayKey(Date date);
// "daily_" + dayText: the stored summary of a day (app-group suite).
QString dailySummaryKey(Date date);
// The dayText a key of a day's stored values names: dailySummaryKey() or trackerDayKey() of the
// day, or the latter with a suffix after a dot (a copy kept aside); empty for any other key.
QString dayTextOfKey(const QString& key);

}  // namespace tamsindor::calendar
