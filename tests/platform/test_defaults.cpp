// The stored-value layer against real SQLite files in temporary directories.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/stores.h"
#include "platform/defaults.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

// Another tool's view of the file: a plain SQLite connection.
class RawDb {
 public:
  explicit RawDb(const QString& path) {
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db_), SQLITE_OK);
    sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const char* sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, &error), SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
  }
  // The first column of the first row as text ("" when there is no row).
  std::string text(const char* sql, const char* key = nullptr) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), SQLITE_OK) << sql;
    if (key) sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
    std::string result;
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0)) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    return result;
  }
  // Stores `bytes` as the data value under `key`, as this program writes one.
  void setData(const char* key, const QByteArray& bytes) {
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO defaults (key, type, value) VALUES (?1, 'data', ?2)", -1,
                                 &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(s, 2, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
  }
  // The bytes of the value under `key` (null when there is none).
  QByteArray data(const QString& key) {
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT value FROM defaults WHERE key = ?1", -1, &s, nullptr), SQLITE_OK);
    const QByteArray utf8 = key.toUtf8();
    sqlite3_bind_text(s, 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    QByteArray result;
    if (sqlite3_step(s) == SQLITE_ROW) {
      result = QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)), sqlite3_column_bytes(s, 0));
    }
    sqlite3_finalize(s);
    return result;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Open descriptors of this process on `path`: one per live SQLite connection to it.
int openDescriptors(const QString& path) {
  const QString target = QFileInfo(path).canonicalFilePath();
  int count = 0;
  for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files)) {
    if (fd.symLinkTarget() == target) ++count;
  }
  return count;
}

uint64_t bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Values equal bit for bit; any NaN equals any NaN (SQLite keeps no NaN payload).
bool sameValue(const Defaults::Value& a, const Defaults::Value& b) {
  if (a.index() != b.index()) return false;
  const auto sameDouble = [](double x, double y) {
    return std::isnan(x) ? std::isnan(y) : bits(x) == bits(y);
  };
  if (auto* x = std::get_if<double>(&a)) return sameDouble(*x, std::get<double>(b));
  if (auto* x = std::get_if<Date>(&a)) {
    return sameDouble(x->secondsSinceReference, std::get<Date>(b).secondsSinceReference);
  }
  if (auto* x = std::get_if<QByteArray>(&a)) {
    // Empty data must stay data, not turn into a null value.
    return *x == std::get<QByteArray>(b);
  }
  return a == b;
}

class DefaultsTest : public ::testing::Test {
 protected:
  QString file(const QString& name = QStringLiteral("store/defaults.sqlite3")) const {
    return dir_.path() + QLatin1Char('/') + name;
  }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(DefaultsTest, TypedValuesRoundTripExactlyThroughTheFile) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<QString, Defaults::Value>> cases = {
      {"bool.true", true},
      {"bool.false", false},
      {"int.zero", int64_t{0}},
      {"int.min", std::numeric_limits<int64_t>::min()},
      {"int.max", std::numeric_limits<int64_t>::max()},
      {"double.negative", -1234.5678901234567},
      {"double.negativeZero", -0.0},
      {"double.tiny", 4.9406564584124654e-324},
      {"double.max", std::numeric_limits<double>::max()},
      {"double.inf", -inf},
      {"double.nan", nan},
      {"double.third", 1.0 / 3.0},
      {"string.empty", QString()},
      {"string.unicode", QStringLiteral("Stra\u00dfe \u2713 \u65e5\u672c \U0001F600")},
      {"string.nul", QString(QStringLiteral("a\0b").data(), 3)},
      {"data.empty", QByteArray()},
      {"data.binary", QByteArray("\0\xff\x01 x", 5)},
      {"date.fraction", Date(763123456.123456789)},
      {"date.beforeReference", Date(-0.000123)},
      {"date.nan", Date(nan)},
      {"key with 'quotes'; DROP TABLE defaults; --", QStringLiteral("still safe")},
  };
  {
    Defaults store(file());
    ASSERT_TRUE(store.isOpen());
    for (const auto& [key, value] : cases) EXPECT_TRUE(store.set(key, value)) << key.toStdString();
  }
  Defaults reopened(file());
  for (const auto& [key, value] : cases) {
    SCOPED_TRACE(key.toStdString());
    const auto read = reopened.value(key);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(sameValue(*read, value));
    EXPECT_EQ(reopened.type(key), std::optional(static_cast<Defaults::Type>(value.index())));
  }
  EXPECT_EQ(reopened.dataValue("data.empty"), std::optional(QByteArray()));
  EXPECT_EQ(reopened.stringValue("string.empty"), std::optional(QString()));
  EXPECT_EQ(reopened.keys().size(), static_cast<qsizetype>(cases.size()));
}

TEST_F(DefaultsTest, FileLayoutIsTheDocumentedOne) {
  {
    Defaults store(file());
    store.set("b", true);
    store.set("i", int64_t{7});
    store.set("d", 2.0);
    store.set("s", QStringLiteral("x"));
    store.set("x", QByteArray("x"));
    store.set("t", Date(1.5));
  }
  RawDb raw(file());
  EXPECT_EQ(raw.text("SELECT sql FROM sqlite_master WHERE name = 'defaults'"),
            "CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value BLOB)");
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
  const std::vector<std::tuple<const char*, const char*, const char*, const char*>> rows = {
      {"b", "bool", "integer", "1"},   {"i", "int", "integer", "7"}, {"d", "double", "real", "2.0"},
      {"s", "string", "text", "x"},    {"x", "data", "blob", "x"},   {"t", "date", "real", "1.5"},
  };
  for (const auto& [key, type, storageClass, text] : rows) {
    SCOPED_TRACE(key);
    EXPECT_EQ(raw.text("SELECT type FROM defaults WHERE key = ?1", key), type);
    EXPECT_EQ(raw.text("SELECT typeof(value) FROM defaults WHERE key = ?1", key), storageClass);
    EXPECT_EQ(raw.text("SELECT CAST(value AS TEXT) FROM defaults WHERE key = ?1", key), text);
  }
}

// Whether the database file alone, without its write-ahead log, holds `key`: what a checkpoint
// has copied there.
bool databaseFileHolds(const QString& path, const char* key) {
  const QString copy = path + QStringLiteral(".copy");
  QFile::remove(copy);
  if (!QFile::copy(path, copy)) return false;
  const auto removeCopy = qScopeGuard([&copy] {
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(copy + QLatin1String(suffix));
  });
  sqlite3* db = nullptr;
  bool found = false;
  if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM defaults WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, key, -1, SQLITE_TRANSIENT);
      found = sqlite3_step(s) == SQLITE_ROW;
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return found;
}

