// The work-saving paths of the categoriser, the tracker's flush, the heatmap and the data
// store's load, each against the plain computation it stands for: lowercasing without QString,
// resolving each application once per re-categorising, skipping the check of bytes the tracker
// wrote itself, flushes that write only what changed, local days read without the C library,
// the hour slots worked out once per day, the older history read side by side,
// and the past days read while the tracker flushes.
#include <gtest/gtest.h>

#include <QSemaphore>

#include <QDeadlineTimer>
#include <QFuture>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <array>
#include <atomic>
#include <thread>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/analytics.h"
#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/data_store.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "platform/defaults.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using tamsindor::testing::FakeIdleClock;
using tamsindor::testing::FakeWorkspace;
using tamsindor::testing::runningApp;

namespace {

// Sets TZ for the scope of a test and puts the previous value back.
class ZoneScope {
 public:
  ZoneScope() {
    if (const char* previous = std::getenv("TZ")) previous_ = previous;
  }
  ~ZoneScope() {
    if (previous_) {
      setenv("TZ", previous_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  void set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

Date localTime(QDate date, int hour, int minute = 0) {
  return Date::fromQDateTime(QDateTime(date, QTime(hour, minute), Qt::LocalTime));
}

AppUsageRecord record(const QString& bundle, const QString& name, AppCategory category, Date start,
                      double seconds) {
  return {newId(), bundle, name, category, start, start + seconds, seconds};
}

// ---------------------------------------------------------------------------------------------
// Categoriser

TEST(CategorizeLowercasing, FollowsQStringLowercasingForEveryText) {
  struct Probe {
    QString bundle;
    QString name;
  };
  const std::vector<Probe> probes = {
      {QStringLiteral("ORG.Example.Tool"), QStringLiteral("VISUAL Studio CODE")},
      {QStringLiteral("org.example.tool"), QStringLiteral("\u212Aitty")},  // Kelvin sign: "k"
      {QStringLiteral("org.example.tool"), QStringLiteral("\u00C9diteur VS CODE")},
      {QStringLiteral("org.example.tool"), QStringLiteral("\u0130ntelliJ")},
      {QStringLiteral("COM.SPOTIFY.CLIENT"), QStringLiteral("Stra\u00DFe")},
      {QStringLiteral("org.example.tool"), QStringLiteral("\uFF38")},  // a full-width X is not "x"
      {QStringLiteral("org.example.tool"), QStringLiteral("X")},
      {QStringLiteral("org.example.tool"), QStringLiteral("BATTLE.NET")},
      {QStringLiteral("org.example.tool"), QStringLiteral("CINEMA 4D")},
      {QString(), QString()},
  };
  for (const Probe& probe : probes) {
    EXPECT_EQ(Categorizer::categorize(probe.bundle, probe.name),
              Categorizer::categorize(probe.bundle.toLower(), probe.name.toLower()))
        << probe.bundle.toStdString() << " / " << probe.name.toStdString();
  }
  EXPECT_EQ(Categorizer::categorize(u"org.example.tool", u"\u212Aitty"), AppCategory::productive);
  EXPECT_EQ(Categorizer::categorize(u"org.example.tool", u"\u00C9diteur VS CODE"),
            AppCategory::productive);
  EXPECT_EQ(Categorizer::categorize(u"org.example.tool", u"\uFF38"), AppCategory::neutral);
  EXPECT_EQ(Categorizer::categorize(u"org.example.tool", u"BATTLE.NET"), AppCategory::entertainment);
  EXPECT_EQ(Categorizer::categorize(u"org.example.tool", u"CINEMA 4D"), AppCategory::productive);
}

TEST(RecategorizeMemo, EveryRecordGetsWhatResolvingItAloneGives) {
  TempStore store;
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("org.example.tool"), AppCategory::communication}});
  // Repeats, and pairs that share one text or differ only in case.
  const std::vector<std::pair<QString, QString>> apps = {
      {QStringLiteral("org.example.tool"), QStringLiteral("Tool")},
      {QStringLiteral("ORG.EXAMPLE.TOOL"), QStringLiteral("Tool")},
      {QStringLiteral("org.example.app"), QStringLiteral("X")},
      {QStringLiteral("org.example.app"), QStringLiteral("x")},
      {QStringLiteral("org.example.app"), QStringLiteral("Xylophone")},
      {QStringLiteral("com.spotify.client"), QStringLiteral("Spotify")},
      {QStringLiteral("com.spotify.client"), QStringLiteral("Notion")},
      {QString(), QString()},
      {QString(), QStringLiteral("X")},
  };
  std::vector<AppUsageRecord> records;
  for (int round = 0; round < 3; ++round) {
    for (const auto& [bundle, name] : apps) {
      records.push_back(record(bundle, name, AppCategory::utilities, Date(60.0 * static_cast<double>(records.size())), 30));
    }
  }

  const std::vector<AppUsageRecord> result = Categorizer::recategorize(records, store.standard());
  ASSERT_EQ(result.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    AppUsageRecord expected = records[i];
    expected.category = Categorizer::resolveCategory(records[i].bundleIdentifier, records[i].appName, store.standard());
    EXPECT_EQ(result[i], expected) << "record " << i;
  }
  EXPECT_EQ(result[1].category, AppCategory::communication);
  EXPECT_EQ(result[3].category, AppCategory::distracting);
  EXPECT_EQ(result[4].category, AppCategory::neutral);
  EXPECT_EQ(result[6].category, AppCategory::productive);

  // Records decoded together share their texts (and are looked up by where those lie): the
  // same categories, each pair still told apart by its texts.
  const std::optional<std::vector<AppUsageRecord>> shared = codec::decodeRecordsSharingTexts(codec::encode(records));
  ASSERT_TRUE(shared);
  EXPECT_EQ(Categorizer::recategorize(*shared, store.standard()), result);

  // What the built-in tables gave is remembered from call to call; the overrides are not.
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("com.spotify.client"), AppCategory::productive}});
  const std::vector<AppUsageRecord> again = Categorizer::recategorize(records, store.standard());
  ASSERT_EQ(again.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(again[i].category, Categorizer::resolveCategory(records[i].bundleIdentifier, records[i].appName, store.standard()))
        << "record " << i;
  }
  EXPECT_EQ(again[0].category, Categorizer::categorize(records[0].bundleIdentifier, records[0].appName));
  EXPECT_EQ(again[5].category, AppCategory::productive);
}

