// The built program when things go wrong around it: killed outright at any moment while the user
// switches applications, started without a display, and started in a second desktop session
// that shares the data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <random>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/codec_user.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "tests/support/records.h"
#include "tests/e2e/running_app.h"
#include "tests/support/temp_store.h"
#include "tests/support/session.h"

#ifndef TAMSINDOR_APP_BINARY
#define TAMSINDOR_APP_BINARY ""
#endif
#ifndef TAMSINDOR_SOURCE_DIR
#define TAMSINDOR_SOURCE_DIR ""
#endif

using namespace tamsindor;
using namespace tamsindor::testing;

namespace {

const QString kApp = QStringLiteral(TAMSINDOR_APP_BINARY);

// "ok" when SQLite finds nothing wrong with the file, else what it found.
QString integrityOf(const QString& path) {
  // Stays "cannot open" unless the open, the prepare and the first step all succeed, so a file
  // that fails at one of these never passes for "ok".
  sqlite3* db = nullptr;
  QString result = QStringLiteral("cannot open");
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* s = nullptr;
    // Only the first row is read. A sound file gives the single row "ok"; a damaged one gives a
    // row per problem, and the first is enough to fail the comparison in the test.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
      result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    // Finalized before the close, because sqlite3_close refuses to close a connection that still
    // has a statement open.
    sqlite3_finalize(s);
  }
  // Also runs after a failed open, since SQLite can hand back a handle even then.
  sqlite3_close(db);
  return result;
}

// The keys whose stored value does not decode as what its key says it is.
QStringList undecodable(Defaults& store) {
  QStringList bad;
  for (const QString& key : store.keys()) {
    const auto data = store.dataValue(key);
    // The fallback for keys of no known kind: they need only have a readable value. The branches
    // below replace this with a real decode.
    bool ok = store.value(key).has_value();
    // Tested first because the match is on any part of the key: a key with this mark that also
    // starts with "macTracker_" or "daily_" must count as bad even if its value decodes.
    if (key.contains(QLatin1String(".unreadable"))) {
      ok = false;  // nothing was unreadable to begin with
    } else if (key.startsWith(QLatin1String("macTracker_"))) {
      ok = data && codec::decodeRecords(*data);
    } else if (key.startsWith(QLatin1String("daily_"))) {
      ok = data && codec::decodeDailySummary(*data);
    } else if (key == SharedStore::kSnapshotKey) {
      ok = data && codec::decodeWidgetSnapshot(*data);
    } else if (key == QLatin1String("tamsindor.categoryOverrides")) {
      ok = data && codec::decodeCategoryOverrides(*data);
    }
    if (!ok) bad.append(key);
  }
  return bad;
}

using tamsindor::testing::trackedSession;