TEST_F(DefaultsTest, CommitsAreSeenAtOnceAndReachTheDatabaseFileAtACheckpointOrPastTheBound) {
  Defaults store(file());
  const QByteArray day(450 * 1024, 'd');
  ASSERT_TRUE(store.set("day", day));
  {
    // Another connection, as another thread or the widget's process has.
    RawDb other(file());
    EXPECT_EQ(other.text("SELECT length(value) FROM defaults WHERE key = ?1", "day"), std::to_string(day.size()));
  }
  // Durable in the log, not yet copied into the database file.
  EXPECT_FALSE(databaseFileHolds(file(), "day"));
  EXPECT_TRUE(store.checkpoint());
  EXPECT_TRUE(databaseFileHolds(file(), "day"));

  // Values of a quarter of the bound each: the commit that takes the log past it copies it.
  const QByteArray quarter(Defaults::kCheckpointPages / 4 * 4096, 'q');
  for (const char* key : {"q1", "q2", "q3"}) ASSERT_TRUE(store.set(key, quarter));
  EXPECT_FALSE(databaseFileHolds(file(), "q1"));
  ASSERT_TRUE(store.set("q4", quarter));
  ASSERT_TRUE(store.set("q5", quarter));
  EXPECT_TRUE(databaseFileHolds(file(), "q1"));
  EXPECT_EQ(store.dataValue("q5"), quarter);

  // The program falling quiet checkpoints too; a read-only store never does.
  ASSERT_TRUE(store.set("late", QByteArray("x")));
  store.releaseCachedPages();
  EXPECT_TRUE(databaseFileHolds(file(), "late"));
  EXPECT_FALSE(Defaults(file(), true).checkpoint());
}

TEST_F(DefaultsTest, ValuesOfAnotherTypeOrAnUnfittingClassReadAsAbsent) {
  Defaults store(file());
  store.set("int", int64_t{3});
  store.set("double", 2.5);
  EXPECT_FALSE(store.boolValue("int"));
  EXPECT_FALSE(store.doubleValue("int"));
  EXPECT_FALSE(store.stringValue("int"));
  EXPECT_FALSE(store.dateValue("double"));
  EXPECT_FALSE(store.intValue("double"));
  EXPECT_EQ(store.numberValue("int"), std::optional(3.0));
  EXPECT_EQ(store.numberValue("double"), std::optional(2.5));
  EXPECT_FALSE(store.numberValue("missing"));

  // Rows as other tools may write them.
  RawDb raw(file());
  raw.exec(
      "INSERT INTO defaults VALUES"
      " ('intAsDouble', 'double', 3), ('bigIntAsDate', 'date', 9007199254740993),"
      " ('blobString', 'string', X'41'), ('textBool', 'bool', 'yes'), ('realInt', 'int', 2.5),"
      " ('textData', 'data', 'abc'), ('unknownType', 'float', 1.0), ('nullString', 'string', NULL),"
      " ('intData', 'data', 5)");
  EXPECT_EQ(store.doubleValue("intAsDouble"), std::optional(3.0));
  EXPECT_EQ(store.dateValue("bigIntAsDate"), std::optional(Date(9007199254740992.0)));
  for (const char* key : {"blobString", "textBool", "realInt", "textData", "unknownType", "nullString", "intData"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(store.value(key).has_value());
    EXPECT_FALSE(store.contains(key));
  }
}

TEST_F(DefaultsTest, RemoveDeletesOnlyThatKey) {
  Defaults store(file());
  store.set("a", int64_t{1});
  store.set("ab", int64_t{2});
  EXPECT_TRUE(store.remove("a"));
  EXPECT_FALSE(store.contains("a"));
  EXPECT_EQ(store.intValue("ab"), std::optional<int64_t>(2));
  EXPECT_TRUE(store.remove("never-there"));
}

TEST_F(DefaultsTest, PrefixesAreCaseSensitiveAndHaveNoWildcards) {
  Defaults store(file());
  const QStringList all = {"Daily_x", "daily", "dailyX", "daily_", "daily_%", "daily_2025-03-07",
                           "daily_2025-03-08", "dailz", "a*b", "a_b", "aXb", "\u00e9a", "\u00eaa"};
  for (const QString& key : all) store.set(key, true);

  const std::vector<std::pair<QString, QStringList>> listings = {
      {"daily_", {"daily_", "daily_%", "daily_2025-03-07", "daily_2025-03-08"}},
      {"daily_%", {"daily_%"}},
      {"Daily", {"Daily_x"}},
      {"a*", {"a*b"}},
      {"a_", {"a_b"}},
      {"\u00e9", {"\u00e9a"}},
      {"nothing", {}},
  };
  for (const auto& [prefix, expected] : listings) {
    EXPECT_EQ(store.keys(prefix), expected) << prefix.toStdString();
  }
  QStringList sorted = all;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
  EXPECT_EQ(store.keys(), sorted);

  EXPECT_TRUE(store.removeKeysWithPrefix("daily_", {"daily_2025-03-08", "dailyX"}));
  EXPECT_EQ(store.keys("dai"), (QStringList{"daily", "dailyX", "daily_2025-03-08", "dailz"}));
  EXPECT_TRUE(store.contains("Daily_x"));
}

TEST_F(DefaultsTest, ManyThreadsReadAndWriteAtOnceAndCloseTheirConnections) {
  constexpr int kThreads = 8;
  constexpr int kOps = 200;
  // Made on a thread that then ends, so that this thread holds no connection: SQLite keeps a
  // closed descriptor open while another connection of the process still locks the file.
  std::unique_ptr<Defaults> store;
  std::thread([&] { store = std::make_unique<Defaults>(file()); }).join();
  ASSERT_TRUE(store->isOpen());
  EXPECT_EQ(openDescriptors(file()), 0);

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kOps; ++i) {
        const QString key = QStringLiteral("t%1_%2").arg(t).arg(i);
        if (!store->set(key, int64_t{i})) ++failures;
        if (store->intValue(key) != std::optional<int64_t>(i)) ++failures;
        // Reads of the other threads' keys see either nothing yet or the value written.
        const auto other = store->intValue(QStringLiteral("t%1_%2").arg((t + 1) % kThreads).arg(i));
        if (other && *other != i) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // Every thread closed its connection when it ended, though the store lives on.
  EXPECT_EQ(openDescriptors(file()), 0);

  EXPECT_EQ(store->keys("t").size(), kThreads * kOps);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kOps; ++i) {
      ASSERT_EQ(store->intValue(QStringLiteral("t%1_%2").arg(t).arg(i)), std::optional<int64_t>(i));
    }
  }
  EXPECT_EQ(openDescriptors(file()), 1);
  store.reset();
  EXPECT_EQ(openDescriptors(file()), 0);
}