// Texts are shared from one decode to the next on a thread: each decode still gives exactly the
// texts of its own bytes, whatever became of the bytes decoded before, of lengths around every
// load width, and past the point where the shared texts are let go.
TEST(SharedTexts, EachDecodeGivesItsOwnTexts) {
  const auto listOf = [](const QString& tag, int count) {
    std::vector<AppUsageRecord> list;
    for (int i = 0; i < count; ++i) {
      // 1 to 20 characters, the last ones telling the texts apart.
      const QString name = QString(1 + i % 20, QLatin1Char('n')) + tag + QString::number(i / 20);
      list.push_back(record(name.left(1 + i % 20), name, AppCategory::neutral, Date(60.0 * i), 30));
    }
    return list;
  };
  for (const auto& [tag, count] : std::vector<std::pair<QString, int>>{
           {QStringLiteral("a"), 60}, {QStringLiteral("b"), 60}, {QStringLiteral("a"), 60}, {QStringLiteral("é"), 45},
           {QStringLiteral("c"), 5000}, {QStringLiteral("a"), 60}}) {
    const std::vector<AppUsageRecord> list = listOf(tag, count);
    std::optional<std::vector<AppUsageRecord>> decoded;
    {
      // The bytes are gone (and written over) before the next decode.
      QByteArray json = codec::encode(list);
      decoded = codec::decodeRecordsSharingTexts(json);
      json.fill('x');
    }
    ASSERT_TRUE(decoded) << tag.toStdString();
    EXPECT_EQ(*decoded, list) << tag.toStdString() << " " << count;
  }

  // The kept texts are given back from other threads (as when the program falls quiet) while
  // this one goes on decoding.
  const std::vector<AppUsageRecord> list = listOf(QStringLiteral("d"), 200);
  const QByteArray json = codec::encode(list);
  std::atomic<bool> done{false};
  std::thread releaser([&done] {
    while (!done.load()) codec::releaseKeptTexts();
  });
  for (int i = 0; i < 200; ++i) {
    const auto decoded = codec::decodeRecordsSharingTexts(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, list);
  }
  done.store(true);
  releaser.join();
}

// ---------------------------------------------------------------------------------------------
// The tracker's writes

// A tracker at 09:00 in Berlin over a throwaway store, with an editor in front; the tests move
// the clock through `now`.
class TrackerOwnWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    zone.set("Europe/Berlin");
    start = localTime(QDate(2025, 3, 7), 9);
    now = std::make_shared<Date>(start);
    clock::setNowProviderForTesting([now = now] { return *now; });
    workspace.setFrontmost(runningApp(QStringLiteral("org.example.editor"), QStringLiteral("Editor")));
    tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays());
  }
  void TearDown() override {
    tracker.reset();
    clock::setNowProviderForTesting({});
  }

  ZoneScope zone;
  TempStore store;
  Date start;
  std::shared_ptr<Date> now;
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
};

