// The synthetic data must look like what the tracker stores, or the benchmarks measure the wrong
// thing: these tests hold the generator to the shape of a heavy day and the store to the
// tracker's layout.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <cstdlib>
#include <ctime>

#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/codec.h"
#include "platform/defaults.h"

using namespace tamsindor;
using namespace tamsindor::bench;

namespace {

// The zone belongs to the whole process and stays set after the test that chose it, so a test that
// works with dates pins its own before making any. tzset() makes the C library take up the changed
// TZ.
void pinZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// Starts from noon because a clock change can skip or repeat midnight in some zones, while noon
// names one clear instant; startOfDay() then finds where that day really begins.
Date localMidnight(int year, int month, int day) {
  return calendar::startOfDay(Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(12, 0), Qt::LocalTime)));
}

}  // namespace

TEST(SyntheticApps, CategoriesAreTheCategorisersOwn) {
  const auto& apps = syntheticApps();
  EXPECT_GE(apps.size(), 140u);
  EXPECT_LE(apps.size(), 160u);
  QSet<QString> ids;
  QSet<AppCategory> categories;
  int unknown = 0;
  for (const auto& app : apps) {
    const QString id = QString::fromUtf8(app.bundleIdentifier);
    // Ids are compared in lower case because overrides are keyed that way: two ids differing only
    // in case would share one override.
    EXPECT_FALSE(ids.contains(id.toLower())) << app.bundleIdentifier;
    ids.insert(id.toLower());
    categories.insert(app.category);
    // An application the categoriser does not know counts as neutral here; the comparison adds 1
    // or 0.
    unknown += app.category == AppCategory::neutral;
    EXPECT_GT(app.weight, 0) << app.bundleIdentifier;
    // Asks the real categoriser with the same id and name, so a change to its rules that leaves
    // the table behind fails here.
    EXPECT_EQ(rawValue(Categorizer::categorize(id, QString::fromUtf8(app.appName))).toStdString(),
              rawValue(app.category).toStdString())
        << app.bundleIdentifier << " / " << app.appName;
  }
  EXPECT_EQ(categories.size(), 6);
  EXPECT_GE(unknown, 30);
}

// A heavy day keeps its shape on ordinary days and on days of 23 and 25 hours.
TEST(HeavyDay, ShapeHoldsOnEveryKindOfDay) {
  struct Case {
    const char* zone;
    int year, month, day;
  };
  const Case cases[] = {
      {"Europe/Berlin", 2025, 3, 5},      // 24 h
      {"Europe/Berlin", 2025, 3, 30},     // 23 h
      {"Europe/Berlin", 2025, 10, 26},    // 25 h
      {"America/New_York", 2024, 12, 31}, // ordinary, west of UTC, at the turn of the year
      {"Pacific/Auckland", 2025, 4, 6},   // 25 h, far east of UTC
  };
  for (const auto& c : cases) {
    // Must come before localMidnight(), which reads the date in whatever zone is current.
    pinZone(c.zone);
    const Date dayStart = localMidnight(c.year, c.month, c.day);
    // The end comes from the calendar, not from adding 86400 s: on 30 March in Berlin that would
    // land at 01:00 on the 31st, and on 26 October at 23:00 of the same day.
    const Date dayEnd = calendar::startOfDay(*calendar::addDays(dayStart, 1));
    SCOPED_TRACE(calendar::dayText(dayStart).toStdString() + " " + c.zone);

    for (uint64_t seed : {1ull, 42ull, 987654321ull}) {
      SCOPED_TRACE(seed);
      const auto records = heavyDay(dayStart, seed);
      // Stops the test on a wrong count, since front() and back() below need a list that is not
      // empty.
      ASSERT_EQ(records.size(), static_cast<size_t>(kHeavyDaySessions));
      EXPECT_GE(records.front().startTime, dayStart);
      EXPECT_LT(records.back().endTime, dayEnd);

      // 2000 sessions have 1999 gaps between them, so more than 1800 quick switches leave at most
      // 198 longer breaks.
      int blocks = 0, quickSwitches = 0;
      QSet<QString> apps;
      QSet<QUuid> ids;
      QSet<AppCategory> categories;
      for (size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        // Exact equality: the stored duration has to be the very difference of the two times, not
        // a separately rounded length.
        EXPECT_EQ(r.sessionDuration, r.endTime - r.startTime);
        EXPECT_TRUE(calendar::isSameDay(r.startTime, dayStart));
        EXPECT_TRUE(calendar::isSameDay(r.endTime, dayStart));
        // Length alone tells the two kinds apart. From 1200 s a session is a focus block; anything
        // shorter must be a quick one, so a session of 600 s fails the 40 s limit.
        if (r.sessionDuration >= 20 * 60.0) {
          EXPECT_LE(r.sessionDuration, 90 * 60.0);
          ++blocks;
        } else {
          EXPECT_GE(r.sessionDuration, 5.0);
          EXPECT_LE(r.sessionDuration, 40.0);
        }
        if (i > 0) {
          const double gap = r.startTime - records[i - 1].endTime;
          EXPECT_GE(gap, 0.0) << "records out of time order at " << i;
          // The same 30 s limit by which contextSwitchEvents() counts a switch: a gap of 29.9 s is
          // one, a gap of 30 s is not.
          if (gap < 30.0) {
            ++quickSwitches;
            EXPECT_NE(r.bundleIdentifier, records[i - 1].bundleIdentifier) << "a switch to itself at " << i;
          }
        }
        apps.insert(r.bundleIdentifier);
        ids.insert(r.id);
        categories.insert(r.category);
      }
      EXPECT_GE(blocks, 3);
      EXPECT_LE(blocks, 5);
      // Most neighbours are quick switches; the rest are breaks between bursts and blocks.
      EXPECT_GT(quickSwitches, 1800);
      EXPECT_GE(apps.size(), 100);
      EXPECT_EQ(categories.size(), 6);
      EXPECT_EQ(ids.size(), records.size());
      // The ids are derived from the seed, yet must carry the version mark of a random UUID.
      EXPECT_EQ(records.front().id.version(), QUuid::Random);
    }
  }
}

