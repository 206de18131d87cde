// The widget's reader against real store files: present, missing, not a database, locked,
// holding a value that does not decode, one far too large, and snapshots whose numbers no day
// can have, which the widget's entry holds to what they mean. It never writes, and it sees the
// application's next write after any of these.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <map>
#include <string>

#include "core/codec.h"
#include "core/shared_store.h"
#include "tests/support/temp_store.h"
#include "widget/timeline_provider.h"

using namespace tamsindor;

namespace {

SharedStore::WidgetSnapshot snapshot(int64_t score) {
  SharedStore::WidgetSnapshot s;
  s.score = score;
  s.scoreLabel = QStringLiteral("Good");
  s.productiveTime = 5400.5;
  s.contextSwitches = 17;
  s.longestStreak = 1800;
  s.weekScores = {40, 55, score};
  s.weekDays = std::vector<Date>{Date(7.6e8), Date(7.6e8 + 86400), Date(7.6e8 + 2 * 86400)};
  s.hasData = true;
  s.updatedAt = Date(7.6e8 + 2 * 86400 + 3600.25);
  return s;
}

QByteArray fileDigest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A stored value as any writer might leave it: the good snapshot's fields as JSON text, with
// `changed` in place of some of them.
QByteArray snapshotJson(const std::map<std::string, std::string>& changed = {}) {
  std::map<std::string, std::string> fields = {
      {"score", "64"},          {"scoreLabel", "\"Good\""}, {"productiveTime", "5400.5"},
      {"contextSwitches", "17"}, {"longestStreak", "1800"}, {"weekScores", "[40,55,64]"},
      {"updatedAt", "760003600.25"}, {"hasData", "true"}};
  for (const auto& [key, value] : changed) fields[key] = value;
  QByteArray json = "{";
  for (const auto& [key, value] : fields) {
    if (json.size() > 1) json += ',';
    json += '"' + QByteArray::fromStdString(key) + "\":" + QByteArray::fromStdString(value);
  }
  return json + '}';
}

// A figure of /proc/self/status in KiB, e.g. "VmHWM:", the most memory the process has held.
qint64 memoryKiB(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

// Starts the most-memory figure over from what the process holds now.
bool resetPeakMemory() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

class SnapshotReader : public ::testing::Test {
 protected:
  // Writes as the application does, then lets go of the file (as a quitting application would).
  void write(const QByteArray& data) {
    {
      Defaults suite(Defaults::appGroupPath());
      ASSERT_TRUE(suite.set(SharedStore::kSnapshotKey, data));
    }
  }

  TempStore store;
};

TEST_F(SnapshotReader, ReadsWhatTheApplicationWroteAndWritesNothing) {
  write(codec::encode(snapshot(64)));
  const QString path = Defaults::appGroupPath();
  const QByteArray before = fileDigest(path);
  const QDateTime modified = QFileInfo(path).lastModified();

  const auto read = SharedStore::loadSnapshot();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, snapshot(64));

  EXPECT_EQ(fileDigest(path), before);
  EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST_F(SnapshotReader, MissingSuiteReadsTheStandardDefaultsAndCreatesNothing) {
  const QString suiteFolder = QFileInfo(Defaults::appGroupPath()).absolutePath();
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());
  EXPECT_FALSE(QFileInfo::exists(suiteFolder)) << "the reader made the suite's folder";
  EXPECT_FALSE(QFileInfo::exists(Defaults::standardPath())) << "the reader made the standard defaults";

  // The application writes to its standard defaults when it cannot open the suite.
  {
    Defaults standard(Defaults::standardPath());
    ASSERT_TRUE(standard.set(SharedStore::kSnapshotKey, codec::encode(snapshot(71))));
  }
  const auto read = SharedStore::loadSnapshot();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->score, 71);
}

TEST_F(SnapshotReader, UnreadableValuesReadAsNone) {
  QByteArray missingScore = codec::encode(snapshot(50));
  missingScore.replace("\"score\":50,", "");
  ASSERT_FALSE(missingScore.contains("\"score\""));
  const QByteArray cases[] = {
      QByteArray("not json"),
      QByteArray("{\"score\": 50"),
      missingScore,
      QByteArray("{\"score\":\"50\",\"scoreLabel\":\"Fair\",\"productiveTime\":0,\"contextSwitches\":0,"
                 "\"longestStreak\":0,\"weekScores\":[],\"updatedAt\":0}"),
      QByteArray(),
  };
  for (const QByteArray& value : cases) {
    write(value);
    EXPECT_FALSE(SharedStore::loadSnapshot().has_value()) << value.toStdString();
  }

  // A value of another kind than data (a string with the JSON in it).
  {
    Defaults suite(Defaults::appGroupPath());
    ASSERT_TRUE(suite.set(SharedStore::kSnapshotKey, QString::fromUtf8(codec::encode(snapshot(50)))));
  }
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());

  // The next good write is read again.
  write(codec::encode(snapshot(88)));
  ASSERT_TRUE(SharedStore::loadSnapshot().has_value());
  EXPECT_EQ(SharedStore::loadSnapshot()->score, 88);
}