TEST_F(TrackerOwnWrites, AValueWrittenBySomeoneElseSinceIsStillCheckedBeforeReplacing) {
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);
  const QString key = calendar::trackerDayKey(start);
  const QString keptKey = key + QStringLiteral(".unreadable");
  const auto storedSeconds = [&] {
    const auto data = store.standard().dataValue(key);
    const auto records = data ? codec::decodeRecords(*data) : std::nullopt;
    return records && records->size() == 1 ? records->front().sessionDuration : -1.0;
  };

  *now = start + 600;
  tracker->flush(true);
  *now = start + 900;
  tracker->flush(true);
  EXPECT_EQ(storedSeconds(), 900.0);
  EXPECT_FALSE(store.standard().contains(keptKey));

  // Another process (its own connection, so this process hears nothing of it) writes bytes
  // that do not decode: they are kept aside, not overwritten.
  const QByteArray broken = R"([{"id":"broken"}])";
  {
    Defaults other(store.standard().path());
    ASSERT_TRUE(other.set(key, broken));
  }
  *now = start + 1200;
  tracker->flush(true);
  EXPECT_EQ(store.standard().dataValue(keptKey), broken);
  EXPECT_EQ(storedSeconds(), 1200.0);

  // A readable list from elsewhere is simply replaced.
  {
    Defaults other(store.standard().path());
    ASSERT_TRUE(other.set(key, codec::encode(std::vector<AppUsageRecord>{})));
  }
  *now = start + 1500;
  tracker->flush(true);
  EXPECT_EQ(store.standard().dataValue(keptKey), broken);
  EXPECT_EQ(storedSeconds(), 1500.0);
  EXPECT_EQ(flushes.count(), 4);
}

// A flush right after the previous one with no session closed in between (the data store's flush
// right after the timer's) writes nothing; the record list that later flushes write piece by
// piece is exactly what encoding the whole list gives.
TEST_F(TrackerOwnWrites, AFlushSoonAfterTheLastWithNothingClosedWritesNothing) {
  tracker->flushTimer().stop();
  QSignalSpy writes(&store.standard(), &Defaults::valueChanged);
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);
  const QString key = calendar::trackerDayKey(start);

  *now = start + 60;
  tracker->flush(true);
  EXPECT_EQ(writes.count(), 1);
  *now = start + 60.5;
  tracker->flush(false);  // within a second, nothing closed
  EXPECT_EQ(writes.count(), 1);
  *now = start + 61.2;
  tracker->flush(true);  // a second on: the running session has grown
  EXPECT_EQ(writes.count(), 2);
  EXPECT_EQ(flushes.count(), 2);

  // Switches close sessions: each is written however soon it comes.
  const std::array<const char*, 4> apps = {"org.example.notes", "org.example.editor", "org.example.video",
                                           "org.example.notes"};
  for (size_t i = 0; i < apps.size(); ++i) {
    *now = *now + (i == 2 ? 0.3 : 30.0);
    workspace.activate(runningApp(QString::fromLatin1(apps[i]), QStringLiteral("App")));
  }
  // The third switch came 0.3 s after the second; its closed session is too short to keep, so
  // nothing closed: only the others wrote.
  EXPECT_EQ(writes.count(), 5);
  // An override edit re-files the kept records and is written at the next flush.
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("org.example.editor"), AppCategory::distracting}});
  *now = *now + 0.2;
  tracker->flush(false);
  *now = *now + 45;
  tracker->flush(false);

  const std::optional<QByteArray> stored = store.standard().dataValue(key);
  ASSERT_TRUE(stored);
  const auto records = codec::decodeRecords(*stored);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 4u);
  EXPECT_EQ(codec::encode(*records), *stored);
  EXPECT_EQ(records->front().category, AppCategory::distracting);
  EXPECT_NEAR(records->back().sessionDuration, 45.2, 1e-6);

  // A reset starts the list afresh.
  tracker->resetToday();
  *now = *now + 20;
  tracker->flush(false);
  const auto afterReset = codec::decodeRecords(store.standard().dataValue(key).value_or(QByteArray()));
  ASSERT_TRUE(afterReset);
  ASSERT_EQ(afterReset->size(), 1u);
  EXPECT_EQ(codec::encode(*afterReset), store.standard().dataValue(key));
}