TEST(HeavyDay, TheSeedAloneDecides) {
  pinZone("Europe/Berlin");
  const Date first = localMidnight(2025, 3, 3);
  EXPECT_EQ(heavyDay(first, 7), heavyDay(first, 7));
  EXPECT_NE(heavyDay(first, 7), heavyDay(first, 8));

  // A run of days is the days made one by one.
  std::vector<AppUsageRecord> expected;
  for (int i = 0; i < 3; ++i) {
    // Each day gets its own seed from daySeed(), so a single day of a run can be made again
    // without the days before it.
    const auto day = heavyDay(*calendar::addDays(first, i), daySeed(7, i));
    expected.insert(expected.end(), day.begin(), day.end());
  }
  EXPECT_EQ(heavyDays(first, 3, 7), expected);
}

TEST(SyntheticOverrides, FiftyDistinctChanges) {
  const auto overrides = syntheticOverrides();
  ASSERT_EQ(overrides.size(), kBenchOverrideCount);
  for (const auto& app : syntheticApps()) {
    const QString key = QString::fromUtf8(app.bundleIdentifier).toLower();
    if (overrides.contains(key)) {
      // An override equal to the built-in category would change nothing when sessions are
      // re-categorised.
      EXPECT_NE(overrides.value(key), app.category) << app.bundleIdentifier;
    }
  }
  for (auto it = overrides.begin(); it != overrides.end(); ++it) {
    EXPECT_EQ(it.key(), it.key().toLower());
  }
  EXPECT_EQ(syntheticOverrides(), overrides);
  // With at most one override per application, one more than there are applications cannot be met,
  // and the call must throw rather than return a shorter map.
  EXPECT_THROW(syntheticOverrides(static_cast<int>(syntheticApps().size()) + 1), std::invalid_argument);
}

// The store holds what the tracker would have written, where the readers look for it, and
// leaves no trace of itself.
TEST(SyntheticStore, WritesDaysAsTheTrackerStoresThem) {
  pinZone("Europe/Berlin");
  // An unset variable reads as an empty array, so the comparison at the end also works where none
  // was set.
  const QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");
  // Declared outside the block so that the path is still known once the store is gone.
  QString dataHome;
  {
    SyntheticStore store;
    dataHome = store.dataHome();
    EXPECT_EQ(qgetenv("XDG_DATA_HOME"), QFile::encodeName(dataHome));
    EXPECT_TRUE(Defaults::standardPath().startsWith(dataHome));
    EXPECT_TRUE(Defaults::appGroupPath().startsWith(dataHome));

    // The overrides go in before the days, because writeHeavyDays() re-categorises with those
    // already stored.
    const auto overrides = store.writeOverrides();
    EXPECT_EQ(Categorizer::loadCategoryOverrides(store.standard()), overrides);

    const Date first = localMidnight(2025, 3, 29);  // and the 23-hour day after it
    const auto days = store.writeHeavyDays(first, 2, 11);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1].dayStart, calendar::startOfDay(*calendar::addDays(first, 1)));
    for (size_t i = 0; i < days.size(); ++i) {
      const auto& day = days[i];
      SCOPED_TRACE(calendar::dayText(day.dayStart).toStdString());
      // The stored sessions are the day's sessions, re-categorised with the overrides.
      EXPECT_EQ(day.records,
                Categorizer::recategorize(heavyDay(day.dayStart, daySeed(11, static_cast<int>(i))), store.standard()));
      // Counts the sessions an override touched; without it the category check would also pass if
      // no session matched one.
      int overridden = 0;
      for (const auto& r : day.records) {
        const auto it = overrides.find(r.bundleIdentifier.toLower());
        if (it != overrides.end()) {
          EXPECT_EQ(r.category, *it);
          ++overridden;
        }
      }
      EXPECT_GT(overridden, 0);

      // Records are looked up in the standard defaults and the summary in the app-group suite,
      // each under its own key, and both are decoded from the stored bytes rather than taken from
      // the returned values.
      const auto storedRecords = store.standard().dataValue(calendar::trackerDayKey(day.dayStart));
      ASSERT_TRUE(storedRecords.has_value());
      EXPECT_EQ(codec::decodeRecords(*storedRecords), day.records);

      const auto storedSummary = store.suite().dataValue(calendar::dailySummaryKey(day.dayStart));
      ASSERT_TRUE(storedSummary.has_value());
      const auto summary = codec::decodeDailySummary(*storedSummary);
      ASSERT_TRUE(summary.has_value());
      EXPECT_EQ(*summary, day.summary);
      EXPECT_EQ(summary->date, day.dayStart);
      EXPECT_GT(summary->totalScreenTime, 0.0);
      EXPECT_GT(summary->contextSwitches, 0);
      EXPECT_FALSE(summary->appUsageRecords.empty());
      // The summary holds fewer entries than the day's 2000 sessions, so its list cannot stand in
      // for the full records.
      EXPECT_LT(summary->appUsageRecords.size(), day.records.size());
    }
  }
  // The store was destroyed at the end of the block above, which is when the variable is put back
  // and the directory removed.
  EXPECT_EQ(qgetenv("XDG_DATA_HOME"), previousDataHome);
  EXPECT_FALSE(QFileInfo::exists(dataHome));
}
