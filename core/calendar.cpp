#include "core/calendar.h"

#include <sys/stat.h>

#include <QTime>
#include <optional>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// ---- Days read without asking the C library for every instant ----
//
// Each local conversion through the C library re-checks the zone, and with TZ unset (as on a
// desktop) that means looking at /etc/localtime again: a system call per converted instant. Most
// days have one UTC offset from their midnight to the next, 24 hours later; once such a day is
// known, any instant in it converts by subtraction. Each thread keeps the last few days it met
// and drops them when the zone may have changed: at once when TZ changes, within a second when
// the zone file changes.

constexpr qint64 kMillisecondsPerDay = 24 * kMillisecondsPerHour;
// How often, at most, the zone file is looked at while TZ is unset.
constexpr qint64 kZoneFileCheckMilliseconds = 1000;

qint64 offsetMilliseconds(qint64 instant) {
  return static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(instant, Qt::LocalTime).offsetFromUtc()) * 1000;
}

struct RegularDay {
  qint64 startMs = 0;  // its midnight
  QDate day;
  bool holds(qint64 ms) const { return ms >= startMs && ms < startMs + kMillisecondsPerDay; }
};

struct FileIdentity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const FileIdentity& o) const {
    return present == o.present && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileIdentity identityOf(const char* path, bool followLink) {
  struct stat info {};
  FileIdentity identity;
  if ((followLink ? ::stat(path, &info) : ::lstat(path, &info)) != 0) return identity;
  identity.present = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modified = info.st_mtim;
  return identity;
}

qint64 monotonicMilliseconds() {
  timespec now{};
  // The coarse clock is read without a system call.
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

class KnownDays {
 public:
  // The regular day holding `ms`, when there is one.
  const RegularDay* find(qint64 ms) {
    followZone();
    for (size_t i = 0; i < count_; ++i) {
      if (days_[i].holds(ms)) return &days_[i];
    }
    if (irregular_ && irregular_->holds(ms)) return nullptr;
    return learn(ms);
  }

 private:
  static constexpr size_t kCapacity = 16;

  void forget() {
    count_ = 0;
    next_ = 0;
    irregular_.reset();
  }

  void followZone() {
    const char* tz = std::getenv("TZ");
    const bool tzSet = tz != nullptr;
    if (tzSet != tzSet_ || (tzSet && std::strcmp(tz, tz_.c_str()) != 0)) {
      tzSet_ = tzSet;
      tz_ = tzSet ? tz : "";
      forget();
    }
    // A named zone's file is read once by the C library; only the default zone is followed.
    if (tzSet) return;
    const qint64 now = monotonicMilliseconds();
    if (checkedAt_ && now - *checkedAt_ < kZoneFileCheckMilliseconds && now >= *checkedAt_) return;
    checkedAt_ = now;
    const std::array<FileIdentity, 2> file = {identityOf("/etc/localtime", false), identityOf("/etc/localtime", true)};
    if (file != zoneFile_) {
      zoneFile_ = file;
      forget();
    }
  }

  const RegularDay* learn(qint64 ms) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate day = local.date();
    const QDateTime midnightAsUtc(day, QTime(0, 0), Qt::UTC);
    if (!day.isValid() || !midnightAsUtc.isValid()) return nullptr;
    const qint64 offset = static_cast<qint64>(local.offsetFromUtc()) * 1000;
    const qint64 start = midnightAsUtc.toMSecsSinceEpoch() - offset;
    // One offset from just before its midnight (so no earlier instant showed that midnight),
    // at every hour, to its last instant: no clock change within it.
    bool regular = offsetMilliseconds(start - 1) == offset;
    for (qint64 hour = 0; hour <= 24 && regular; ++hour) {
      const qint64 probe = hour < 24 ? start + hour * kMillisecondsPerHour : start + kMillisecondsPerDay - 1;
      regular = offsetMilliseconds(probe) == offset;
    }
    if (!regular) {
      // Remembered so the day's other instants do not probe it again.
      irregular_ = RegularDay{start, day};
      return nullptr;
    }
    RegularDay& slot = days_[next_];
    slot = RegularDay{start, day};
    next_ = (next_ + 1) % kCapacity;
    count_ = std::max(count_, next_ == 0 ? kCapacity : next_);
    return &slot;
  }

  std::array<RegularDay, kCapacity> days_{};
  size_t count_ = 0;
  size_t next_ = 0;
  // The last day met that has a clock change (its start as read from the instant met).
  std::optional<RegularDay> irregular_;
  bool tzSet_ = false;
  std::string tz_;
  std::optional<qint64> checkedAt_;
  std::array<FileIdentity, 2> zoneFile_{};
};

thread_local KnownDays t_knownDays;

const RegularDay* regularDayOf(Date date) {
  if (!std::isfinite(date.secondsSinceReference)) return nullptr;
  return t_knownDays.find(toMilliseconds(date));
}

// `value` (not negative) in decimal, zero-filled to `width` digits, at `out`; past its end back.
char* putPadded(char* out, qint64 value, int width) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (int fill = width - static_cast<int>(end - digits); fill > 0; --fill) *out++ = '0';
  return std::copy(static_cast<const char*>(digits), end, out);
}

}  // namespace