// The day's summary keeps each record's text from the flush before while the record stays the
// same, wherever it moved: sessions that sort before those kept (the clock set back) and a short
// one dropped so that its neighbours merge. Each stored summary holds the records built from the
// stored list, and is what encoding it whole gives.
TEST_F(TrackerOwnWrites, TheStoredSummaryEqualsItsWholeEncodingWhenRecordsMove) {
  tracker->flushTimer().stop();
  const QString summaryKey = calendar::dailySummaryKey(start);
  const auto storedSummaryIsWhole = [&](const char* when) {
    const std::optional<QByteArray> stored = store.suite().dataValue(summaryKey);
    ASSERT_TRUE(stored) << when;
    const auto summary = codec::decodeDailySummary(*stored);
    ASSERT_TRUE(summary) << when;
    EXPECT_EQ(codec::encode(*summary), *stored) << when;
    const auto records = codec::decodeRecords(store.standard().dataValue(calendar::trackerDayKey(start)).value_or(QByteArray()));
    ASSERT_TRUE(records) << when;
    EXPECT_EQ(summary->appUsageRecords, SummaryBuilder::buildDailySummary(*records, start, store.standard()).appUsageRecords) << when;
  };
  const auto switchTo = [&](const char* bundle, double at) {
    *now = start + at;
    workspace.activate(runningApp(QString::fromLatin1(bundle), QString::fromLatin1(bundle).section('.', -1)));
  };

  switchTo("org.example.notes", 600);
  switchTo("org.example.editor", 1200);
  switchTo("org.example.video", 1800);
  storedSummaryIsWhole("in time order");
  const size_t before = codec::decodeDailySummary(store.suite().dataValue(summaryKey).value_or(QByteArray()))
                            .value_or(DailySummary{})
                            .appUsageRecords.size();
  ASSERT_EQ(before, 3u);

  // The clock goes back an hour (the video session, ending before it began, is not kept): the
  // sessions from here sort before all the others.
  switchTo("org.example.chat", -3600 + 300);
  switchTo("org.example.notes", -3600 + 900);
  storedSummaryIsWhole("after the clock was set back");
  const auto moved = codec::decodeDailySummary(store.suite().dataValue(summaryKey).value_or(QByteArray()));
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->appUsageRecords.size(), 4u);
  EXPECT_EQ(moved->appUsageRecords.front().bundleIdentifier, QStringLiteral("org.example.chat"));

  // Back to the editor for five seconds, too short to keep, and to the notes again: the notes
  // sessions on each side merge into one.
  switchTo("org.example.editor", -3600 + 1500);
  switchTo("org.example.notes", -3600 + 1505);
  *now = start - 3600 + 1800;
  tracker->flush(false);
  storedSummaryIsWhole("after two sessions merged");
  const auto merged = codec::decodeDailySummary(store.suite().dataValue(summaryKey).value_or(QByteArray()));
  ASSERT_TRUE(merged);
  ASSERT_EQ(merged->appUsageRecords.size(), 5u);
  EXPECT_EQ(merged->appUsageRecords[1].bundleIdentifier, QStringLiteral("org.example.notes"));
  EXPECT_EQ(merged->appUsageRecords[1].sessionDuration, 900.0);
}