TEST_F(SnapshotReader, FileThatIsNotADatabaseReadsAsNoneAndStaysAsItWas) {
  const QString path = Defaults::appGroupPath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, '\x5a'));
  }
  const QByteArray before = fileDigest(path);
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());
  EXPECT_EQ(fileDigest(path), before);

  // A database without the table.
  QFile::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());

  // The application starts over with a good store.
  QFile::remove(path);
  write(codec::encode(snapshot(45)));
  ASSERT_TRUE(SharedStore::loadSnapshot().has_value());
}

TEST_F(SnapshotReader, LockedStoreReadsAsNoneUntilTheLockEnds) {
  write(codec::encode(snapshot(30)));
  const QString path = Defaults::appGroupPath();

  // Another program holds the file exclusively, in the middle of a write.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                 "UPDATE defaults SET value = x'00' WHERE key = 'widgetSnapshot';",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  QElapsedTimer waited;
  waited.start();
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());
  EXPECT_LT(waited.elapsed(), 15000) << "the read must give up";

  ASSERT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  write(codec::encode(snapshot(31)));
  const auto read = SharedStore::loadSnapshot();
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->score, 31);
}

// Numbers that no day can have are shown as far as they can be true: scores on the ring, counts
// and durations not below zero, durations not past the day (a January day of 86,400 seconds).
TEST_F(SnapshotReader, HostileNumbersAreHeldToWhatTheFieldsMean) {
  struct Case {
    std::map<std::string, std::string> stored;
    int64_t score = 64;
    double productiveTime = 5400.5;
    int64_t contextSwitches = 17;
    double longestStreak = 1800;
    std::vector<int64_t> weekScores = {40, 55, 64};
  };
  const Case cases[] = {
      {{}},
      {{{"score", "9223372036854775807"}}, 100},
      {{{"score", "-9223372036854775808"}}, 0},
      {{{"score", "101"}}, 100},
      {{{"score", "-1"}}, 0},
      {{{"contextSwitches", "-4"}}, 64, 5400.5, 0},
      {{{"contextSwitches", "-9223372036854775808"}}, 64, 5400.5, 0},
      {{{"productiveTime", "-60"}, {"longestStreak", "-1e300"}}, 64, 0, 17, 0},
      {{{"productiveTime", "1e300"}, {"longestStreak", "86401"}}, 64, 86400, 17, 86400},
      {{{"weekScores", "[-5,250,9223372036854775807,-9223372036854775808,70]"}}, 64, 5400.5, 17, 1800,
       {0, 100, 100, 0, 70}},
  };
  const Date updatedAt(760003600.25);
  for (const Case& c : cases) {
    const QByteArray stored = snapshotJson(c.stored);
    SCOPED_TRACE(stored.toStdString());
    write(stored);
    const std::optional<SharedStore::WidgetSnapshot> read = SharedStore::loadSnapshot();
    ASSERT_TRUE(read.has_value());
    const FocusEntry entry = TamsindorProvider::makeEntry(read, updatedAt);
    EXPECT_EQ(entry.date, updatedAt);
    EXPECT_EQ(entry.score, c.score);
    EXPECT_EQ(entry.productiveTime, c.productiveTime);
    EXPECT_EQ(entry.contextSwitches, c.contextSwitches);
    EXPECT_EQ(entry.longestStreak, c.longestStreak);
    EXPECT_EQ(entry.weekScores, c.weekScores);
    EXPECT_TRUE(entry.hasData);
  }
}

// A snapshot is a few hundred bytes: up to 64 KiB is read, anything larger is unreadable and is
// not even loaded, however large.
TEST_F(SnapshotReader, AValueLargerThanAnySnapshotIsRefusedUnread) {
  const QByteArray good = snapshotJson();
  const qsizetype bound = SharedStore::kMaxSnapshotBytes;
  ASSERT_EQ(bound, 64 * 1024);
  // JSON may end in white space: the same snapshot at exactly the bound, and one byte past it.
  write(good + QByteArray(bound - good.size(), ' '));
  ASSERT_TRUE(SharedStore::loadSnapshot().has_value());
  EXPECT_EQ(SharedStore::loadSnapshot()->score, 64);
  write(good + QByteArray(bound - good.size() + 1, ' '));
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());
  EXPECT_EQ(TamsindorProvider::makeEntry(SharedStore::loadSnapshot(), Date(760003600.25)),
            FocusEntry::fallback(Date(760003600.25)));

  // 64 MiB: the most memory the process holds during the read grows by far less than that.
  write(good + QByteArray(64 << 20, ' '));
  ASSERT_TRUE(resetPeakMemory());
  const qint64 before = memoryKiB("VmHWM:");
  ASSERT_GT(before, 0);
  EXPECT_FALSE(SharedStore::loadSnapshot().has_value());
  EXPECT_LT(memoryKiB("VmHWM:") - before, 16 * 1024) << "the value was read";

  // The application's next good snapshot is read again.
  write(snapshotJson({{"score", "77"}}));
  ASSERT_TRUE(SharedStore::loadSnapshot().has_value());
  EXPECT_EQ(SharedStore::loadSnapshot()->score, 77);
}

}  // namespace