TEST_F(DefaultsTest, DestroyingTheStoreClosesConnectionsOfLiveThreads) {
  auto store = std::make_unique<Defaults>(file());
  store->set("k", int64_t{1});
  std::mutex mutex;
  std::condition_variable cv;
  int stage = 0;
  std::optional<int64_t> seen;
  std::thread worker([&] {
    seen = store->intValue("k");
    std::unique_lock lock(mutex);
    stage = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 2; });
    // The thread ends after its store is gone: its cache must not touch the closed handle.
  });
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return stage == 1; });
  }
  EXPECT_EQ(openDescriptors(file()), 2);
  store.reset();
  EXPECT_EQ(openDescriptors(file()), 0);
  {
    std::lock_guard lock(mutex);
    stage = 2;
  }
  cv.notify_all();
  worker.join();
  EXPECT_EQ(seen, std::optional<int64_t>(1));
}

TEST_F(DefaultsTest, ReleasingCachedPagesEmptiesEveryThreadsCacheAndValuesStillRead) {
  Defaults store(file());
  // An overflow chain of many pages: the main thread's cache holds all of it, a load thread's
  // smaller cache fills up with it.
  const QByteArray big(200 * 1024, 'x');
  ASSERT_TRUE(store.set("big", big));
  ASSERT_TRUE(store.set("small", int64_t{7}));
  const auto readBoth = [&] {
    return store.dataValue("big") == big && store.intValue("small") == std::optional<int64_t>(7);
  };
  std::mutex mutex;
  std::condition_variable cv;
  int stage = 0;
  bool workerRead = false;
  bool workerReadAgain = false;
  // A second thread keeps its own connection, with its own cache, until the end.
  std::thread worker([&] {
    workerRead = readBoth();
    std::unique_lock lock(mutex);
    stage = 1;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 2; });
    workerReadAgain = readBoth();
    stage = 3;
    cv.notify_all();
  });
  ASSERT_TRUE(readBoth());
  {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return stage == 1; });
  }
  ASSERT_TRUE(workerRead);
  const qint64 cached = store.cachedPageBytes();
  EXPECT_GT(cached, big.size() + 32 * 1024);

  // Less than either thread's cache held is left.
  store.releaseCachedPages();
  EXPECT_LT(store.cachedPageBytes(), 16 * 1024);

  EXPECT_TRUE(readBoth());
  {
    std::unique_lock lock(mutex);
    stage = 2;
    cv.notify_all();
    cv.wait(lock, [&] { return stage == 3; });
  }
  worker.join();
  EXPECT_TRUE(workerReadAgain);
  // Writes go on as before.
  EXPECT_TRUE(store.set("small", int64_t{8}));
  EXPECT_EQ(store.intValue("small"), std::optional<int64_t>(8));
}

TEST_F(DefaultsTest, ASecondProcessWritesWhileThisOneReadsAndWrites) {
  constexpr int kCount = 300;
  Defaults store(file());
  ASSERT_TRUE(store.isOpen());
  const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/defaults_writer_helper");
  ASSERT_TRUE(QFileInfo(helper).isExecutable()) << helper.toStdString();
  QProcess process;
  process.start(helper, {file(), QStringLiteral("proc_"), QString::number(kCount)});
  ASSERT_TRUE(process.waitForStarted());

  int written = 0;
  bool consistent = true;
  QElapsedTimer elapsed;
  elapsed.start();
  while ((written < kCount || process.state() != QProcess::NotRunning) && elapsed.elapsed() < 60000) {
    if (written < kCount) {
      if (!store.set(QStringLiteral("main_%1").arg(written), int64_t{written})) break;
      ++written;
    } else {
      process.waitForFinished(50);
    }
    for (const QString& key : store.keys("proc_")) {
      if (store.intValue(key) != std::optional<int64_t>(key.mid(5).toLongLong())) consistent = false;
    }
  }
  ASSERT_EQ(process.state(), QProcess::NotRunning);
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(written, kCount);
  EXPECT_TRUE(consistent);
  EXPECT_EQ(store.keys("proc_").size(), kCount);
  EXPECT_EQ(store.keys("main_").size(), kCount);
  EXPECT_EQ(store.intValue("proc_299"), std::optional<int64_t>(299));
}

TEST_F(DefaultsTest, ReadOnlyStoreNeverCreatesOrWrites) {
  const QString missing = file(QStringLiteral("absent/defaults.sqlite3"));
  Defaults none(missing, /*readOnly=*/true);
  EXPECT_FALSE(none.isOpen());
  EXPECT_FALSE(none.value("k"));
  EXPECT_TRUE(none.keys().isEmpty());
  EXPECT_FALSE(none.set("k", true));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(missing).absolutePath()));

  {
    Defaults writer(file());
    writer.set("k", int64_t{1});
    writer.set("daily_1", int64_t{1});
  }
  {
    // No writer running (the file's WAL side files are gone): still readable.
    Defaults reader(file(), /*readOnly=*/true);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.intValue("k"), std::optional<int64_t>(1));
  }
  Defaults writer(file());
  Defaults reader(file(), /*readOnly=*/true);
  ASSERT_TRUE(reader.isOpen());
  QSignalSpy spy(&reader, &Defaults::valueChanged);
  EXPECT_EQ(reader.intValue("k"), std::optional<int64_t>(1));
  EXPECT_FALSE(reader.set("k", int64_t{2}));
  EXPECT_FALSE(reader.remove("k"));
  EXPECT_FALSE(reader.removeKeysWithPrefix("daily_"));
  EXPECT_FALSE(reader.setDataKeepingUnreadable("k", "x", [](const QByteArray&) { return true; }));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(reader.keys(), (QStringList{"daily_1", "k"}));
  // The writer's later changes are visible to the open reader.
  writer.set("k", int64_t{3});
  EXPECT_EQ(reader.intValue("k"), std::optional<int64_t>(3));
}

TEST_F(DefaultsTest, ACorruptFileIsNotOpenAndIsLeftAlone) {
  QDir().mkpath(QFileInfo(file()).absolutePath());
  QByteArray garbage(8192, '\x5a');
  garbage.replace(0, 16, "not a database!!");
  {
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
  }
  for (bool readOnly : {false, true}) {
    Defaults store(file(), readOnly);
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.value("k"));
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(store.set("k", true));
  }
  QFile f(file());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), garbage);
}