class AppUnderStress : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(hasDisplay(), "needs the X display of the test session (scripts/test.sh)");
    ASSERT_TRUE(QFile::exists(kApp)) << "the program was not built";
    const QString applications = store.dataHome() + QStringLiteral("/applications");
    // QFile::copy does not create missing folders, so the target folder has to exist first.
    QDir().mkpath(applications);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TAMSINDOR_SOURCE_DIR "/data/com.halvoro.Tamsindor.desktop"),
                            applications + QStringLiteral("/com.halvoro.Tamsindor.desktop")));
    // Both flags are written before a test launches the program, so it finds them at startup.
    store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
    store.standard().set(SharedStore::kPurgedKey, true);
  }
  // GoogleTest calls this after a failed ASSERT too, so a test that stops halfway leaves no
  // program or client running. Pointers a test never filled are passed as null.
  void TearDown() override { endProcesses({second.get(), app.get(), editor.get(), chat.get()}); }

  // Three past days, each with its records and its summary.
  void seedPastDays() {
    const Date now = clock::now();
    for (int back = 1; back <= 3; ++back) {
      const Date day = calendar::startOfDay(*calendar::addDays(now, -back));
      const std::vector<AppUsageRecord> records{
          trackedSession(store.standard(), QStringLiteral("org.example.editor"), QStringLiteral("Editor"), day + 9 * 3600.0, 3000),
          trackedSession(store.standard(), QStringLiteral("org.example.chat"), QStringLiteral("Chat"), day + 10 * 3600.0, 600)};
      // Records go to the standard store and the summary to the suite, so three days give six
      // values. A failed ASSERT here leaves only this helper, not the test; the count of six that
      // the test checks afterwards stops it.
      ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(day), codec::encode(records)));
      ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), SummaryBuilder::buildDailySummary(records, day, store.standard())));
    }
  }

  // Every stored value of a past day, byte for byte.
  QHash<QString, QByteArray> pastDays() {
    QHash<QString, QByteArray> values;
    // Today's two keys are left out because the running program may rewrite them at any time;
    // values of earlier days must stay as they are.
    const QString todayRecords = calendar::trackerDayKey(clock::now());
    const QString todaySummary = calendar::dailySummaryKey(clock::now());
    for (Defaults* s : {&store.standard(), &store.suite()}) {
      for (const QString& key : s->keys()) {
        if ((key.startsWith(QLatin1String("macTracker_")) && key != todayRecords) ||
            (key.startsWith(QLatin1String("daily_")) && key != todaySummary)) {
          // A value that is not plain data is entered as empty bytes rather than skipped, so its
          // key still counts in the comparison.
          values.insert(key, s->dataValue(key).value_or(QByteArray()));
        }
      }
    }
    return values;
  }

  // Missing and undecodable data both come back as an empty list. The kill test tells them apart
  // with undecodable().
  std::vector<AppUsageRecord> todaysRecords() {
    const auto data = store.standard().dataValue(calendar::trackerDayKey(clock::now()));
    return data ? codec::decodeRecords(*data).value_or(std::vector<AppUsageRecord>{}) : std::vector<AppUsageRecord>{};
  }

  // Declared before the processes and so destroyed after them: the data folder outlives every
  // program that uses it.
  TempStore store;
  std::unique_ptr<QProcess> app;
  std::unique_ptr<QProcess> second;
  std::unique_ptr<QProcess> editor;
  std::unique_ptr<QProcess> chat;
};

}  // namespace

