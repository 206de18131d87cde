// The past days: one day handed to every reader until something it is read from is written,
// and the one rule of what a past day is.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/preferences.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/usage_clearing.h"
#include "tests/support/records.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

Date local(int day, int hour = 0, int minute = 0) {
  return Date::fromQDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, minute), Qt::LocalTime));
}

std::vector<AppUsageRecord> dayRecords(int day) {
  const Date nine = local(day, 9);
  return {tamsindor::testing::sessionRecord(QStringLiteral("Editor"), AppCategory::neutral, nine, nine + 1800),
          tamsindor::testing::sessionRecord(QStringLiteral("Video"), AppCategory::entertainment, nine + 1805, nine + 2400)};
}

class PastDaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    pinNow(local(20, 15));
  }
  void TearDown() override { clock::setNowProviderForTesting({}); }
  void pinNow(Date now) {
    clock::setNowProviderForTesting([now] { return now; });
  }
  void storeDay(int day) {
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(local(day, 12)), codec::encode(dayRecords(day))));
    ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), SummaryBuilder::buildDailySummary(dayRecords(day), local(day, 12), store.standard())));
  }

  TempStore store;
};

TEST_F(PastDaysTest, ReadersShareADayUntilSomethingItIsReadFromIsWritten) {
  storeDay(10);
  storeDay(11);
  PastDays& days = store.pastDays();
  std::shared_ptr<const PastDay> first = days.day(local(10, 18));
  ASSERT_TRUE(first->exists());
  EXPECT_DOUBLE_EQ(first->summary.totalScreenTime, 2395.0);
  // Another reader, another instant of the same day, nothing written: the very same day.
  EXPECT_EQ(days.day(local(10, 3)), first);
  EXPECT_EQ(days.find(local(10, 12)), first);

  // Writes of another day, of a key no rebuild reads, of today: the day stands.
  storeDay(11);
  ASSERT_TRUE(store.standard().set(QStringLiteral("lastUpdated"), 1.0));
  storeDay(20);
  EXPECT_EQ(days.day(local(10, 18)), first);

  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"its record list", [&] { storeDay(10); }},
      {"its summary alone",
       [&] { SharedStore::saveDailySummary(store.suite(), SummaryBuilder::buildDailySummary(dayRecords(10), local(10, 12), store.standard())); }},
      {"a copy of its record list kept aside",
       [&] { store.standard().set(calendar::trackerDayKey(local(10, 12)) + QStringLiteral(".unreadable"), QByteArray("x")); }},
      {"the category overrides",
       [&] { Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("com.example.editor"), AppCategory::productive}}); }},
      {"the minimum session length",
       [&] { store.standard().set(Preferences::key(Preferences::Preference::minSessionSeconds), 20.0); }},
      {"another today", [&] { pinNow(local(21, 0, 5)); }},
      {"a clearing", [&] { store.pastDays().clearDeleted(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.write();
    EXPECT_EQ(days.find(local(10, 18)), nullptr);
    const std::shared_ptr<const PastDay> again = days.day(local(10, 18));
    EXPECT_NE(again, first);
    EXPECT_EQ(days.day(local(10, 18)), again);
    // The holder of the old day keeps it whole.
    EXPECT_DOUBLE_EQ(first->summary.totalScreenTime, 2395.0);
    first = again;
  }
  // The overrides written above file the editor as productive.
  EXPECT_DOUBLE_EQ(first->summary.productiveTime, 1800.0);
}

TEST_F(PastDaysTest, EveryDataFolderHasPastDaysOfItsOwn) {
  storeDay(10);
  const std::shared_ptr<const PastDay> ours = store.pastDays().day(local(10, 18));
  ASSERT_TRUE(ours->exists());
  {
    TempStore other;
    // Nothing stored there; and a write there that would drop every day leaves ours.
    EXPECT_FALSE(other.pastDays().day(local(10, 18))->exists());
    ASSERT_TRUE(other.standard().set(Preferences::key(Preferences::Preference::minSessionSeconds), 20.0));
    EXPECT_EQ(store.pastDays().find(local(10, 18)), ours);
  }
  EXPECT_EQ(store.pastDays().day(local(10, 18)), ours);
}

TEST_F(PastDaysTest, DaysReadWhileTheStandardStoreServedForTheSuiteGoWhenTheSuiteOpens) {
  auto now = std::chrono::steady_clock::now();
  Defaults::setReopenClockForTesting([&now] { return now; });
  const auto realClock = qScopeGuard([] { Defaults::setReopenClockForTesting({}); });
  // A file where the suite's folder belongs: the standard store serves in its place.
  const QString suiteFolder = QFileInfo(Defaults::appGroupPath()).absolutePath();
  {
    QFile blocker(suiteFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  ASSERT_EQ(&store.suite(), &store.standard());
  storeDay(10);
  const std::shared_ptr<const PastDay> before = store.pastDays().day(local(10, 18));
  ASSERT_TRUE(before->exists());
  ASSERT_EQ(store.pastDays().find(local(10, 18)), before);

  // The suite opens: what was read in its place came from another store.
  ASSERT_TRUE(QFile::remove(suiteFolder));
  now += Defaults::kReopenInterval;
  ASSERT_NE(&store.suite(), &store.standard());
  EXPECT_EQ(store.pastDays().find(local(10, 18)), nullptr);
  // Read again, from the record list the standard store holds.
  EXPECT_DOUBLE_EQ(store.pastDays().day(local(10, 18))->summary.totalScreenTime, 2395.0);
}

TEST_F(PastDaysTest, ADayNoReaderHoldsIsNotKept) {
  storeDay(10);
  { const std::shared_ptr<const PastDay> day = store.pastDays().day(local(10, 18)); }
  // The day went with its last reader: nothing holds a year of heavy days nobody shows.
  EXPECT_EQ(store.pastDays().find(local(10, 18)), nullptr);
}

TEST_F(PastDaysTest, TheRecordListDetailServesSummaryReadersToo) {
  storeDay(10);
  const std::shared_ptr<const PastDay> summaryOnly = store.pastDays().day(local(10, 18));
  EXPECT_FALSE(summaryOnly->hasRecordList);
  const std::shared_ptr<const PastDay> withList =
      store.pastDays().day(local(10, 18), PastDays::Detail::withRecordList);
  ASSERT_TRUE(withList->hasRecordList);
  EXPECT_EQ(withList->recordList.size(), 2u);
  EXPECT_EQ(withList->summary.totalScreenTime, summaryOnly->summary.totalScreenTime);
  EXPECT_EQ(store.pastDays().day(local(10, 18)), withList);
}

TEST_F(PastDaysTest, TheDataStoreAndTheTimelineAgreeOnEveryStoredCombination) {
  // A summary without screen time beside a record list with screen time: the summary stands as
  // stored for every reader, and the timeline still lists the records.
  const QString summaryKey = calendar::dailySummaryKey(local(10, 12));
  const QString recordsKey = calendar::trackerDayKey(local(10, 12));
  const QByteArray records = codec::encode(dayRecords(10));
  const QByteArray idle = codec::encode(DailySummary::empty(local(10, 8)));
  const QByteArray full = codec::encode(SummaryBuilder::buildDailySummary(dayRecords(10), local(10, 12), store.standard()));
  struct Case {
    const char* name;
    std::optional<QByteArray> summary, recordList;
    size_t listed;  // records the timeline lists
  };
  const Case cases[] = {
      {"both", full, records, 2},
      {"an idle summary beside records", idle, records, 2},
      {"an idle summary alone", idle, std::nullopt, 0},
      {"records alone", std::nullopt, records, 2},
      {"a summary alone", full, std::nullopt, 2},
      {"an unreadable summary beside records", QByteArray("{\"id\":3}"), records, 2},
      {"neither", std::nullopt, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.suite().remove(summaryKey);
    store.standard().remove(recordsKey);
    if (c.summary) store.suite().set(summaryKey, *c.summary);
    if (c.recordList) store.standard().set(recordsKey, *c.recordList);
    const std::optional<DailySummary> dataStore = DataStore::pastDaySummary(store.pastDays(), local(10, 18));
    const std::shared_ptr<const PastDay> timeline =
        store.pastDays().day(local(10, 18), PastDays::Detail::withRecordList);
    ASSERT_EQ(timeline->exists(), dataStore.has_value());
    if (!dataStore) continue;
    EXPECT_EQ(timeline->summary.totalScreenTime, dataStore->totalScreenTime);
    EXPECT_EQ(timeline->summary.date, dataStore->date);
    EXPECT_EQ(timeline->summary.appUsageRecords.size(), dataStore->appUsageRecords.size());
    EXPECT_EQ(timeline->recordList.size(), c.listed);
  }
}

TEST_F(PastDaysTest, ReadersOnManyThreadsShareOneDayWhileAnotherDayIsWritten) {
  for (int day = 10; day < 16; ++day) storeDay(day);
  constexpr int kThreads = 8;
  std::vector<std::vector<std::shared_ptr<const PastDay>>> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int round = 0; round < 20; ++round) {
        for (int day = 10; day < 16; ++day) seen[static_cast<size_t>(t)].push_back(store.pastDays().day(local(day, 18)));
      }
    });
  }
  go.store(true);
  // Today's values are written meanwhile, as the tracker does.
  for (int i = 0; i < 20; ++i) storeDay(20);
  for (std::thread& thread : threads) thread.join();
  for (const auto& reader : seen) {
    for (const auto& held : reader) {
      ASSERT_TRUE(held->exists());
      EXPECT_DOUBLE_EQ(held->summary.totalScreenTime, 2395.0);
    }
  }
  // Once a day was kept, every reader got that one: the last round's days are those kept now.
  for (int day = 10; day < 16; ++day) {
    const std::shared_ptr<const PastDay> kept = store.pastDays().day(local(day, 18));
    for (const auto& reader : seen) EXPECT_EQ(reader[reader.size() - 6 + static_cast<size_t>(day - 10)], kept);
  }
}

}  // namespace