QDateTime localDateTime(Date date) {
  return QDateTime::fromMSecsSinceEpoch(toMilliseconds(date), Qt::LocalTime);
}

QDate localDate(Date date) {
  if (const RegularDay* day = regularDayOf(date)) return day->day;
  return localDateTime(date).date();
}

Date startOfDay(Date date) {
  if (!std::isfinite(date.secondsSinceReference)) return date;
  if (const RegularDay* day = regularDayOf(date)) return fromMilliseconds(day->startMs);
  if (const auto ms = localInstant(localDate(date), QTime(0, 0))) return fromMilliseconds(*ms);
  return date;
}

std::optional<Date> addDays(Date date, int days) {
  if (!std::isfinite(date.secondsSinceReference)) return std::nullopt;
  const qint64 ms = toMilliseconds(date);
  // Between two days without a clock change the same wall-clock time lies as far apart as their
  // midnights.
  constexpr int kFastDays = 100'000;
  if (const RegularDay* found = t_knownDays.find(ms); found != nullptr && days > -kFastDays && days < kFastDays) {
    const RegularDay from = *found;
    const QDate target = from.day.addDays(days);
    const RegularDay* to = t_knownDays.find(ms + static_cast<qint64>(days) * kMillisecondsPerDay);
    if (to != nullptr && to->day == target) {
      return Date(date.secondsSinceReference + static_cast<double>(to->startMs - from.startMs) / 1000.0);
    }
  }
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

int hourOf(Date date) {
  if (const RegularDay* day = regularDayOf(date)) {
    return static_cast<int>((toMilliseconds(date) - day->startMs) / kMillisecondsPerHour);
  }
  return localDateTime(date).time().hour();
}

int HourReader::hourOf(Date date) {
  if (day_ && std::isfinite(date.secondsSinceReference)) {
    const qint64 ms = toMilliseconds(date);
    if (ms >= day_->second && ms < day_->second + kMillisecondsPerDay) {
      return static_cast<int>((ms - day_->second) / kMillisecondsPerHour);
    }
  }
  day_ = regularDay(date);
  if (day_) return static_cast<int>((toMilliseconds(date) - day_->second) / kMillisecondsPerHour);
  return calendar::hourOf(date);
}

std::optional<std::pair<QDate, qint64>> regularDay(Date date) {
  if (const RegularDay* day = regularDayOf(date)) return std::make_pair(day->day, day->startMs);
  return std::nullopt;
}

QString dayText(Date date) {
  // Built from the numbers rather than through a locale, so the user's digits, calendar and
  // region never change the text a stored day is found under.
  const QDate day = localDate(date);
  const int year = day.year();
  // Years before the first are written astronomically, as ISO 8601 does: 1 BC is 0000.
  const qint64 isoYear = year < 0 ? static_cast<qint64>(year) + 1 : year;
  // Written into a buffer: every stored day's key is made from this, many times a load.
  char text[64];
  char* out = text;
  if (isoYear < 0) *out++ = '-';
  out = putPadded(out, isoYear < 0 ? -isoYear : isoYear, 4);
  *out++ = '-';
  out = putPadded(out, day.month(), 2);
  *out++ = '-';
  out = putPadded(out, day.day(), 2);
  return QString::fromLatin1(text, out - text);
}

namespace {
const QLatin1String kTrackerDayPrefix("macTracker_");
const QLatin1String kDailySummaryPrefix("daily_");
}  // namespace

QString trackerDayKey(Date date) { return kTrackerDayPrefix + dayText(date); }

QString dailySummaryKey(Date date) { return kDailySummaryPrefix + dayText(date); }

QString dayTextOfKey(const QString& key) {
  QStringView rest;
  if (key.startsWith(kDailySummaryPrefix)) {
    rest = QStringView(key).mid(kDailySummaryPrefix.size());
  } else if (key.startsWith(kTrackerDayPrefix)) {
    rest = QStringView(key).mid(kTrackerDayPrefix.size());
  } else {
    return {};
  }
  const qsizetype dot = rest.indexOf(QLatin1Char('.'));
  if (dot >= 0) rest = rest.left(dot);
  return rest.toString();
}

}  // namespace tamsindor::calendar