// Each cycle is checked against the records found on disk after the previous one. A session that
// was still only in memory at the kill may be lost, but one that was once stored has to survive
// all later launches and kills unchanged.
TEST_F(AppUnderStress, KilledAtRandomMomentsItLosesNoEarlierRecordAndNoPastDay) {
  // Flushes as often as allowed, so that many kills land in the middle of one.
  store.standard().set(QStringLiteral("settings.flushIntervalSeconds"), int64_t{1});
  seedPastDays();
  // Taken before the first launch, so a change made during startup shows up as well.
  const QHash<QString, QByteArray> past = pastDays();
  ASSERT_EQ(past.size(), 6);
  const uint32_t editorWindow = startX11Client(editor, QStringLiteral("editor"), QStringLiteral("Editor"));
  const uint32_t chatWindow = startX11Client(chat, QStringLiteral("chat"), QStringLiteral("Chat"));
  ASSERT_NE(editorWindow, 0u);
  ASSERT_NE(chatWindow, 0u);

  const unsigned seed = std::random_device{}();
  // Printed with any failure, so the same switches and waits can be repeated by using this seed.
  // The exact point a kill hits still varies with timing.
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // In milliseconds: pauses stay well under the five seconds a session needs to be stored, holds
  // are always above it.
  std::uniform_int_distribution<int> pause(50, 1500);
  std::uniform_int_distribution<int> hold(5200, 7000);
  std::uniform_int_distribution<int> switches(1, 4);

  std::vector<AppUsageRecord> before;
  constexpr int kCycles = 12;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    app = launchOnDisplay(kApp, {}, QProcessEnvironment::systemEnvironment(), QProcess::ForwardedOutputChannel);
    ASSERT_NE(waitForMainWindow(*app), 0u) << "no main window appeared";
    // Quick switches (too short to record) around one session long enough to be recorded; the
    // kill comes at a random moment of the last one.
    const int count = switches(random);
    // Exactly one step is the long one. With cycle 4, count 3 and longOne 2, the windows activated
    // are editor, chat, editor; the first two get short pauses, the third is held for over five
    // seconds, and the kill follows while that session is still running.
    const int longOne = std::uniform_int_distribution<int>(0, count - 1)(random);
    for (int i = 0; i < count; ++i) {
      // Adding the cycle number makes even cycles start with the editor and odd ones with the
      // chat, so both get long sessions over the run.
      activate((cycle + i) % 2 == 0 ? editorWindow : chatWindow);
      QTest::qWait(i == longOne ? hold(random) : pause(random));
    }
    ::kill(static_cast<pid_t>(app->processId()), SIGKILL);
    // The stores are read only once the process is gone; otherwise it could still be writing
    // during the checks.
    ASSERT_TRUE(app->waitForFinished(10000));

    for (Defaults* s : {&store.standard(), &store.suite()}) {
      EXPECT_EQ(integrityOf(s->path()), QStringLiteral("ok")) << s->path().toStdString();
      EXPECT_EQ(undecodable(*s), QStringList()) << s->path().toStdString();
    }
    // Compares keys and bytes, so a past day that was removed, added or rewritten fails alike.
    EXPECT_EQ(pastDays(), past);
    const std::vector<AppUsageRecord> now = todaysRecords();
    for (const AppUsageRecord& earlier : before) {
      // Looks for an equal record, not just the same start, so a record altered by a later launch
      // counts as lost.
      EXPECT_NE(std::find(now.begin(), now.end(), earlier), now.end())
          << "lost or changed: " << earlier.appName.toStdString() << " from " << earlier.startTime.secondsSinceReference;
    }
    before = now;
  }
  // The switching was recorded at all.
  EXPECT_FALSE(before.empty());
}

TEST_F(AppUnderStress, WithoutADisplayItSaysWhatItNeedsAndExitsWithOne) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  // Both variables go, since either could still lead Qt to a display.
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Separate channels keep the error output in the QProcess, where it can be read after the exit.
  app = launchOnDisplay(kApp, {}, env, QProcess::SeparateChannels);
  ASSERT_TRUE(app->waitForFinished(15000));
  EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app->exitCode(), 1);
  const QString errors = QString::fromLocal8Bit(app->readAllStandardError());
  EXPECT_TRUE(errors.contains(QStringLiteral("Tamsindor needs an X11 desktop session"))) << errors.toStdString();
  // "Reinstalling" comes from Qt's own message when no platform plugin loads. Its absence shows
  // that the program noticed the missing display before Qt gave up.
  EXPECT_FALSE(errors.contains(QStringLiteral("Reinstalling"))) << errors.toStdString();
}