TEST_F(DefaultsTest, WritesFailWhenTheFileStaysLockedPastTheTimeout) {
  Defaults store(file());
  store.set("k", int64_t{1});
  RawDb other(file());
  other.exec("BEGIN IMMEDIATE");
  QSignalSpy spy(&store, &Defaults::valueChanged);
  EXPECT_FALSE(store.set("k", int64_t{2}));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(store.intValue("k"), std::optional<int64_t>(1));  // readers are not blocked
  other.exec("COMMIT");
  EXPECT_TRUE(store.set("k", int64_t{2}));
}

TEST_F(DefaultsTest, SavingDataKeepsAnUnreadableOldValue) {
  const auto isJsonList = [](const QByteArray& d) { return d.startsWith('['); };
  struct Case {
    const char* name;
    std::optional<Defaults::Value> old;
    std::optional<QByteArray> kept;
  };
  const std::vector<Case> cases = {
      {"absent", std::nullopt, std::nullopt},
      {"readable data", QByteArray("[1]"), std::nullopt},
      {"unreadable data", QByteArray("{broken\0", 8), QByteArray("{broken\0", 8)},
      {"empty data", QByteArray(), QByteArray()},
      {"string", QStringLiteral("[\u00e9]"), QByteArray("[\xc3\xa9]")},
      {"int", int64_t{-42}, QByteArray("-42")},
      {"bool", true, QByteArray("true")},
      {"double", 0.1, QByteArray("0.10000000000000001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults store(file(QString::fromUtf8(c.name) + QStringLiteral(".sqlite3")));
    if (c.old) store.set("goals", *c.old);
    QSignalSpy spy(&store, &Defaults::valueChanged);
    EXPECT_TRUE(store.setDataKeepingUnreadable("goals", "[2]", isJsonList));
    EXPECT_EQ(store.dataValue("goals"), std::optional(QByteArray("[2]")));
    EXPECT_EQ(store.dataValue("goals.unreadable"), c.kept);
    QStringList changed;
    for (const auto& args : spy) changed.append(args.at(0).toString());
    EXPECT_EQ(changed, (c.kept ? QStringList{"goals.unreadable", "goals"} : QStringList{"goals"}));
  }

  // Each distinct unreadable value keeps a copy of its own; the same bytes are kept once, and
  // a readable save leaves the copies alone.
  Defaults store(file());
  const auto saveOver = [&](const QByteArray& unreadable, const QByteArray& data) {
    store.set("daily", unreadable);
    EXPECT_TRUE(store.setDataKeepingUnreadable("daily", data, isJsonList));
  };
  saveOver("bad1", "[1]");
  saveOver("bad2", "[2]");
  saveOver("bad1", "[3]");
  saveOver("bad3", "[4]");
  EXPECT_TRUE(store.setDataKeepingUnreadable("daily", "[5]", isJsonList));
  EXPECT_EQ(store.keys("daily"), (QStringList{"daily", "daily.unreadable", "daily.unreadable.2", "daily.unreadable.3"}));
  EXPECT_EQ(store.dataValue("daily.unreadable"), std::optional(QByteArray("bad1")));
  EXPECT_EQ(store.dataValue("daily.unreadable.2"), std::optional(QByteArray("bad2")));
  EXPECT_EQ(store.dataValue("daily.unreadable.3"), std::optional(QByteArray("bad3")));
  EXPECT_EQ(store.dataValue("daily"), std::optional(QByteArray("[5]")));

  // A row another tool wrote with an unfitting class is not readable either: it is kept.
  RawDb(file()).exec("UPDATE defaults SET value = 'as text' WHERE key = 'daily'");
  store.setDataKeepingUnreadable("daily", "[6]", isJsonList);
  EXPECT_EQ(store.dataValue("daily.unreadable.4"), std::optional(QByteArray("as text")));
}

// The value a save wrote is its caller's own: the next save on the same thread does not read it
// back, unless the key was written again on this thread, or anything was written to the file by
// another thread's connection or another process, when the stored value is checked again.
TEST_F(DefaultsTest, ASavedValueIsCheckedAgainOnlyOnceTheFileHasChangedSince) {
  Defaults store(file());
  int checks = 0;
  const auto save = [&](const char* key, const QByteArray& data) {
    EXPECT_TRUE(store.setDataKeepingUnreadable(key, data, [&checks](const QByteArray& d) {
      ++checks;
      return d.startsWith('[');
    }));
  };
  const auto checksFor = [&](const std::function<void()>& between, const char* key = "daily") {
    save("daily", "[1]");
    between();
    const int before = checks;
    save(key, "[2]");
    return checks - before;
  };
  store.set("daily", QByteArray("[0]"));
  store.set("other", QByteArray("[0]"));
  EXPECT_EQ(checksFor([] {}), 0);
  EXPECT_EQ(checksFor([] {}, "other"), 1);
  EXPECT_EQ(checksFor([&] { store.set("unrelated", true); }), 0);
  EXPECT_EQ(checksFor([&] { store.set("daily", QByteArray("[9]")); }), 1);
  EXPECT_EQ(checksFor([&] { store.removeAndSet({}, {"daily"}, {{"daily", QByteArray("[8]")}}); }), 1);
  EXPECT_EQ(checksFor([&] { RawDb(file()).exec("UPDATE defaults SET value = 'x' WHERE key = 'unrelated'"); }), 1);
  EXPECT_EQ(checksFor([&] { std::thread([&] { store.set("unrelated", false); }).join(); }), 1);

  // Bytes another process put there since are kept aside, not overwritten.
  save("daily", "[3]");
  RawDb(file()).exec("UPDATE defaults SET value = 'broken' WHERE key = 'daily'");
  save("daily", "[4]");
  EXPECT_EQ(store.dataValue("daily.unreadable"), std::optional(QByteArray("broken")));
  EXPECT_EQ(store.dataValue("daily"), std::optional(QByteArray("[4]")));
}

TEST_F(DefaultsTest, ValueChangedFollowsEverySuccessfulWrite) {
  Defaults store(file());
  QSignalSpy spy(&store, &Defaults::valueChanged);
  store.set("a", int64_t{1});
  store.set("p_1", true);
  store.set("p_2", true);
  store.set("p_3", true);
  store.remove("a");
  store.removeKeysWithPrefix("p_", {"p_2"});
  QStringList changed;
  for (const auto& args : spy) changed.append(args.at(0).toString());
  EXPECT_EQ(changed, (QStringList{"a", "p_1", "p_2", "p_3", "a", "p_1", "p_3"}));

  // A store that could not open reports failure and no change.
  QFile blocker(file(QStringLiteral("blocked")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  Defaults broken(file(QStringLiteral("blocked/defaults.sqlite3")));
  QSignalSpy brokenSpy(&broken, &Defaults::valueChanged);
  EXPECT_FALSE(broken.isOpen());
  EXPECT_FALSE(broken.set("a", true));
  EXPECT_FALSE(broken.remove("a"));
  EXPECT_EQ(brokenSpy.count(), 0);
}

TEST_F(DefaultsTest, AnUnsyncedWriteIsOneCommitThatOthersSeeAtOnce) {
  Defaults store(file());
  ASSERT_TRUE(store.set("kept", int64_t{1}));
  QSignalSpy spy(&store, &Defaults::valueChanged);
  ASSERT_TRUE(store.setUnsynced({{"snapshot", QByteArray("{}")}, {"at", Date(5.0)}}));
  QStringList changed;
  for (const auto& args : spy) changed.append(args.at(0).toString());
  EXPECT_EQ(changed, (QStringList{"snapshot", "at"}));
  RawDb other(file());
  EXPECT_EQ(other.text("SELECT count(*) FROM defaults"), "3");
  EXPECT_EQ(Defaults(file(), true).dataValue("snapshot"), QByteArray("{}"));
  // The writes after it are made as ever.
  ASSERT_TRUE(store.set("kept", int64_t{2}));
  EXPECT_EQ(other.text("SELECT value FROM defaults WHERE key = ?1", "kept"), "2");
  EXPECT_FALSE(Defaults(file(), true).setUnsynced({{"snapshot", QByteArray("[]")}}));
  EXPECT_EQ(store.dataValue("snapshot"), QByteArray("{}"));
}

TEST_F(DefaultsTest, ConditionalWritesAreMadeOnlyWhileTheCounterHoldsTheirValue) {
  using W = Defaults::WriteResult;
  struct Case {
    const char* name;
    std::function<void(RawDb&)> counter;  // what lies under "gen" before the write
    int64_t expected;                     // the value the write is conditioned on
    bool holds;
  };
  const std::vector<Case> cases = {
      {"absent counts as 0", [](RawDb&) {}, 0, true},
      {"absent is not 1", [](RawDb&) {}, 1, false},
      {"the stored int", [](RawDb& db) { db.exec("INSERT INTO defaults VALUES ('gen', 'int', 7)"); }, 7, true},
      {"another int", [](RawDb& db) { db.exec("INSERT INTO defaults VALUES ('gen', 'int', 7)"); }, 6, false},
      {"text counts as 0", [](RawDb& db) { db.exec("INSERT INTO defaults VALUES ('gen', 'string', '7')"); }, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(QString::fromLatin1(c.name) + QStringLiteral("/defaults.sqlite3"));
    StoreHealth health;
    Defaults store(path, false, &health);
    ASSERT_TRUE(store.set("p_1", true));
    ASSERT_TRUE(store.set("d", QByteArray("old")));
    {
      RawDb raw(path);
      c.counter(raw);
    }
    QSignalSpy changed(&store, &Defaults::valueChanged);
    const Defaults::Condition condition{QStringLiteral("gen"), c.expected};
    const W expected = c.holds ? W::written : W::conditionUnmet;
    EXPECT_EQ(store.setDataKeepingUnreadableIf(condition, "d", "new", {}, {{"alongside", true}}), expected);
    EXPECT_EQ(store.removeAndSetIf(condition, {"p_"}, {}, {{"gen", int64_t{c.expected + 1}}}), expected);
    if (c.holds) {
      EXPECT_EQ(store.dataValue("d"), std::optional(QByteArray("new")));
      EXPECT_TRUE(store.contains("alongside"));
      EXPECT_FALSE(store.contains("p_1"));
      EXPECT_EQ(store.intValue("gen"), c.expected + 1);
    } else {
      // Nothing of either write, no change announced, and no failure of the store.
      EXPECT_EQ(store.dataValue("d"), std::optional(QByteArray("old")));
      EXPECT_FALSE(store.contains("alongside"));
      EXPECT_TRUE(store.contains("p_1"));
      EXPECT_EQ(changed.count(), 0);
      EXPECT_TRUE(health.problems().empty());
    }
  }
  // A store that refuses the write says so, not that the condition failed.
  Defaults store(file());
  RawDb(file()).exec("CREATE TRIGGER full BEFORE INSERT ON defaults BEGIN SELECT RAISE(ABORT, 'full'); END");
  const int64_t now = store.intValue("gen").value_or(0);
  EXPECT_EQ(store.removeAndSetIf({QStringLiteral("gen"), now}, {}, {}, {{"x", true}}), W::refused);
  EXPECT_EQ(store.setDataKeepingUnreadableIf({QStringLiteral("gen"), now}, "y", "[1]", {}), W::refused);
  RawDb(file()).exec("DROP TRIGGER full");
  store.set("k", true);
}

TEST(SharedDefaults, LiveUnderTheDataHomeAndTheSuiteFallsBackUntilItOpens) {
  TempStore temp;
  EXPECT_EQ(Defaults::standardPath(), temp.dataHome() + "/com.halvoro.Tamsindor/defaults.sqlite3");
  EXPECT_EQ(Defaults::appGroupPath(), temp.dataHome() + "/7WQ3KD9ZPX.group.com.halvoro.Tamsindor/defaults.sqlite3");

  // The stores as the program opens them, with a file where the suite's folder belongs: the
  // suite cannot open, and the standard store serves in its place.
  temp.close();
  const QString suiteFolder = QFileInfo(Defaults::appGroupPath()).absolutePath();
  ASSERT_TRUE(QDir(suiteFolder).removeRecursively());
  {
    QFile blocker(suiteFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  auto now = std::chrono::steady_clock::now();
  Defaults::setReopenClockForTesting([&now] { return now; });
  const auto realClock = qScopeGuard([] { Defaults::setReopenClockForTesting({}); });
  Defaults standard(Defaults::standardPath());
  Defaults suiteStore(Defaults::appGroupPath());
  const Stores stores(standard, suiteStore);
  EXPECT_FALSE(suiteStore.isOpen());
  EXPECT_EQ(&stores.suite(), &standard);
  EXPECT_EQ(&stores.suiteStore(), &suiteStore);

  // Once the path is usable the suite opens at its next try, a reopen interval after the last.
  ASSERT_TRUE(QFile::remove(suiteFolder));
  EXPECT_EQ(&stores.suite(), &standard) << "tried again within the interval";
  now += Defaults::kReopenInterval;
  Defaults& suite = stores.suite();
  EXPECT_EQ(&suite, &suiteStore);
  EXPECT_EQ(suite.path(), Defaults::appGroupPath());
  EXPECT_TRUE(suite.isOpen());
  EXPECT_TRUE(suite.set("inSuite", true));
  EXPECT_TRUE(standard.set("inStandard", true));
  EXPECT_FALSE(standard.contains("inSuite"));
  EXPECT_TRUE(QFileInfo::exists(Defaults::appGroupPath()));
  EXPECT_TRUE(QFileInfo::exists(Defaults::standardPath()));

  // Many threads asking at once all get the suite.
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::set<Defaults*> seen;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      Defaults* d = &stores.suite();
      d->set("fromThread", true);
      std::lock_guard lock(mutex);
      seen.insert(d);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(seen, std::set<Defaults*>{&suiteStore});
  EXPECT_EQ(suite.boolValue("inSuite"), std::optional(true));
}

TEST(SharedDefaults, TempStoreRestoresTheEnvironment) {
  const QByteArray before = qgetenv("XDG_DATA_HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
  QString inside;
  {
    TempStore temp;
    inside = Defaults::standardPath();
    EXPECT_TRUE(inside.startsWith(temp.dir()));
    EXPECT_TRUE(temp.standard().set("k", true));
  }
  EXPECT_EQ(qEnvironmentVariableIsSet("XDG_DATA_HOME"), wasSet);
  EXPECT_EQ(qgetenv("XDG_DATA_HOME"), before);
  EXPECT_NE(Defaults::standardPath(), inside);
}

TEST_F(DefaultsTest, AbsentIsToldFromUnreadableAndTheStampFollowsReplacements) {
  Defaults store(file());
  EXPECT_EQ(store.hasRow("flag"), std::optional(false));
  EXPECT_EQ(store.rowStamp("flag"), std::optional(QByteArray()));
  store.set("flag", int64_t{1});
  EXPECT_EQ(store.hasRow("flag"), std::optional(true));  // of whatever type
  const auto first = store.rowStamp("flag");
  ASSERT_TRUE(first && !first->isEmpty());
  store.set("flag", QByteArray("longer value"));
  EXPECT_NE(store.rowStamp("flag"), first);

  QDir().mkpath(dir_.path() + QStringLiteral("/garbage"));
  {
    QFile f(file(QStringLiteral("garbage/defaults.sqlite3")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  Defaults broken(file(QStringLiteral("garbage/defaults.sqlite3")));
  EXPECT_EQ(broken.hasRow("flag"), std::nullopt);
  EXPECT_EQ(broken.rowStamp("flag"), std::nullopt);
}

TEST_F(DefaultsTest, TextsKeepALeadingByteOrderMark) {
  Defaults store(file());
  const QString text = QStringLiteral("\ufeff\ufeffEditor");
  const QString key = QStringLiteral("\ufeffkey");
  for (int save = 0; save < 3; ++save) {
    ASSERT_TRUE(store.set(key, store.stringValue(key).value_or(text)));
  }
  EXPECT_EQ(store.stringValue(key), text);
  EXPECT_EQ(store.keys(), QStringList{key});
}

TEST_F(DefaultsTest, FailuresNameTheFileAndReasonAndRecoveryIsTold) {
  StoreHealth health;
  QSignalSpy recovered(&health, &StoreHealth::recovered);
  const auto problemOf = [&](const QString& path) -> std::optional<QString> {
    for (const StoreHealth::Problem& p : health.problems()) {
      if (p.path == path) return p.reason;
    }
    return std::nullopt;
  };

  // A store that refuses writes (as a full disk would), then takes them again.
  Defaults store(file(), false, &health);
  ASSERT_TRUE(store.set("k", int64_t{1}));
  RawDb(file()).exec("CREATE TRIGGER full BEFORE INSERT ON defaults BEGIN SELECT RAISE(ABORT, 'full'); END");
  EXPECT_FALSE(store.set("k", int64_t{2}));
  EXPECT_FALSE(store.setDataKeepingUnreadable("d", "[1]", {}));
  EXPECT_TRUE(problemOf(file()).has_value());
  RawDb(file()).exec("DROP TRIGGER full");
  EXPECT_TRUE(store.set("k", int64_t{3}));
  EXPECT_FALSE(problemOf(file()).has_value());
  ASSERT_EQ(recovered.count(), 1);
  EXPECT_EQ(recovered.at(0).at(0).toString(), file());

  // A file that is not a database: not open, the reason is said, and once it is moved away the
  // store opens by itself at a later write, tried again at most once in each interval.
  auto now = std::chrono::steady_clock::now();
  Defaults::setReopenClockForTesting([&now] { return now; });
  const auto realClock = qScopeGuard([] { Defaults::setReopenClockForTesting({}); });
  const QString path = file(QStringLiteral("other/defaults.sqlite3"));
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
  }
  Defaults broken(path, false, &health);
  EXPECT_FALSE(broken.isOpen());
  EXPECT_FALSE(broken.set("k", true));
  EXPECT_EQ(problemOf(path), QStringLiteral("the file is not a SQLite database"));
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_FALSE(broken.createdStore());
  now += Defaults::kReopenInterval - std::chrono::milliseconds(1);
  EXPECT_FALSE(broken.set("k", true)) << "opened again within the interval";
  EXPECT_FALSE(broken.isOpen());
  now += std::chrono::milliseconds(1);
  EXPECT_TRUE(broken.set("k", true));
  EXPECT_TRUE(broken.isOpen());
  // The store that took the broken file's place is new: nothing in it was written before.
  EXPECT_TRUE(broken.createdStore());
  EXPECT_FALSE(problemOf(path).has_value());
  EXPECT_EQ(recovered.count(), 2);
}

TEST_F(DefaultsTest, AnImmutableFileOpensButItsWritesFailAsReadOnly) {
  {
    Defaults store(file());
    ASSERT_TRUE(store.set("k", true));
  }
  if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file()}) != 0) {
    GTEST_SKIP() << "chattr +i is not permitted here";
  }
  StoreHealth health;
  Defaults store(file(), false, &health);
  const bool written = store.set("k", false);
  QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file()});
  EXPECT_FALSE(written);
  EXPECT_EQ(store.boolValue("k"), std::optional(true));
  bool named = false;
  for (const StoreHealth::Problem& p : health.problems()) {
    if (p.path == file()) named = p.reason.contains(QStringLiteral("read-only")) || p.reason.contains(QStringLiteral("cannot be opened"));
  }
  EXPECT_TRUE(named);
}

TEST_F(DefaultsTest, OnlyTheObjectThatMadeTheStoreSaysItCreatedIt) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> before;
    bool readOnly;
    bool created;
  };
  const auto writeFile = [](const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const std::vector<Case> cases = {
      {"no file, no folder", [](const QString&) {}, false, true},
      {"an empty file", [&](const QString& path) { writeFile(path, {}); }, false, true},
      {"a database without the table",
       [&](const QString& path) {
         writeFile(path, {});
         RawDb(path).exec("CREATE TABLE other (x)");
       },
       false, true},
      {"a store made earlier, never written", [](const QString& path) { Defaults earlier(path); }, false, false},
      {"a store with values", [](const QString& path) { Defaults(path).set("k", true); }, false, false},
      {"a store opened read-only", [](const QString& path) { Defaults(path).set("k", true); }, true, false},
      {"no file, read-only", [](const QString&) {}, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = file(QStringLiteral("case%1/defaults.sqlite3").arg(++n));
    c.before(path);
    Defaults store(path, c.readOnly);
    EXPECT_EQ(store.createdStore(), c.created);
    // Any later object on the same file finds it there.
    if (store.isOpen()) {
      EXPECT_FALSE(Defaults(path, c.readOnly).createdStore());
    }
  }
}

TEST(StoreFailureReason, AReadOnlyMountIsSaidAsSuchAndOtherReasonsStay) {
  const QString readOnlyMount = QStringLiteral("it is on a read-only file system");
  struct Case {
    int code;
    int systemErrno;
    bool readOnlyFileSystem;
    QString expected;
  };
  const std::vector<Case> cases = {
      {SQLITE_CANTOPEN, EROFS, false, readOnlyMount},
      {SQLITE_CANTOPEN, 0, true, readOnlyMount},
      {SQLITE_CANTOPEN, EACCES, false, QStringLiteral("the file cannot be opened (check its owner and permissions)")},
      {SQLITE_READONLY, 0, true, readOnlyMount},
      {SQLITE_READONLY_DBMOVED, EROFS, false, readOnlyMount},
      {SQLITE_READONLY, 0, false, QStringLiteral("the file or its folder is read-only")},
      {SQLITE_IOERR_WRITE, EROFS, false, readOnlyMount},
      {SQLITE_IOERR_WRITE, EIO, false, QStringLiteral("the disk reported an error")},
      {SQLITE_PERM, 0, false, QStringLiteral("permission denied")},
      // Reasons that a read-only mount does not explain stay what they are.
      {SQLITE_FULL, EROFS, true, QStringLiteral("the disk is full")},
      {SQLITE_NOTADB, 0, true, QStringLiteral("the file is not a SQLite database")},
      {SQLITE_CORRUPT, 0, true, QStringLiteral("the file is damaged")},
      {SQLITE_BUSY, 0, true, QStringLiteral("another program keeps the file locked")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.code << " errno " << c.systemErrno << (c.readOnlyFileSystem ? " ro" : ""));
    EXPECT_EQ(Defaults::failureReason(c.code, c.systemErrno, c.readOnlyFileSystem).toStdString(),
              c.expected.toStdString());
  }
}

// A store on a file system mounted read-only, for real: the files lie in a folder bound
// read-only onto itself in a mount namespace of the helper's own (unshare; skipped where this
// machine allows no such namespace).
TEST_F(DefaultsTest, OnAReadOnlyMountTheReasonIsTheMountNotThePermissions) {
  const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/store_failure_helper");
  ASSERT_TRUE(QFileInfo(helper).isExecutable()) << helper.toStdString();
  const QString mount = dir_.path() + QStringLiteral("/data");
  const QString existing = mount + QStringLiteral("/existing/defaults.sqlite3");
  const QString noFile = mount + QStringLiteral("/empty/defaults.sqlite3");
  const QString noFolder = mount + QStringLiteral("/missing/defaults.sqlite3");
  {
    Defaults before(existing);
    ASSERT_TRUE(before.set("k", false));
  }
  ASSERT_TRUE(QDir().mkpath(QFileInfo(noFile).absolutePath()));

  const QString script = QStringLiteral(
      "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 77; shift; exec \"$@\"");
  const QStringList inner = {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), mount,
                             helper, existing, noFile, noFolder};
  // A user namespace where that is allowed; as root, a mount namespace alone will do.
  QProcess process;
  bool ran = false;
  for (const QStringList& unshare : {QStringList{QStringLiteral("-Urm")}, QStringList{QStringLiteral("-m")}}) {
    process.start(QStringLiteral("unshare"), unshare + inner);
    if (!process.waitForStarted()) GTEST_SKIP() << "unshare is not installed";
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    if (process.exitCode() == 0) {
      ran = true;
      break;
    }
  }
  if (!ran) GTEST_SKIP() << "no read-only mount here: " << process.readAllStandardError().toStdString();

  // One line per file: the existing store, a folder without one, and no folder yet.
  const std::string readOnlyMount = "it is on a read-only file system\n";
  EXPECT_EQ(process.readAllStandardOutput().toStdString(), readOnlyMount + readOnlyMount + readOnlyMount);
  // The file itself is untouched.
  EXPECT_EQ(Defaults(existing, true).boolValue("k"), std::optional(false));
}

TEST(SharedDefaults, ARelativeDataHomeIsIgnoredAndWithoutHomeThereIsNoFolder) {
  TempStore temp;
  const QByteArray home = qgetenv("HOME");
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("HOME", QFile::encodeName(temp.dir()));
  qputenv("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(Defaults::dataHome(), temp.dir() + QStringLiteral("/.local/share"));
  qunsetenv("HOME");
  EXPECT_EQ(Defaults::dataHome(), QString());
  EXPECT_EQ(Defaults::standardPath(), QString());
  StoreHealth health;
  Defaults standard(Defaults::standardPath(), false, &health);
  EXPECT_FALSE(standard.isOpen());
  EXPECT_FALSE(standard.set("k", true));
  bool said = false;
  for (const StoreHealth::Problem& p : health.problems()) {
    if (p.path.isEmpty()) said = p.reason.contains(QStringLiteral("HOME is not set"));
  }
  EXPECT_TRUE(said);
  qputenv("HOME", home);
  qputenv("XDG_DATA_HOME", dataHome);
  EXPECT_FALSE(QDir(QStringLiteral("relative")).exists());
}

namespace {

// `size` bytes that differ from those of any other seed at nearly every position, so that a page
// read from the wrong place, or kept from an older value, shows.
QByteArray patterned(qsizetype size, uint32_t seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The data value under `key` as readDataValue() hands it out.
std::optional<QByteArray> readInPlace(const Defaults& store, const QString& key) {
  std::optional<QByteArray> copy;
  if (!store.readDataValue(key, [&copy](const QByteArray& data) { copy = QByteArray(data.constData(), data.size()); })) {
    return std::nullopt;
  }
  return copy;
}

}  // namespace

// Large values are read in runs of pages: whether their pages lie in the log or in the database
// file, in order or scattered over freed pages, up to the file's end, the bytes are the stored ones.
TEST_F(DefaultsTest, LargeValuesReadBackWhereverTheirPagesLie) {
  Defaults store(file());
  ASSERT_TRUE(store.isOpen());
  // Around a page, around a run of pages, and a heavy day's size.
  const std::vector<qsizetype> sizes = {1, 4000, 4097, 128 * 1024 - 7, 128 * 1024 + 4096, 700 * 1024};
  const auto keyOf = [](size_t i, int round) { return QStringLiteral("value_%1_%2").arg(i).arg(round); };
  const auto expectAll = [&](int round, const char* where) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const auto read = readInPlace(store, keyOf(i, round));
      ASSERT_TRUE(read) << where << " " << i;
      EXPECT_TRUE(*read == patterned(sizes[i], static_cast<uint32_t>(100 * round + i))) << where << " " << i;
    }
  };

  for (size_t i = 0; i < sizes.size(); ++i) {
    ASSERT_TRUE(store.set(keyOf(i, 0), patterned(sizes[i], static_cast<uint32_t>(i))));
  }
  expectAll(0, "in the log");
  ASSERT_TRUE(store.checkpoint());
  expectAll(0, "in the database file");

  // Every other value removed, and values of another round written over the freed pages.
  for (size_t i = 0; i < sizes.size(); i += 2) store.remove(keyOf(i, 0));
  for (size_t i = 0; i < sizes.size(); ++i) {
    ASSERT_TRUE(store.set(keyOf(i, 1), patterned(sizes[i], static_cast<uint32_t>(100 + i))));
  }
  expectAll(1, "over freed pages, in the log");
  ASSERT_TRUE(store.checkpoint());
  expectAll(1, "over freed pages, in the database file");

  // From another thread's connection, which keeps few pages of its own.
  std::thread([&] { expectAll(1, "on another thread"); }).join();
}

// Another connection replaces a large value and copies it into the database file between two
// reads: the second read sees the new bytes, though they lie where the old ones did.
TEST_F(DefaultsTest, AValueReplacedByAnotherConnectionReadsAsReplaced) {
  Defaults store(file());
  ASSERT_TRUE(store.isOpen());
  RawDb other(file());
  constexpr qsizetype kSize = 300 * 1024;
  for (uint32_t version = 0; version < 6; ++version) {
    other.setData("day", patterned(kSize, version));
    if (version % 2 == 1) other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto read = readInPlace(store, QStringLiteral("day"));
    ASSERT_TRUE(read) << version;
    EXPECT_TRUE(*read == patterned(kSize, version)) << version;
  }
}

// A store's writes to its log are gathered into few calls. Whatever wrote a value (a synced or an
// unsynced commit, two stores in turn on one thread, a thread whose small page cache writes
// frames before the commit's), another connection, which reads the log through descriptors of
// its own, finds it there as soon as the write returns.
TEST_F(DefaultsTest, ACommittedValueIsInTheFilesForOtherConnectionsAtOnce) {
  const QString suitePath = file(QStringLiteral("store/suite.sqlite3"));
  Defaults store(file());
  Defaults suite(suitePath);
  ASSERT_TRUE(store.isOpen());
  ASSERT_TRUE(suite.isOpen());
  RawDb other(file());
  RawDb otherSuite(suitePath);
  // Around a frame, around the gathered writes' buffer, and a heavy day's size.
  const std::vector<qsizetype> sizes = {1, 4097, 124 * 1024, 124 * 1024 + 4096, 700 * 1024};
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const QString key = QStringLiteral("value_%1").arg(i);
      const QByteArray bytes = patterned(sizes[i], static_cast<uint32_t>(10 * round + i));
      ASSERT_TRUE(store.set(key, bytes));
      EXPECT_TRUE(other.data(key) == bytes) << "synced " << round << " " << i;
      ASSERT_TRUE(suite.setUnsynced({{key, bytes}}));
      EXPECT_TRUE(otherSuite.data(key) == bytes) << "unsynced " << round << " " << i;
    }
  }
  std::thread([&] {
    for (size_t i = 0; i < sizes.size(); ++i) {
      const QString key = QStringLiteral("thread_%1").arg(i);
      const QByteArray bytes = patterned(sizes[i], static_cast<uint32_t>(100 + i));
      ASSERT_TRUE(store.set(key, bytes));
      EXPECT_TRUE(other.data(key) == bytes) << "on another thread " << i;
    }
  }).join();
}

// The disk fills up while a heavy day is written: whichever of the gathered writes is refused
// (the one that ends with the commit, too), the write fails, the value before stays, and writes
// go on as soon as there is room again.
TEST_F(DefaultsTest, AWriteTheDiskRefusesFailsAndKeepsTheValueBefore) {
  Defaults store(file());
  ASSERT_TRUE(store.isOpen());
  RawDb other(file());
  const QByteArray before = patterned(40 * 1024, 1);
  const QByteArray day = patterned(700 * 1024, 2);
  ASSERT_TRUE(store.set("day", before));
  // The log's file may grow no further than the limit; the refused write is told by an error,
  // not by the signal that would end the program.
  rlimit unlimited{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  const auto restore = qScopeGuard([&] {
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldHandler);
  });
  // Limits a little off the frames' size, so that they fall at every place within a frame and
  // within a gathered run, up to the run that ends with the commit.
  for (rlim_t limit = 8 * 1024; limit < 690 * 1024; limit += 9 * 1024 + 100) {
    ASSERT_TRUE(store.checkpoint());
    rlimit limited = unlimited;
    limited.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = store.set("day", day);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    EXPECT_FALSE(written) << limit;
    EXPECT_TRUE(other.data(QStringLiteral("day")) == before) << limit;
    EXPECT_EQ(store.dataValue("day"), std::optional<QByteArray>(before)) << limit;
  }
  ASSERT_TRUE(store.set("day", day));
  EXPECT_TRUE(other.data(QStringLiteral("day")) == day);
  EXPECT_EQ(store.dataValue("day"), std::optional<QByteArray>(day));
}