// An idle desktop: with nothing new to store, a flush writes and announces nothing, until the
// stored day is touched (by another process too) or a setting it is built with changes.
TEST_F(TrackerOwnWrites, AFlushWithNothingNewWritesNothingUntilTheStoredDayIsTouched) {
  tracker->flushTimer().stop();
  QSignalSpy standardWrites(&store.standard(), &Defaults::valueChanged);
  QSignalSpy suiteWrites(&store.suite(), &Defaults::valueChanged);
  QSignalSpy flushes(tracker.get(), &ActivityTracker::didFlush);
  const QString summaryKey = calendar::dailySummaryKey(start);
  const QString recordsKey = calendar::trackerDayKey(start);

  // Ten minutes of work, then five idle ones: the session ends at the last input.
  *now = start + 900;
  idle.setSeconds(300);
  tracker->checkIdle();
  ASSERT_EQ(flushes.count(), 1);
  const auto writes = [&] { return standardWrites.count() + suiteWrites.count(); };
  const int afterIdle = writes();
  const auto storedRecords = store.standard().dataValue(recordsKey);
  const auto storedSummary = store.suite().dataValue(summaryKey);
  ASSERT_TRUE(storedRecords && storedSummary);

  // The periodic flushes of the quiet desktop.
  for (int i = 1; i <= 3; ++i) {
    *now = start + 900 + 30 * i;
    tracker->flush(true);
  }
  EXPECT_EQ(writes(), afterIdle);
  EXPECT_EQ(flushes.count(), 1);
  EXPECT_EQ(store.standard().dataValue(recordsKey), storedRecords);
  EXPECT_EQ(store.suite().dataValue(summaryKey), storedSummary);

  struct Touch {
    const char* what;
    std::function<void()> touch;
  };
  const std::vector<Touch> touches = {
      // Another process (its own connection: nothing is heard of it) stores other bytes.
      {"another process's record list",
       [&] { ASSERT_TRUE(Defaults(store.standard().path()).set(recordsKey, codec::encode(std::vector<AppUsageRecord>{}))); }},
      // Or removes the summary.
      {"another process's removal", [&] { ASSERT_TRUE(Defaults(store.suite().path()).remove(summaryKey)); }},
      // The minimum session length that the summary is built with.
      {"a new minimum session", [&] { ASSERT_TRUE(store.standard().set(QStringLiteral("settings.minSessionSeconds"), 60.0)); }},
  };
  for (const Touch& t : touches) {
    const int flushesBefore = static_cast<int>(flushes.count());
    t.touch();
    *now = *now + 30;
    tracker->flush(true);
    EXPECT_EQ(flushes.count(), flushesBefore + 1) << t.what;
    EXPECT_EQ(store.standard().dataValue(recordsKey), storedRecords) << t.what;
    const auto summary = codec::decodeDailySummary(store.suite().dataValue(summaryKey).value_or(QByteArray()));
    ASSERT_TRUE(summary) << t.what;
    EXPECT_EQ(summary->totalScreenTime, 600.0) << t.what;
    // And the flush after it has nothing to write again.
    *now = *now + 30;
    tracker->flush(true);
    EXPECT_EQ(flushes.count(), flushesBefore + 1) << t.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Heatmap

// Milliseconds of the UTC clock that shows the same wall-clock reading as the local clock at `ms`.
qint64 reading(qint64 ms) {
  return ms + static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc()) * 1000;
}

// The first instant at or after `from` whose local reading is `day` at `hour`:00 or later,
// walking the clock a minute at a time (clock changes fall on whole minutes): the first of two
// when the clocks repeat the hour, the end of the gap when they skip it.
qint64 firstReadingAtOrAfter(QDate day, int hour, qint64 from) {
  const qint64 target = QDateTime(day, QTime(hour, 0), Qt::UTC).toMSecsSinceEpoch();
  qint64 at = from;
  while (reading(at) < target) at += 60'000;
  qint64 lo = at - 60'000;
  qint64 hi = at;
  while (hi - lo > 1) {
    const qint64 mid = lo + (hi - lo) / 2;
    (reading(mid) >= target ? hi : lo) = mid;
  }
  return hi;
}

// A day's row read straight off the local clock, record by record.
std::vector<double> referenceRow(const DailySummary& summary) {
  std::map<QDate, std::array<Date, 24>> slotsByDay;
  const auto slotsOf = [&slotsByDay](QDate day) -> const std::array<Date, 24>& {
    auto found = slotsByDay.find(day);
    if (found != slotsByDay.end()) return found->second;
    std::array<Date, 24> slots;
    qint64 from = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - 15LL * 3'600'000;
    for (int hour = 0; hour < 24; ++hour) {
      from = firstReadingAtOrAfter(day, hour, from);
      slots[static_cast<size_t>(hour)] = Date::fromUnixSeconds(static_cast<double>(from) / 1000.0);
    }
    return slotsByDay.emplace(day, slots).first->second;
  };
  std::vector<double> row(24, 0.0);
  for (const AppUsageRecord& r : summary.appUsageRecords) {
    if (r.category != AppCategory::productive) continue;
    const QDateTime start = calendar::localDateTime(r.startTime);
    const QDateTime end = calendar::localDateTime(r.endTime);
    const int startHour = start.time().hour();
    const int endHour = end.date() == start.date() ? end.time().hour() : 23;
    if (endHour < startHour) continue;
    const std::array<Date, 24>& slots = slotsOf(start.date());
    for (int hour = startHour; hour <= endHour; ++hour) {
      const Date slotStart = slots[static_cast<size_t>(hour)];
      const double overlap = std::min(slotStart + 3600.0, r.endTime) - std::max(slotStart, r.startTime);
      if (overlap > 0.0) row[static_cast<size_t>(hour)] += overlap / 3600.0;
    }
  }
  for (double& cell : row) cell = std::min(cell, 1.0);
  return row;
}

TEST(HeatmapSlots, EqualTheLocalClockInZonesWithUnusualClockChanges) {
  ZoneScope zone;
  TempStore store;
  struct Week {
    const char* zone;
    QDate day;  // a day of the week, often one with a clock change
  };
  const Week weeks[] = {
      {"Europe/Berlin", QDate(2025, 3, 30)},       {"Europe/Berlin", QDate(2025, 10, 26)},
      {"America/Havana", QDate(2024, 3, 10)},      {"America/Havana", QDate(2024, 11, 3)},  // at midnight
      {"Australia/Lord_Howe", QDate(2024, 4, 7)},  {"Australia/Lord_Howe", QDate(2024, 10, 6)},  // half hours
      {"America/Santiago", QDate(2024, 4, 6)},     {"America/Santiago", QDate(2024, 9, 8)},  // at 24:00
      {"Asia/Kolkata", QDate(2025, 6, 11)},
  };
  std::mt19937_64 random(20250307);
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  for (const Week& week : weeks) {
    zone.set(week.zone);
    const Date now = localTime(week.day, 12);
    clock::setNowProviderForTesting([now] { return now; });
    std::vector<DailySummary> days;
    for (const Date date : weekDates(now, store.standard())) {
      DailySummary summary = DailySummary::empty(date);
      for (int i = 0; i < 40; ++i) {
        // Some start the evening before or run past midnight; a quarter last for hours.
        const Date start = date + uniform(-2 * 3600.0, 26 * 3600.0);
        const double seconds = i % 4 == 0 ? uniform(0.0, 5 * 3600.0) : uniform(0.0, 1800.0);
        const AppCategory category = i % 3 == 0 ? AppCategory::neutral : AppCategory::productive;
        summary.appUsageRecords.push_back(record(QStringLiteral("org.example.tool"), QStringLiteral("Tool"), category, start, seconds));
        summary.totalScreenTime += seconds;
      }
      days.push_back(std::move(summary));
    }
    const std::vector<std::vector<double>> rows = DataStore::hourlyHeatmap(DailySummary::empty(now), DayList(days), store.standard());
    ASSERT_EQ(rows.size(), days.size());
    for (size_t i = 0; i < days.size(); ++i) {
      EXPECT_EQ(rows[i], referenceRow(days[i])) << week.zone << " " << week.day.toString(Qt::ISODate).toStdString()
                                                << " row " << i;
    }
  }
  clock::setNowProviderForTesting({});
}

// ---------------------------------------------------------------------------------------------
// Local days

// The calendar's readings, which skip the C library for days without a clock change, against
// the C library's own, in zones whose clocks change at midnight, by half an hour or by a day.
TEST(LocalDays, EqualTheLocalClockInZonesWithUnusualClockChanges) {
  ZoneScope zone;
  for (const char* name : {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Pacific/Apia",
                           "America/Havana", "Asia/Gaza"}) {
    SCOPED_TRACE(name);
    zone.set(name);
    const qint64 from = QDateTime(QDate(2011, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 to = QDateTime(QDate(2012, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    int mismatches = 0;
    // Read as a run, the way a day's sessions are.
    calendar::HourReader reader;
    for (qint64 ms = from; ms < to && mismatches < 5; ms += 47 * 60'000 + 13'001) {
      const Date date = Date::fromUnixSeconds(static_cast<double>(ms) / 1000.0);
      const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
      // Clock changes move the day's start by a few hours at most.
      const qint64 dayStart =
          firstReadingAtOrAfter(local.date(), 0, ms - local.time().msecsSinceStartOfDay() - 3 * 3'600'000LL);
      const bool same = calendar::localDate(date) == local.date() && calendar::hourOf(date) == local.time().hour() &&
                        reader.hourOf(date) == local.time().hour() &&
                        calendar::startOfDay(date) == Date::fromUnixSeconds(static_cast<double>(dayStart) / 1000.0);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "at " << local.toString(Qt::ISODateWithMs).toStdString();
      }
      // A week on at the same wall-clock time, where that time exists once.
      const QDateTime weekOn = local.addDays(7);
      const auto offsetAt = [](qint64 at) { return QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime).offsetFromUtc(); };
      const qint64 target = weekOn.toMSecsSinceEpoch();
      if (weekOn.date() == local.date().addDays(7) && weekOn.time() == local.time() && offsetAt(target - 3 * 3'600'000LL) == offsetAt(target + 3 * 3'600'000LL)) {
        const std::optional<Date> moved = calendar::addDays(date, 7);
        if (!moved || *moved != Date::fromUnixSeconds(static_cast<double>(target) / 1000.0)) {
          ++mismatches;
          ADD_FAILURE() << "a week after " << local.toString(Qt::ISODateWithMs).toStdString();
        }
      }
    }
  }
}

// A change of zone shows at the next reading, with no stale day kept from the zone before.
TEST(LocalDays, FollowAChangeOfZoneAtOnce) {
  ZoneScope zone;
  zone.set("Europe/Berlin");
  const Date instant = Date::fromQDateTime(QDateTime(QDate(2025, 3, 7), QTime(23, 30), Qt::UTC));
  EXPECT_EQ(calendar::localDate(instant), QDate(2025, 3, 8));
  EXPECT_EQ(calendar::hourOf(instant), 0);
  // Without a call to tzset: the zone is taken from TZ as it stands.
  setenv("TZ", "America/New_York", 1);
  EXPECT_EQ(calendar::localDate(instant), QDate(2025, 3, 7));
  EXPECT_EQ(calendar::hourOf(instant), 18);
  EXPECT_EQ(calendar::dayText(instant), QStringLiteral("2025-03-07"));
  unsetenv("TZ");
  const QDateTime system = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(instant.unixSeconds() * 1000), Qt::LocalTime);
  EXPECT_EQ(calendar::localDate(instant), system.date());
  EXPECT_EQ(calendar::hourOf(instant), system.time().hour());
}

// ---------------------------------------------------------------------------------------------
// Data store

const QString kEditor = QStringLiteral("com.example.editor");
const QString kNotes = QStringLiteral("com.example.notes");

class DataStoreReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zone.set("Europe/Berlin");
    setNow(localTime(today, 15));
    store.pastDays().clear();
    store.standard().set(SharedStore::kPurgedKey, true);
    Categorizer::saveCategoryOverrides(store.standard(), {{kEditor, AppCategory::productive}, {kNotes, AppCategory::neutral}});
  }
  void TearDown() override {
    dataStore.reset();
    tracker.reset();
    store.pastDays().clear();
    clock::setNowProviderForTesting({});
  }
  void setNow(Date now) {
    now_.store(now.secondsSinceReference);
    clock::setNowProviderForTesting([this] { return Date(now_.load()); });
  }
  void startTracker() { tracker = std::make_unique<ActivityTracker>(workspace, idle, store.pastDays()); }
  DataStore::Options quiet() {
    DataStore::Options options;
    options.tracker = tracker.get();
    options.startTimers = false;
    options.loadAtStart = false;
    return options;
  }
  DailySummary storeDay(const std::vector<AppUsageRecord>& records, Date date) {
    const DailySummary summary = SummaryBuilder::buildDailySummary(records, date, store.standard());
    EXPECT_TRUE(SharedStore::saveDailySummary(store.suite(), summary));
    EXPECT_TRUE(store.standard().set(calendar::trackerDayKey(date), codec::encode(records)));
    return summary;
  }
  // Starts a load whose flush runs only after the load has read the past days beside it: this
  // thread serves no event (so not the flush) until the worker says it has read them. Then
  // `beforeFlush` runs, and the load is awaited with the event loop running.
  bool loadWithLateFlush(const std::function<void()>& beforeFlush = {}) {
    auto pastDaysRead = std::make_shared<QSemaphore>();
    DataStore::Options options = quiet();
    options.loadHook = [pastDaysRead](uint64_t, DataStore::LoadPoint point) {
      if (point == DataStore::LoadPoint::pastDaysRead) pastDaysRead->release();
    };
    dataStore = std::make_unique<DataStore>(options);
    const QFuture<void> load = dataStore->loadData();
    if (!pastDaysRead->tryAcquire(1, 10000)) return false;
    if (beforeFlush) beforeFlush();
    QDeadlineTimer deadline(10000);
    while (!load.isFinished()) {
      if (deadline.hasExpired()) return false;
      QTest::qWait(2);
    }
    return true;
  }
  static const DailySummary* dayIn(const DayList& days, QDate date) {
    for (const DailySummary& day : days) {
      if (calendar::localDate(day.date) == date) return &day;
    }
    return nullptr;
  }

  const QDate today{2025, 3, 12};
  ZoneScope zone;
  TempStore store;
  std::atomic<double> now_{0.0};
  FakeWorkspace workspace;
  FakeIdleClock idle;
  std::unique_ptr<ActivityTracker> tracker;
  std::unique_ptr<DataStore> dataStore;  // made by loadWithLateFlush()
};

