// The widget's timeline: which entry a stored snapshot gives, when the store is read again, and
// that midnight is the next calendar day's start, also on days of 23 or 25 hours.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "core/clock.h"
#include "tests/support/event_loop.h"
#include "widget/timeline_provider.h"
#include "widget/widget_host.h"

using namespace tamsindor;

namespace {

void pinZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

Date local(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return Date::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, mi, s), Qt::LocalTime));
}

SharedStore::WidgetSnapshot snapshotAt(Date updatedAt, int64_t score = 82) {
  SharedStore::WidgetSnapshot s;
  s.score = score;
  s.scoreLabel = QStringLiteral("Great");
  s.productiveTime = 7200;
  s.contextSwitches = 12;
  s.longestStreak = 3000;
  s.weekScores = {60, 70, score};
  s.weekDays = std::vector<Date>{updatedAt - 2 * 86400.0, updatedAt - 86400.0, updatedAt};
  s.hasData = true;
  s.updatedAt = updatedAt;
  return s;
}

class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override { pinZone("Europe/Berlin"); }
  void TearDown() override { clock::setNowProviderForTesting({}); }
};

TEST_F(TimelineTest, MidnightIsTheNextCalendarDaysStart) {
  struct Case {
    const char* zone;
    Date now;
    // The next day's start as the wall clock shows it: 00:00, or 01:00 where the clocks skip
    // midnight itself.
    QDateTime expected;
  };
  pinZone("Europe/Berlin");
  const Case cases[] = {
      {"Europe/Berlin", local(2025, 3, 7, 15, 0), QDateTime(QDate(2025, 3, 8), QTime(0, 0))},
      // 23 hours: start + 86,400 s would be 01:00 on the next day.
      {"Europe/Berlin", local(2025, 3, 30, 12, 0), QDateTime(QDate(2025, 3, 31), QTime(0, 0))},
      // 25 hours: start + 86,400 s would be 23:00 on the same day.
      {"Europe/Berlin", local(2025, 10, 26, 12, 0), QDateTime(QDate(2025, 10, 27), QTime(0, 0))},
      {"Europe/Berlin", local(2025, 10, 26, 23, 30), QDateTime(QDate(2025, 10, 27), QTime(0, 0))},
      {"Europe/Berlin", local(2025, 12, 31, 23, 59, 59), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
  };
  for (const Case& c : cases) {
    pinZone(c.zone);
    const Date midnight = TamsindorProvider::nextMidnight(c.now);
    EXPECT_EQ(midnight.toQDateTime(), c.expected) << c.expected.toString(Qt::ISODate).toStdString();
  }

  // Where the clocks skip midnight (Chile, start of summer time), the day starts at 01:00.
  pinZone("America/Santiago");
  const Date saturday = local(2024, 9, 7, 12, 0);
  const QDateTime start = TamsindorProvider::nextMidnight(saturday).toQDateTime();
  EXPECT_EQ(start.date(), QDate(2024, 9, 8));
  EXPECT_EQ(start.time(), QTime(1, 0));
}

TEST_F(TimelineTest, ReloadsEveryHalfHourAndAtMidnightWithTheNoDataEntryThen) {
  const auto snapshot = snapshotAt(local(2025, 3, 7, 23, 0));

  const Date before = local(2025, 3, 7, 23, 29, 59);
  const Timeline one = TamsindorProvider::timeline(snapshot, before);
  ASSERT_EQ(one.entries.size(), 1u);
  EXPECT_EQ(one.entries[0].score, 82);
  EXPECT_EQ(one.reloadAt, local(2025, 3, 7, 23, 59, 59));

  // From 23:30:00 on, half an hour reaches midnight (at exactly 23:30 they tie).
  for (const Date now : {local(2025, 3, 7, 23, 30, 0), local(2025, 3, 7, 23, 50)}) {
    const Timeline two = TamsindorProvider::timeline(snapshot, now);
    ASSERT_EQ(two.entries.size(), 2u);
    EXPECT_EQ(two.reloadAt, local(2025, 3, 8));
    EXPECT_EQ(two.entries[1], FocusEntry::fallback(local(2025, 3, 8)));
    EXPECT_FALSE(two.entries[1].hasData);
  }

  // The 25-hour day: at 23:45 the old reckoning (start + 86,400 s = 23:00) already lay behind.
  const Date late = local(2025, 10, 26, 23, 45);
  const Timeline autumn = TamsindorProvider::timeline(snapshotAt(local(2025, 10, 26, 23, 40)), late);
  EXPECT_EQ(autumn.reloadAt, local(2025, 10, 27));
  ASSERT_EQ(autumn.entries.size(), 2u);
  EXPECT_TRUE(autumn.entries[0].hasData) << "the day's numbers stay until the day ends";
  EXPECT_EQ(TamsindorProvider::entryAt(autumn, late).score, 82);
  EXPECT_FALSE(TamsindorProvider::entryAt(autumn, local(2025, 10, 27, 0, 0, 1)).hasData);

  // The 23-hour day: at 23:45 the old reckoning would keep the day's numbers until 01:00.
  const Timeline spring = TamsindorProvider::timeline(snapshotAt(local(2025, 3, 30, 23, 40)), local(2025, 3, 30, 23, 45));
  EXPECT_EQ(spring.reloadAt, local(2025, 3, 31));
  EXPECT_FALSE(TamsindorProvider::entryAt(spring, local(2025, 3, 31, 0, 0, 1)).hasData);
}

TEST_F(TimelineTest, EntriesFromSnapshots) {
  const Date now = local(2025, 3, 8, 0, 1);

  // Nothing stored: the no-data entry dated now.
  EXPECT_EQ(TamsindorProvider::makeEntry(std::nullopt, now), FocusEntry::fallback(now));
  EXPECT_EQ(FocusEntry::fallback(now).scoreLabel, QStringLiteral("No data"));

  // Yesterday at 23:59, read at 00:01: never shown as today's.
  EXPECT_EQ(TamsindorProvider::makeEntry(snapshotAt(local(2025, 3, 7, 23, 59)), now), FocusEntry::fallback(now));

  // Today's: dated when it was made, every number copied.
  const auto today = snapshotAt(local(2025, 3, 8, 0, 0, 30));
  const FocusEntry e = TamsindorProvider::makeEntry(today, now);
  EXPECT_EQ(e.date, today.updatedAt);
  EXPECT_EQ(e.score, 82);
  EXPECT_EQ(e.scoreLabel, QStringLiteral("Great"));
  EXPECT_EQ(e.productiveTime, 7200);
  EXPECT_EQ(e.contextSwitches, 12);
  EXPECT_EQ(e.longestStreak, 3000);
  EXPECT_EQ(e.weekScores, today.weekScores);
  EXPECT_EQ(e.weekDays, *today.weekDays);
  EXPECT_TRUE(e.hasData);

  // Written without weekDays and hasData: no days, and data.
  auto older = today;
  older.weekDays.reset();
  older.hasData.reset();
  const FocusEntry o = TamsindorProvider::makeEntry(older, now);
  EXPECT_TRUE(o.weekDays.empty());
  EXPECT_TRUE(o.hasData);

  // A day without screen time yet keeps the week's scores.
  auto empty = today;
  empty.hasData = false;
  const FocusEntry n = TamsindorProvider::makeEntry(empty, now);
  EXPECT_FALSE(n.hasData);
  EXPECT_EQ(n.weekScores, today.weekScores);

  const FocusEntry& sample = TamsindorProvider::placeholder();
  EXPECT_EQ(sample.score, 76);
  EXPECT_EQ(sample.scoreLabel, QStringLiteral("Great"));
  EXPECT_EQ(sample.weekScores, (std::vector<int64_t>{72, 65, 81, 78, 88, 71, 76}));
  EXPECT_TRUE(sample.weekDays.empty());
}

TEST_F(TimelineTest, WakesNeverInThePastNorLaterThanHalfAnHour) {
  const Date now = local(2025, 3, 7, 12, 0);
  const Timeline t = TamsindorProvider::timeline(snapshotAt(now), now);
  EXPECT_EQ(TamsindorProvider::nextWake(t, now), now + 1800.0);

  // The reload date has passed (the clock jumped forward): a few seconds ahead, not at once.
  const Date later = now + 7200.0;
  EXPECT_EQ(TamsindorProvider::nextWake(t, later), later + TamsindorProvider::kMinimumDelay);
  // The clock was set back a day: still read within half an hour.
  const Date earlier = now - 86400.0;
  EXPECT_EQ(TamsindorProvider::nextWake(t, earlier), earlier + TamsindorProvider::kRefreshInterval);
  // Before midnight with two entries: wake at midnight.
  const Date lateEvening = local(2025, 3, 7, 23, 45);
  EXPECT_EQ(TamsindorProvider::nextWake(TamsindorProvider::timeline(std::nullopt, lateEvening), lateEvening),
            local(2025, 3, 8));
}

// The host, with a reader of its own and a pinned clock.
TEST_F(TimelineTest, HostReadsShowsAndRecovers) {
  Date now = local(2025, 3, 7, 14, 0);
  clock::setNowProviderForTesting([&now] { return now; });
  std::optional<SharedStore::WidgetSnapshot> stored;  // nothing yet
  std::atomic<int> reads{0};
  WidgetHost host([&] {
    ++reads;
    return stored;
  });
  EXPECT_EQ(host.currentEntry(), TamsindorProvider::placeholder());
  std::vector<FocusEntry> shown;
  QObject::connect(&host, &WidgetHost::entryChanged, [&shown](const FocusEntry& e) { shown.push_back(e); });

  host.reload();
  ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return host.readsFinished() == 1; }));
  EXPECT_FALSE(host.currentEntry().hasData);
  ASSERT_TRUE(host.nextWake().has_value());
  EXPECT_EQ(*host.nextWake(), now + 1800.0);

  // The application writes; the next read shows it.
  stored = snapshotAt(now - 60.0, 91);
  host.reload();
  ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return host.readsFinished() == 2; }));
  EXPECT_EQ(host.currentEntry().score, 91);
  ASSERT_EQ(shown.size(), 2u);

  // Requests during a read make one more read, not one each.
  host.reload();
  host.reload();
  host.reload();
  ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return host.readsFinished() == 4; }));
  // A further read would have been started by now: once the readers' threads are idle and their
  // answers delivered, every read there was has finished.
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(host.readsFinished(), 4);
  EXPECT_EQ(reads.load(), 4);
}

}  // namespace
