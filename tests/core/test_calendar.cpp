/*
 * Checks how local days, hours, day steps and day texts follow from absolute instants in zones
 * whose clocks jump, repeat an hour or skip a whole day. Instants are built in UTC by utc(), and
 * zone() then decides how the calendar functions read them, so expected values do not shift with
 * the zone under test. A test has to call zone() before its first calendar call, since SetUp saves
 * TZ but sets none. TZ, the clock's now provider and, in one test, the default locale and LC_ALL
 * are shared by the whole process, so they are put back afterwards.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "core/calendar.h"
#include "core/clock.h"

using namespace tamsindor;

namespace {

// Pins TZ for one test and puts the previous value back afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied because a later setenv may invalidate the pointer that getenv returns.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      // An unset TZ is not the same as an empty one: unset means the system's zone, empty means
      // UTC, so the variable has to be removed again.
      unsetenv("TZ");
    }
    tzset();
    // Cleared after each test, so that a fixed time set by one of them cannot reach the next.
    clock::setNowProviderForTesting({});
  }
  static void zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// Example: utc(2024, 3, 30, 23) is 00:00 on 31 March in Berlin, one hour ahead in winter.
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

}  // namespace

TEST_F(ZoneTest, StartOfDayAndHourAcrossBerlinTransitions) {
  zone("Europe/Berlin");
  struct Case {
    const char* what;
    Date instant;
    Date dayStart;
    int hour;
  };
  const Case cases[] = {
      // 31 March 2024 has 23 hours: 02:00 CET jumps to 03:00 CEST at 01:00Z.
      {"spring day, before the jump", utc(2024, 3, 31, 0, 59, 59), utc(2024, 3, 30, 23), 1},
      {"spring day, at the jump", utc(2024, 3, 31, 1), utc(2024, 3, 30, 23), 3},
      {"spring day, evening", utc(2024, 3, 31, 21, 59, 59), utc(2024, 3, 30, 23), 23},
      {"the next day starts one hour earlier in UTC", utc(2024, 3, 31, 22), utc(2024, 3, 31, 22), 0},
      // 27 October 2024 has 25 hours: 03:00 CEST goes back to 02:00 CET at 01:00Z.
      {"autumn day, first 02:30", utc(2024, 10, 27, 0, 30), utc(2024, 10, 26, 22), 2},
      {"autumn day, second 02:30", utc(2024, 10, 27, 1, 30), utc(2024, 10, 26, 22), 2},
      {"autumn day, last second", utc(2024, 10, 27, 22, 59, 59), utc(2024, 10, 26, 22), 23},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calendar::startOfDay(c.instant), c.dayStart) << c.what;
    EXPECT_EQ(calendar::hourOf(c.instant), c.hour) << c.what;
    EXPECT_TRUE(calendar::isSameDay(c.instant, c.dayStart)) << c.what;
  }
  // One second apart, 23:59:59 and 00:00 in Berlin. Both fall on 31 March in UTC, so a comparison
  // of UTC dates would wrongly call them the same day.
  EXPECT_FALSE(calendar::isSameDay(utc(2024, 3, 31, 21, 59, 59), utc(2024, 3, 31, 22)));
}

TEST_F(ZoneTest, DayStartsAtItsFirstExistingInstant) {
  // São Paulo skipped 00:00-01:00 on 4 November 2018.
  zone("America/Sao_Paulo");
  // Midnight would have been 03:00Z at -3. The clock shows 01:00 at that instant, so the day
  // starts with hour 1.
  EXPECT_EQ(calendar::startOfDay(utc(2018, 11, 4, 15)), utc(2018, 11, 4, 3));
  EXPECT_EQ(calendar::hourOf(utc(2018, 11, 4, 3)), 1);
  // Havana went from 01:00 back to 00:00 on 5 November 2023: midnight came twice.
  zone("America/Havana");
  // The first midnight is 04:00Z at -4, the second 05:00Z at -5. An instant after the second,
  // 05:30Z, still belongs to the day that began at the first.
  EXPECT_EQ(calendar::startOfDay(utc(2023, 11, 5, 18)), utc(2023, 11, 5, 4));
  EXPECT_EQ(calendar::startOfDay(utc(2023, 11, 5, 5, 30)), utc(2023, 11, 5, 4));
}

TEST_F(ZoneTest, AddDaysKeepsTheWallClockTime) {
  zone("Europe/Berlin");
  struct Case {
    const char* what;
    Date from;
    int days;
    Date expected;
  };
  // The elapsed time varies so that the local hour can stay: noon to noon is 23 hours in the first
  // case and 25 in the second.
  const Case cases[] = {
      {"noon into the 23-hour day", utc(2024, 3, 30, 11), 1, utc(2024, 3, 31, 10)},
      {"noon into the 25-hour day", utc(2024, 10, 26, 10), 1, utc(2024, 10, 27, 11)},
      {"backwards over the spring jump", utc(2024, 4, 1, 10), -2, utc(2024, 3, 30, 11)},
      {"midnight to midnight over a week", utc(2024, 3, 24, 23), 7, utc(2024, 3, 31, 22)},
      {"into the skipped hour: the first instant after it", utc(2024, 3, 30, 1, 30), 1, utc(2024, 3, 31, 1)},
      {"into the repeated hour from summer time: the first of the two", utc(2024, 10, 26, 0, 30), 1,
       utc(2024, 10, 27, 0, 30)},
      {"into the repeated hour from winter time: the second", utc(2024, 10, 28, 1, 30), -1,
       utc(2024, 10, 27, 1, 30)},
      {"zero days from the second 02:30", utc(2024, 10, 27, 1, 30), 0, utc(2024, 10, 27, 1, 30)},
      {"zero days from the first 02:30", utc(2024, 10, 27, 0, 30), 0, utc(2024, 10, 27, 0, 30)},
      {"over a leap day", utc(2024, 2, 28, 11), 1, utc(2024, 2, 29, 11)},
  };
  for (const Case& c : cases) {
    const std::optional<Date> got = calendar::addDays(c.from, c.days);
    ASSERT_TRUE(got.has_value()) << c.what;
    EXPECT_EQ(*got, c.expected) << c.what;
  }
  // A fraction of a second survives the move.
  const Date fractional = utc(2024, 3, 30, 11) + 0.25;
  // 0.25 has an exact binary form, so the comparison needs no tolerance.
  EXPECT_EQ(calendar::addDays(fractional, 1), std::optional<Date>(utc(2024, 3, 31, 10) + 0.25));
}

TEST_F(ZoneTest, AddDaysIntoADayTheZoneSkipped) {
  // Samoa went from the end of 29 December 2011 (-10) straight to 31 December (+14).
  zone("Pacific/Apia");
  const Date noon29 = utc(2011, 12, 29, 22);
  ASSERT_EQ(calendar::hourOf(noon29), 12);
  // Noon on 30 December does not exist there, so the result is the first instant after the gap:
  // 00:00 on 31 December at +14, which is 10:00Z on the 30th.
  EXPECT_EQ(calendar::addDays(noon29, 1), std::optional<Date>(utc(2011, 12, 30, 10)));
  // Two calendar days on is noon on the 31st, although only 24 hours have passed.
  EXPECT_EQ(calendar::addDays(noon29, 2), std::optional<Date>(utc(2011, 12, 30, 22)));
}

TEST_F(ZoneTest, NonFiniteAndExtremeInstantsStayDefined) {
  zone("UTC");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // NaN never equals itself, so this needs isnan where the infinity below can be compared
  // directly.
  EXPECT_TRUE(std::isnan(calendar::startOfDay(Date(nan)).secondsSinceReference));
  EXPECT_EQ(calendar::startOfDay(Date(inf)), Date(inf));
  EXPECT_FALSE(calendar::addDays(Date(nan), 1).has_value());
  EXPECT_FALSE(calendar::addDays(Date(-inf), 1).has_value());
  // The fallback text is not that of Date(0.0), which is 2001-01-01.
  EXPECT_EQ(calendar::dayText(Date(nan)), QStringLiteral("1970-01-01"));
  // Far-out instants are clamped, not overflowed.
  EXPECT_FALSE(calendar::dayText(Date(1e300)).isEmpty());
  EXPECT_FALSE(calendar::dayText(Date(-1e300)).isEmpty());
  const int h = calendar::hourOf(Date(-inf));
  EXPECT_TRUE(h >= 0 && h <= 23);
}

TEST_F(ZoneTest, DayTextAndKeys) {
  zone("UTC");
  struct Case {
    Date instant;
    const char* text;
  };
  // QDate has no year 0, so its year -1 is written 0000 and its year -45 is written -0044.
  const Case cases[] = {
      {Date(0.0), "2001-01-01"},
      {Date(86400.0), "2001-01-02"},
      {Date(-0.001), "2000-12-31"},  // a millisecond before midnight stays on the earlier day
      {utc(2025, 3, 7, 12), "2025-03-07"},
      {Date::distantPast(), "0000-12-30"},  // proleptic Gregorian, ISO year numbering
      {utc(1, 1, 1), "0001-01-01"},
      {utc(-1, 12, 31), "0000-12-31"},
      {utc(-45, 1, 1), "-0044-01-01"},
      {utc(10000, 1, 1), "10000-01-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(calendar::dayText(c.instant), QString::fromLatin1(c.text));
  EXPECT_EQ(calendar::trackerDayKey(utc(2025, 3, 7, 12)), QStringLiteral("macTracker_2025-03-07"));
  EXPECT_EQ(calendar::dailySummaryKey(utc(2025, 3, 7, 12)), QStringLiteral("daily_2025-03-07"));
}

// 23:30Z on 7 March is 08:30 on the 8th in Tokyo and 15:30 on the 7th in Los Angeles. A zone
// remembered from an earlier call would give the wrong day here.
TEST_F(ZoneTest, DayTextFollowsTheZoneCurrentAtEachCall) {
  const Date instant = utc(2025, 3, 7, 23, 30);
  zone("UTC");
  EXPECT_EQ(calendar::dayText(instant), QStringLiteral("2025-03-07"));
  zone("Asia/Tokyo");
  EXPECT_EQ(calendar::dayText(instant), QStringLiteral("2025-03-08"));
  EXPECT_EQ(calendar::dailySummaryKey(instant), QStringLiteral("daily_2025-03-08"));
  zone("America/Los_Angeles");
  EXPECT_EQ(calendar::trackerDayKey(instant), QStringLiteral("macTracker_2025-03-07"));
}

TEST_F(ZoneTest, DayTextIsAsciiGregorianWhateverTheLocale) {
  zone("UTC");
  const QLocale savedDefault;
  const std::optional<std::string> savedAll =
      std::getenv("LC_ALL") ? std::optional<std::string>(std::getenv("LC_ALL")) : std::nullopt;
  for (const char* name : {"ar_EG", "th_TH", "fa_IR"}) {
    setenv("LC_ALL", (std::string(name) + ".UTF-8").c_str(), 1);
    QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    EXPECT_EQ(calendar::dayText(utc(2025, 3, 7, 12)), QStringLiteral("2025-03-07")) << name;
  }
  // The fixture restores neither the locale nor LC_ALL. The loop uses EXPECT, which does not leave
  // the test on failure, so this part is still reached.
  QLocale::setDefault(savedDefault);
  if (savedAll) {
    setenv("LC_ALL", savedAll->c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST_F(ZoneTest, IsTodayUsesTheClock) {
  zone("Europe/Berlin");
  clock::setNowProviderForTesting([] { return utc(2024, 3, 31, 21, 30); });  // 23:30 CEST
  EXPECT_TRUE(calendar::isToday(utc(2024, 3, 30, 23)));                        // 00:00 that day
  EXPECT_TRUE(calendar::isToday(utc(2024, 3, 31, 21, 59, 59)));
  EXPECT_FALSE(calendar::isToday(utc(2024, 3, 31, 22)));                       // next midnight
  // 23:59:59 on the evening before. Today runs from 23:00Z to 22:00Z, 23 hours, because of the
  // spring jump.
  EXPECT_FALSE(calendar::isToday(utc(2024, 3, 30, 22, 59, 59)));
}