TEST_F(DataStoreReadsTest, OlderHistoryEqualsScoringEachStoredDayInDateOrder) {
  std::mt19937_64 random(7);
  for (int back = 1; back <= 40; ++back) {
    const Date date = localTime(today.addDays(-back), 12);
    if (back % 9 == 0) continue;  // nothing stored
    if (back % 7 == 0) {
      ASSERT_TRUE(store.suite().set(calendar::dailySummaryKey(date), QByteArray("{\"id\":")));
      continue;
    }
    if (back % 5 == 0) {
      // Totals only, no records; or no screen time at all.
      DailySummary totals = DailySummary::empty(date);
      totals.totalScreenTime = back % 10 == 0 ? 0.0 : 5000.0;
      totals.productiveTime = totals.totalScreenTime * 0.6;
      totals.contextSwitches = back;
      ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), totals));
      continue;
    }
    std::vector<AppUsageRecord> records;
    Date t = localTime(today.addDays(-back), 8);
    for (int i = 0; i < 12; ++i) {
      const double seconds = std::uniform_real_distribution<double>(60.0, 3000.0)(random);
      records.push_back(record(i % 3 == 0 ? kNotes : kEditor, i % 3 == 0 ? QStringLiteral("Notes") : QStringLiteral("Editor"),
                               i % 3 == 0 ? AppCategory::neutral : AppCategory::productive, t, seconds));
      t = t + seconds + std::uniform_real_distribution<double>(5.0, 900.0)(random);
    }
    storeDay(records, date);
  }

  const Date dayStart = calendar::startOfDay(clock::now());
  const Date cutoff = *calendar::addDays(dayStart, -6);
  std::vector<std::pair<Date, FocusScoreBreakdown>> expected;
  for (const DailySummary& day : SharedStore::loadRecentDailySummaries(store.suite(), 365)) {
    if (!day.hasData() || !(day.date < cutoff)) continue;
    expected.emplace_back(day.date, day.appUsageRecords.empty()
                                        ? breakdownFromSummary(day)
                                        : focusScoreParts(day.appUsageRecords, contextSwitchEvents(day.appUsageRecords)));
  }
  std::vector<std::pair<Date, FocusScoreBreakdown>> actual;
  for (const FocusScoreHistory& entry : DataStore::olderScoreHistory(store.pastDays())) {
    EXPECT_EQ(entry.score, entry.breakdown.total());
    actual.emplace_back(entry.date, entry.breakdown);
  }
  EXPECT_GT(expected.size(), 15u);
  EXPECT_EQ(actual, expected);
}