TEST_F(AppUnderStress, ASecondDesktopSessionShowsTheDataWithoutTrackingUntilTheFirstEnds) {
  store.standard().set(QStringLiteral("settings.flushIntervalSeconds"), int64_t{1});
  const uint32_t editorWindow = startX11Client(editor, QStringLiteral("editor"), QStringLiteral("Editor"));
  const uint32_t chatWindow = startX11Client(chat, QStringLiteral("chat"), QStringLiteral("Chat"));
  app = launchOnDisplay(kApp);
  const uint32_t firstWindow = waitForMainWindow(*app);
  ASSERT_NE(firstWindow, 0u);

  // Another desktop session: the same data folder, but not the same session bus.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // On a shared bus a second launch hands over to the first and exits. An address with no bus
  // behind it keeps the two from finding each other, so both stay up.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
  second = launchOnDisplay(kApp, {}, env, QProcess::SeparateChannels);
  const uint32_t secondWindow = waitForMainWindow(*second);
  ASSERT_NE(secondWindow, 0u) << "the second session's program did not come up";
  EXPECT_EQ(second->state(), QProcess::Running);

  activate(editorWindow);
  // Long enough for the editor's session to be stored. The 1.5 s on the chat window then leave
  // time for the write.
  QTest::qWait(6500);
  activate(chatWindow);
  QTest::qWait(1500);
  // Both see the editor's session, and exactly once: only the first stores.
  const auto editorSessions = [&] {
    int n = 0;
    for (const AppUsageRecord& r : todaysRecords()) n += r.appName == QStringLiteral("Editor") ? 1 : 0;
    return n;
  };
  EXPECT_EQ(editorSessions(), 1);

  // The first session ends: the second takes over tracking.
  ::kill(static_cast<pid_t>(app->processId()), SIGTERM);
  // Waiting for the exit lets the first program store its last session before the count below is
  // taken, so that any growth after it comes from the second.
  ASSERT_TRUE(app->waitForFinished(15000));
  // It looks again every 15 s; its running session is stored once it is five seconds long.
  const size_t stored = todaysRecords().size();
  // Up to 15 s until the next look, 5 s of session and about 1 s for the flush make some 21 s,
  // well within the 40 s allowed.
  EXPECT_TRUE(waitFor([&] { return todaysRecords().size() > stored; }, 40000))
      << "the second session did not take over tracking";
  second->terminate();
  ASSERT_TRUE(second->waitForFinished(15000));
  const QString errors = QString::fromLocal8Bit(second->readAllStandardError());
  EXPECT_TRUE(errors.contains(QStringLiteral("tracking runs in another session"))) << errors.toStdString();
}

TEST_F(AppUnderStress, ASessionWhoseLockFileCannotBeOpenedDoesNotTrackSaysWhyAndTracksOnceItCan) {
  // No window is switched after the lock is freed, so the record awaited at the end can only come
  // from this frequent flush.
  store.standard().set(QStringLiteral("settings.flushIntervalSeconds"), int64_t{1});
  // A folder where the lock file belongs: it cannot be opened, by root either.
  const QString lockFile = QFileInfo(store.standard().path()).absolutePath() + QStringLiteral("/tracking.lock");
  // Has to be in place before the launch, or the program could take the lock at startup.
  ASSERT_TRUE(QDir().mkpath(lockFile));
  const uint32_t editorWindow = startX11Client(editor, QStringLiteral("editor"), QStringLiteral("Editor"));
  const uint32_t chatWindow = startX11Client(chat, QStringLiteral("chat"), QStringLiteral("Chat"));
  app = launchOnDisplay(kApp, {}, QProcessEnvironment::systemEnvironment(), QProcess::SeparateChannels);
  ASSERT_NE(waitForMainWindow(*app), 0u);

  activate(editorWindow);
  QTest::qWait(6500);
  activate(chatWindow);
  QTest::qWait(1500);
  // The same switching gives one stored editor session in the test above, so an empty list here
  // means that tracking was off.
  EXPECT_TRUE(todaysRecords().empty()) << "a session that could not take the lock tracked";

  // It looks again every 15 s; its running session is stored once it is five seconds long.
  ASSERT_TRUE(QDir(lockFile).removeRecursively());
  EXPECT_TRUE(waitFor([&] { return !todaysRecords().empty(); }, 40000)) << "tracking did not start once the lock could be taken";
  app->terminate();
  ASSERT_TRUE(app->waitForFinished(15000));
  const QString errors = QString::fromLocal8Bit(app->readAllStandardError());
  const QString told =
      QStringLiteral("Tracking is off in this session: its lock file %1 cannot be opened (a folder is in its place).").arg(lockFile);
  // Exactly one: the reason must be given, with the full path, and not repeated.
  EXPECT_EQ(errors.count(told), 1) << errors.toStdString();
  EXPECT_FALSE(errors.contains(QStringLiteral("tracking runs in another session"))) << errors.toStdString();
}
