// The widget's reader against real store files: present, missing, not a database, locked, and
// holding a value that does not decode. It never writes, and it sees the application's next
// write after any of these.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>

#include "core/codec.h"
#include "core/shared_store.h"
#include "tests/support/temp_store.h"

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

class SnapshotReader : public ::testing::Test {
 protected:
  // Writes as the application does, then lets go of the file (as a quitting application would).
  void write(const QByteArray& data) {
    {
      Defaults suite(Defaults::appGroupPath());
      ASSERT_TRUE(suite.set(SharedStore::kSnapshotKey, data));
    }
    Defaults::resetSharedForTesting();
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

}  // namespace