TEST_F(DataStoreReadsTest, APastDayTheLoadsFlushWritesIsReadAsTheFlushLeftIt) {
  // Yesterday 23:00: the editor in front, two sessions stored earlier in the day.
  const QDate yesterday = today.addDays(-1);
  setNow(localTime(yesterday, 23));
  storeDay({record(kEditor, QStringLiteral("Editor"), AppCategory::productive, localTime(yesterday, 9), 3000),
            record(kNotes, QStringLiteral("Notes"), AppCategory::neutral, localTime(yesterday, 10), 600)},
           localTime(yesterday, 12));
  workspace.setFrontmost(runningApp(kEditor, QStringLiteral("Editor")));
  startTracker();
  // Nothing happens until after midnight, when the load's flush closes yesterday.
  setNow(localTime(today, 0, 30));
  ASSERT_TRUE(loadWithLateFlush());

  const DailySummary* past = dayIn(dataStore->weeklySummary().days, yesterday);
  ASSERT_NE(past, nullptr);
  EXPECT_DOUBLE_EQ(past->productiveTime, 3000.0 + 3600.0);
  EXPECT_DOUBLE_EQ(past->totalScreenTime, 3600.0 + 3600.0);
  EXPECT_DOUBLE_EQ(dataStore->todaySummary().productiveTime, 1800.0);
}

TEST_F(DataStoreReadsTest, OverridesSavedBeforeTheLoadsFlushApplyToThePastDays) {
  const QDate monday = today.addDays(-2);
  storeDay({record(kNotes, QStringLiteral("Notes"), AppCategory::neutral, localTime(monday, 9), 1000)},
           localTime(monday, 12));
  startTracker();

  ASSERT_TRUE(loadWithLateFlush([&] {
    Categorizer::saveCategoryOverrides(store.standard(), {{kEditor, AppCategory::productive}, {kNotes, AppCategory::distracting}});
  }));

  const DailySummary* past = dayIn(dataStore->weeklySummary().days, monday);
  ASSERT_NE(past, nullptr);
  EXPECT_DOUBLE_EQ(past->distractingTime, 1000.0);
}

}  // namespace
