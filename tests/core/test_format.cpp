/*
 * Holds the text, number, date and colour conversions of core/format.h and the palette of
 * core/theme.h to fixed tables of input and expected output. Tables are walked row by row, with a
 * value of the row streamed into the failure message so that a broken row can be found from the
 * log. The date tests depend on process-wide state, the TZ variable and the default QLocale, which
 * they change for their own run and then put back. Instants are built in UTC, so an expected value
 * does not shift with the zone a test has set.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "core/format.h"
#include "core/theme.h"
#include "platform/defaults.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Holds the process in one time zone for a scope and restores the old one at its end. TZ belongs
// to the whole process, so a value left behind would change the results of later tests. A variable
// that was unset is unset again, not set to some text.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    // The old value is copied before set() runs, because setenv may overwrite or move the text
    // getenv points to.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    set(tz);
  }
  ~ZoneGuard() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // Static, so a test can switch zones midway while its guard still remembers the zone from before
  // the test. Without tzset the C library may keep using the zone it read earlier.
  static void set(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

QColor rgba(int r, int g, int b, int a = 255) { return QColor::fromRgb(r, g, b, a); }

}  // namespace

TEST(ScoreBands, LabelAndColourAtEveryBound) {
  struct Case {
    int64_t score;
    const char* label;
    QColor color;
  };
  // The lower bounds of the bands are 85, 70, 55 and 40, and each appears next to the score one
  // below it. The int64 extremes show that the top and bottom bands are open-ended.
  const Case cases[] = {
      {kMax, "Excellent", Theme::green()}, {120, "Excellent", Theme::green()},
      {85, "Excellent", Theme::green()},   {84, "Great", Theme::teal()},
      {70, "Great", Theme::teal()},        {69, "Good", Theme::blue()},
      {55, "Good", Theme::blue()},         {54, "Fair", Theme::amber()},
      {40, "Fair", Theme::amber()},        {39, "Needs Work", Theme::red()},
      {0, "Needs Work", Theme::red()},     {-5, "Needs Work", Theme::red()},
      {kMin, "Needs Work", Theme::red()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scoreLabel(c.score), QString::fromLatin1(c.label)) << c.score;
    EXPECT_EQ(scoreColor(c.score), c.color) << c.score;
  }
}

TEST(Durations, CompactAndDetailedTexts) {
  struct Case {
    double seconds;
    const char* compact;
    const char* detailed;
  };
  // From one minute up the compact text drops the seconds, and under hours it pads the minutes to
  // two digits. The detailed text keeps non-zero seconds below one hour and never pads: 7265 s is
  // 2 h 1 min 5 s, giving "2h 01m" and "2h 1m". Positive overflow saturates at the int64 maximum,
  // 9223372036854775807 s, which is 2562047788015215 h and 1807 s, hence the 30 minutes.
  const Case cases[] = {
      {0, "0s", "0s"},
      {0.99, "0s", "0s"},
      {42, "42s", "42s"},
      {59.9, "59s", "59s"},
      {60, "1m", "1m"},
      {61, "1m", "1m 1s"},
      {120, "2m", "2m"},
      {125, "2m", "2m 5s"},
      {3599, "59m", "59m 59s"},
      {3599.99, "59m", "59m 59s"},
      {3600, "1h 00m", "1h 0m"},
      {3660, "1h 01m", "1h 1m"},
      {3900, "1h 05m", "1h 5m"},
      {4199, "1h 09m", "1h 9m"},
      {4200, "1h 10m", "1h 10m"},
      {5400, "1h 30m", "1h 30m"},
      {7200, "2h 00m", "2h 0m"},
      {7265, "2h 01m", "2h 1m"},
      {36000, "10h 00m", "10h 0m"},
      {45000, "12h 30m", "12h 30m"},
      {90000, "25h 00m", "25h 0m"},  // hours never wrap into days
      {3600000000.0, "1000000h 00m", "1000000h 0m"},  // no grouping separators
      // Input the system never produces: defined, never undefined behaviour.
      {kNaN, "0s", "0s"},
      {-0.5, "0s", "0s"},
      {-90, "0s", "0s"},
      {-kInf, "0s", "0s"},
      {kInf, "2562047788015215h 30m", "2562047788015215h 30m"},
      {1e300, "2562047788015215h 30m", "2562047788015215h 30m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDuration(c.seconds), QString::fromLatin1(c.compact)) << c.seconds;
    EXPECT_EQ(formatDurationDetailed(c.seconds), QString::fromLatin1(c.detailed)) << c.seconds;
  }
}

TEST(WholeNumbers, TruncationRoundingAndSaturation) {
  struct Case {
    double value;
    int64_t whole;
    int64_t rounded;
  };
  // The first result truncates toward zero, the second rounds halves away from zero.
  // 0.49999999999999994 catches rounding done as floor(x + 0.5): that sum is already 1.0 in double
  // arithmetic, while the right answer is 0. 2^63 itself does not fit int64_t and a plain cast of
  // it would be undefined, so it must saturate.
  const Case cases[] = {
      {0.0, 0, 0},
      {59.9, 59, 60},
      {-59.9, -59, -60},
      {2.5, 2, 3},
      {-2.5, -2, -3},
      {0.49999999999999994, 0, 0},
      {1.5, 1, 2},
      {kNaN, 0, 0},
      {kInf, kMax, kMax},
      {-kInf, kMin, kMin},
      {9223372036854775808.0, kMax, kMax},
      {1e19, kMax, kMax},
      {-9223372036854775808.0, kMin, kMin},
      {-1e19, kMin, kMin},
      {9223372036854774784.0, 9223372036854774784LL, 9223372036854774784LL},  // largest double below 2^63
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wholePart(c.value), c.whole) << c.value;
    EXPECT_EQ(roundHalfAway(c.value), c.rounded) << c.value;
  }
}

TEST(WholePercent, TruncatesWithoutLosingOneToRoundingError) {
  struct ShareCase {
    double share;
    int64_t percent;
  };
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  // 0.58 * 100 is slightly less than 58 as a double, so plain truncation would give 57. The
  // correction must stay tiny, though: 0.999 is still 99 and 0.0099 is still 0.
  const ShareCase shares[] = {
      {0.58, 58}, {0.29, 29}, {0.57, 57}, {1.0 / 3.0, 33}, {2.0 / 3.0, 66}, {0.999, 99},
      {0.0, 0},   {1.0, 100}, {0.0099, 0}, {-0.58, -58},   {kNaN, 0},
      {kInf, std::numeric_limits<int64_t>::max()},
  };
  for (const ShareCase& c : shares) EXPECT_EQ(wholePercent(c.share), c.percent) << c.share;

  struct PartCase {
    double part, whole;
    int64_t percent;
  };
  // A whole that is zero, negative or NaN gives 0 instead of a division result. 0.1 + 0.2 is a
  // hair above 0.3 and still gives 100, and 1e300 / 1e-300 overflows to infinity, which saturates.
  const PartCase parts[] = {
      {29, 50, 58}, {29, 100, 29}, {1, 3, 33}, {2, 3, 66}, {999, 1000, 99}, {7, 0, 0}, {7, -1, 0},
      {kNaN, 10, 0}, {3, kNaN, 0}, {0.1 + 0.2, 0.3, 100}, {1e300, 1e-300, std::numeric_limits<int64_t>::max()},
  };
  for (const PartCase& c : parts) EXPECT_EQ(wholePercent(c.part, c.whole), c.percent) << c.part << "/" << c.whole;
}

TEST(StartOfWeek, FollowsTheStoredPreference) {
  ZoneGuard zone("Europe/Berlin");
  TempStore store;
  // Clocks went forward that morning, so Monday midnight lies 6 days and 14 hours back although
  // the wall clock suggests 6 days and 15. Subtracting fixed 24-hour days would miss midnight by
  // an hour.
  const Date sundayAfternoon = utc(2024, 3, 31, 13);  // 15:00 CEST, the 23-hour day
  const Date mondayMidnight = utc(2024, 3, 24, 23);   // 25 March 00:00 CET
  const Date sundayMidnight = utc(2024, 3, 30, 23);   // 31 March 00:00 CET

  struct Case {
    const char* what;
    std::optional<Defaults::Value> stored;
    Date expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, mondayMidnight},
      {"true", Defaults::Value(true), mondayMidnight},
      {"false", Defaults::Value(false), sundayMidnight},
      {"integer 0 is not a Boolean", Defaults::Value(int64_t{0}), mondayMidnight},
      {"text is not a Boolean", Defaults::Value(QStringLiteral("false")), mondayMidnight},
  };
  for (const Case& c : cases) {
    if (c.stored) {
      ASSERT_TRUE(store.standard().set(QStringLiteral("settings.weekStartsMonday"), *c.stored));
    } else {
      // The rows share one store, so the key is removed outright to keep this row independent of
      // what was stored before.
      store.standard().remove(QStringLiteral("settings.weekStartsMonday"));
    }
    EXPECT_EQ(startOfWeek(sundayAfternoon, store.standard()), c.expected) << c.what;
  }

  // The first instant of the week belongs to that week, in both settings.
  store.standard().set(QStringLiteral("settings.weekStartsMonday"), Defaults::Value(false));
  EXPECT_EQ(startOfWeek(sundayMidnight, store.standard()), sundayMidnight);
  // A millisecond before Sunday midnight is still Saturday, so the week is the one that began on
  // Sunday 24 March at 00:00 CET, 23:00 UTC the day before.
  EXPECT_EQ(startOfWeek(sundayMidnight - 0.001, store.standard()), utc(2024, 3, 23, 23));
  store.standard().set(QStringLiteral("settings.weekStartsMonday"), Defaults::Value(true));
  EXPECT_EQ(startOfWeek(mondayMidnight, store.standard()), mondayMidnight);
  // A week that holds the autumn change: Monday 28 October is one hour later in UTC.
  EXPECT_EQ(startOfWeek(utc(2024, 11, 2, 12), store.standard()), utc(2024, 10, 27, 23));
  // NaN has to pass through instead of turning into some real day.
  EXPECT_TRUE(std::isnan(startOfWeek(Date(kNaN), store.standard()).secondsSinceReference));
}

TEST(DateFormatters, PosixFormsAreAsciiGregorianInTheCurrentZone) {
  ZoneGuard zone("UTC");
  const QLocale savedDefault;
  // This locale writes digits that are not ASCII, so a formatter that followed the default locale
  // would fail the comparisons below.
  QLocale::setDefault(QLocale(QStringLiteral("ar_EG")));
  const Date instant = utc(2025, 3, 7, 23, 30, 5);
  EXPECT_EQ(isoDayFormatter().string(instant), QStringLiteral("2025-03-07"));
  EXPECT_EQ(isoTimestampFormatter().string(instant), QStringLiteral("2025-03-07 23:30:05"));
  // Tokyo is nine hours ahead, so 23:30:05 becomes 08:30:05 on the 8th. The formatters must
  // therefore read the zone when they format, not keep the one in force at their first use.
  ZoneGuard::set("Asia/Tokyo");
  EXPECT_EQ(isoDayFormatter().string(instant), QStringLiteral("2025-03-08"));
  EXPECT_EQ(isoTimestampFormatter().string(instant), QStringLiteral("2025-03-08 08:30:05"));
  // The checks above are non-fatal, so a mismatch still reaches this line and the default locale
  // is restored.
  QLocale::setDefault(savedDefault);

  EXPECT_EQ(isoDayFormatter().pattern(), QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(isoTimestampFormatter().pattern(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(shortWeekdayFormatter().pattern(), QStringLiteral("EEE"));
  EXPECT_EQ(monthDayFormatter().pattern(), QStringLiteral("MMM d"));
}

TEST(DateFormatters, PatternsTranslateWithLiteralsAndLocales) {
  ZoneGuard zone("UTC");
  const Date friday = utc(2025, 3, 7, 13, 2, 5);
  struct Case {
    const char* pattern;
    const char* posixText;
  };
  // These are not Qt's own pattern letters, where a weekday is ddd, so they need translating. Text
  // in single quotes is literal, which keeps the d, a and y of 'day' from being read as fields,
  // and a doubled quote stands for one quote inside or outside such text.
  const Case cases[] = {
      {"EEE", "Fri"},
      {"EEEE", "Friday"},
      {"MMM d", "Mar 7"},
      {"yyyy-MM-dd'T'HH:mm", "2025-03-07T13:02"},
      {"h 'o''clock' a", "1 o'clock PM"},
      {"'day' d, ''yy", "day 7, '25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(posixDateFormatter(QString::fromLatin1(c.pattern)).string(friday), QString::fromLatin1(c.posixText))
        << c.pattern;
  }
  // The locale-following kind speaks the locale's language.
  const DateFormatter english(QStringLiteral("EEE"), QLocale(QStringLiteral("en_US")), false);
  const DateFormatter german(QStringLiteral("EEE"), QLocale(QStringLiteral("de_DE")), false);
  const Date monday = utc(2025, 3, 10, 12);
  EXPECT_EQ(english.string(monday), QStringLiteral("Mon"));
  // The expected name comes from QLocale itself, since the abbreviation depends on Qt's locale
  // data. The next check rules out a silent fallback to English.
  EXPECT_EQ(german.string(monday), QLocale(QStringLiteral("de_DE")).dayName(1, QLocale::ShortFormat));
  EXPECT_NE(german.string(monday), english.string(monday));
  const DateFormatter monthDay(QStringLiteral("MMM d"), QLocale(QStringLiteral("en_US")), false);
  EXPECT_EQ(monthDay.string(monday), QStringLiteral("Mar 10"));
}

TEST(ColorFromHex, ParsesTheTwoFormsAndFallsBackToBlack) {
  struct Case {
    const char* text;
    QColor expected;
  };
  // Eight digits put alpha first, so 80FFFFFF is white at alpha 128. The length is checked after
  // trimming, then the scan keeps what it read before a bad character: "12345G" gives 0x12345,
  // that is red 01, green 23, blue 45, and "12-456" gives only 0x12, which lands in blue.
  const Case cases[] = {
      {"#60A5FA", rgba(0x60, 0xA5, 0xFA)},
      {"60A5FA", rgba(0x60, 0xA5, 0xFA)},
      {"60a5fa", rgba(0x60, 0xA5, 0xFA)},
      {"  ##60A5FA;\n", rgba(0x60, 0xA5, 0xFA)},  // non-alphanumerics trimmed at both ends
      {"#80FFFFFF", rgba(255, 255, 255, 128)},
      {"#00000000", rgba(0, 0, 0, 0)},
      {"#FFF", rgba(0, 0, 0)},
      {"", rgba(0, 0, 0)},
      {"#", rgba(0, 0, 0)},
      {"#60A5FA0", rgba(0, 0, 0)},    // seven characters
      {"#12345G", rgba(0x01, 0x23, 0x45)},  // the scan stops at G
      {"#ZZZZZZ", rgba(0, 0, 0)},
      {"#12-456", rgba(0, 0, 0x12)},   // inner characters stay and end the scan
      {"#FFFFFFFFFFFFFFFFFFFF", rgba(0, 0, 0)},  // too long: no overflow, black
  };
  for (const Case& c : cases) {
    const QColor got = colorFromHex(QString::fromLatin1(c.text));
    EXPECT_EQ(got, c.expected) << c.text;
    // The fallback must be a real RGB black, not an invalid QColor.
    EXPECT_EQ(got.spec(), QColor::Rgb) << c.text;
  }
  // Letters of other scripts count as alphanumeric: not trimmed, so the length is wrong.
  EXPECT_EQ(colorFromHex(QStringLiteral("#60A5FA\u00E9")), rgba(0, 0, 0));
  // One user-perceived character made of two code points counts once.
  EXPECT_EQ(colorFromHex(QStringLiteral("60A5Fe\u0301")), rgba(0x60, 0xA5, 0xFE));
}

TEST(Theme, PaletteAndGradient) {
  struct Case {
    const QColor& color;
    QRgb rgb;
  };
  const Case cases[] = {
      {Theme::green(), 0x34D399},         {Theme::blue(), 0x60A5FA},          {Theme::red(), 0xF87171},
      {Theme::amber(), 0xFBBF24},         {Theme::orange(), 0xFB923C},        {Theme::violet(), 0xA78BFA},
      {Theme::teal(), 0x2DD4BF},          {Theme::background(), 0x0F1117},    {Theme::surface(), 0x1A1D27},
      {Theme::surfaceRaised(), 0x222636}, {Theme::surfaceAlt(), 0x1E2133},    {Theme::textPrimary(), 0xF0F2FF},
      {Theme::textSecondary(), 0xA8ADC4}, {Theme::textTertiary(), 0x9599B3},  {Theme::border(), 0x2A2D3E},
      {Theme::textMuted(), 0x6B7089},
  };
  for (const Case& c : cases) {
    // The table leaves alpha out, and the OR adds it: palette colours are expected to be fully
    // opaque.
    EXPECT_EQ(c.color.rgba(), 0xFF000000u | c.rgb) << std::hex << c.rgb;
  }
  EXPECT_EQ(&Theme::green(), &Theme::green());  // made once

  const QLinearGradient& g = Theme::focusGradient();
  // In this mode coordinates are fractions of the painted shape's box, so (0,0) to (1,1) runs from
  // its top left to its bottom right at whatever size.
  EXPECT_EQ(g.coordinateMode(), QGradient::ObjectBoundingMode);
  EXPECT_EQ(g.start(), QPointF(0, 0));
  EXPECT_EQ(g.finalStop(), QPointF(1, 1));
  // Fatal, because the two lines after it index into the stops.
  ASSERT_EQ(g.stops().size(), 2);
  EXPECT_EQ(g.stops().at(0), QGradientStop(0.0, Theme::green()));
  EXPECT_EQ(g.stops().at(1), QGradientStop(1.0, Theme::teal()));
}
