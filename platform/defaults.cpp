#include "platform/defaults.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sqlite_io.h"

namespace tamsindor {

namespace {

// Before the application object exists only the main thread runs.
bool onMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

// How long a write waits for another connection's lock before it reports failure.
constexpr int kBusyTimeoutMs = 5000;
// Stands for "the store could not be opened" where an SQLite error code is expected.
constexpr int kNotOpen = -1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value BLOB)";
constexpr const char* kSelectValue = "SELECT type, value FROM defaults WHERE key = ?1";
// length() of a blob or text is known from the record header: the value itself is not read.
constexpr const char* kSelectStamp = "SELECT rowid, type, length(value) FROM defaults WHERE key = ?1";
// The value only when its length (known without reading it, as above) is within ?2; else NULL.
constexpr const char* kSelectBoundedValue =
    "SELECT type, CASE WHEN length(value) <= ?2 THEN value END FROM defaults WHERE key = ?1";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO defaults (key, type, value) VALUES (?1, ?2, ?3)";
constexpr const char* kDelete = "DELETE FROM defaults WHERE key = ?1";
// Keys compare with the BINARY collation, i.e. byte for byte on UTF-8: a prefix is the
// half-open range [prefix, successor(prefix)), which is case-sensitive and treats no character
// as a wildcard. Numbers sort before every text and blobs after it, so the range holds text only.
constexpr const char* kKeysAll = "SELECT key FROM defaults WHERE typeof(key) = 'text' ORDER BY key";
constexpr const char* kKeysRange = "SELECT key FROM defaults WHERE key >= ?1 AND key < ?2 ORDER BY key";
constexpr const char* kKeysFrom =
    "SELECT key FROM defaults WHERE key >= ?1 AND typeof(key) = 'text' ORDER BY key";
// Changes only when another connection (of this process or another) has committed to the file.
constexpr const char* kDataVersion = "PRAGMA data_version";
constexpr const char* kBegin = "BEGIN IMMEDIATE";
constexpr const char* kCommit = "COMMIT";
constexpr const char* kRollback = "ROLLBACK";
// Every connection syncs each commit (PRAGMA synchronous=FULL, set when it opens), but for the
// one transaction of setUnsynced().
constexpr const char* kSyncOff = "PRAGMA synchronous=NORMAL";
constexpr const char* kSyncOn = "PRAGMA synchronous=FULL";

const char* typeName(Defaults::Type type) {
  switch (type) {
    case Defaults::Type::Bool: return "bool";
    case Defaults::Type::Int: return "int";
    case Defaults::Type::Double: return "double";
    case Defaults::Type::String: return "string";
    case Defaults::Type::Data: return "data";
    case Defaults::Type::Date: return "date";
  }
  return "data";
}

std::optional<Defaults::Type> typeFromName(const QByteArray& name) {
  using T = Defaults::Type;
  for (T t : {T::Bool, T::Int, T::Double, T::String, T::Data, T::Date}) {
    if (name == typeName(t)) return t;
  }
  return std::nullopt;
}

// One SQLite connection, used by one thread only. The mutex is uncontended in normal use; it
// lets the owning Defaults close the handle safely from another thread when it is destroyed.
struct Connection {
  std::mutex mutex;
  sqlite3* db = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements;
  // The error of the last failed transaction, kept across its rollback.
  int failedCode = SQLITE_OK;
  // The value this connection last replaced while keeping an unreadable one: as long as no
  // other connection has committed to the file and this one has not written the key again,
  // the file still holds those bytes, which need no second look.
  struct OwnWrite {
    QByteArray key;
    sqlite3_int64 dataVersion = 0;
  };
  std::optional<OwnWrite> ownWrite;

  ~Connection() { close(); }

  // Why the last call on this connection failed.
  int errorCode() const {
    if (failedCode != SQLITE_OK) return failedCode;
    return db != nullptr ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
  }

  void close() {
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
    statements.clear();
    if (db != nullptr) sqlite3_close_v2(db);
    db = nullptr;
  }

  sqlite3_stmt* statement(const char* sql) {
    if (db == nullptr) return nullptr;
    auto it = statements.find(sql);
    if (it != statements.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return nullptr;
    }
    statements.emplace(sql, statement);
    return statement;
  }

  // Runs a statement without results; true on success.
  bool run(const char* sql) {
    sqlite3_stmt* s = statement(sql);
    if (s == nullptr) return false;
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  }

  std::optional<sqlite3_int64> dataVersion() {
    sqlite3_stmt* s = statement(kDataVersion);
    if (s == nullptr) return std::nullopt;
    std::optional<sqlite3_int64> version;
    if (sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return version;
  }

  // Whether the file holds what this connection's last such write left under `key`.
  bool holdsOwnWrite(const QByteArray& key) {
    return ownWrite && ownWrite->key == key && dataVersion() == ownWrite->dataVersion;
  }

  // Every write or removal of a key on this connection goes through here.
  void touched(const QByteArray& key) {
    if (ownWrite && ownWrite->key == key) ownWrite.reset();
  }
};

// Resets a cached statement when the caller is done with it, so it holds no read lock.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    if (s_ != nullptr) {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  sqlite3_stmt* s_;
};

bool bindText(sqlite3_stmt* s, int index, const QByteArray& utf8) {
  // A null pointer would bind SQL NULL; an empty text must stay an empty text.
  const char* bytes = utf8.isEmpty() ? "" : utf8.constData();
  return sqlite3_bind_text64(s, index, bytes, static_cast<sqlite3_uint64>(utf8.size()),
                             SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// Not copied: every statement is used through Use, which clears its bindings before the bound
// value goes (a day's record list is half a megabyte).
bool bindBlob(sqlite3_stmt* s, int index, const QByteArray& data) {
  const char* bytes = data.isEmpty() ? "" : data.constData();
  return sqlite3_bind_blob64(s, index, bytes, static_cast<sqlite3_uint64>(data.size()),
                             SQLITE_STATIC) == SQLITE_OK;
}

bool bindDouble(sqlite3_stmt* s, int index, double value) {
  // SQLite has no NaN: it would store NULL anyway. Say so explicitly; NULL under a double or
  // date reads back as NaN.
  if (std::isnan(value)) return sqlite3_bind_null(s, index) == SQLITE_OK;
  return sqlite3_bind_double(s, index, value) == SQLITE_OK;
}

bool bindValue(sqlite3_stmt* s, int index, const Defaults::Value& value) {
  return std::visit(
      [&](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, bool>) {
          return sqlite3_bind_int(s, index, v ? 1 : 0) == SQLITE_OK;
        } else if constexpr (std::is_same_v<V, int64_t>) {
          return sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(v)) == SQLITE_OK;
        } else if constexpr (std::is_same_v<V, double>) {
          return bindDouble(s, index, v);
        } else if constexpr (std::is_same_v<V, QString>) {
          return bindText(s, index, v.toUtf8());
        } else if constexpr (std::is_same_v<V, QByteArray>) {
          return bindBlob(s, index, v);
        } else {
          return bindDouble(s, index, v.secondsSinceReference);
        }
      },
      value);
}

Defaults::Type typeOf(const Defaults::Value& value) {
  switch (value.index()) {
    case 0: return Defaults::Type::Bool;
    case 1: return Defaults::Type::Int;
    case 2: return Defaults::Type::Double;
    case 3: return Defaults::Type::String;
    case 4: return Defaults::Type::Data;
    default: return Defaults::Type::Date;
  }
}

// UTF-8 to text exactly: QString::fromUtf8 passes over a leading byte order mark, which would
// take a character off any stored text that begins with U+FEFF.
QString exactText(const QByteArray& utf8) {
  if (!utf8.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(utf8);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(utf8);
}

// Whether `path`, or the nearest folder above it that exists, lies on a file system mounted
// read-only: there the failure is the mount's, not the file's owner or permissions.
bool onReadOnlyFileSystem(const QString& path) {
  if (path.isEmpty()) return false;
  QString existing = QFileInfo(path).absoluteFilePath();
  while (!QFileInfo::exists(existing)) {
    const QString up = QFileInfo(existing).absolutePath();
    if (up == existing) return false;
    existing = up;
  }
  struct statvfs info {};
  return ::statvfs(QFile::encodeName(existing).constData(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

const QString& readOnlyFileSystemReason() {
  static const QString reason = QStringLiteral("it is on a read-only file system");
  return reason;
}

// What a failed SQLite call on the store at `path` means for the user, in words; `systemErrno`
// is the error of the system call under it, 0 when not known.
QString describeFailure(int code, int systemErrno, const QString& path) {
  return Defaults::failureReason(code, systemErrno, onReadOnlyFileSystem(path));
}

}  // namespace

QString Defaults::failureReason(int code, int systemErrno, bool readOnlyFileSystem) {
  switch (code & 0xFF) {
    // What a read-only mount makes SQLite report: the file cannot be opened for writing or
    // created, or a write is refused.
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
      if (systemErrno == EROFS || readOnlyFileSystem) return readOnlyFileSystemReason();
      break;
    default: break;
  }
  switch (code & 0xFF) {
    case SQLITE_FULL: return QStringLiteral("the disk is full");
    case SQLITE_READONLY: return QStringLiteral("the file or its folder is read-only");
    case SQLITE_CANTOPEN: return QStringLiteral("the file cannot be opened (check its owner and permissions)");
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("permission denied");
    case SQLITE_NOTADB: return QStringLiteral("the file is not a SQLite database");
    case SQLITE_CORRUPT: return QStringLiteral("the file is damaged");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("another program keeps the file locked");
    case SQLITE_IOERR: return QStringLiteral("the disk reported an error");
    default: return QString::fromUtf8(sqlite3_errstr(code));
  }
}

namespace {

// With `view`, the bytes are SQLite's own, valid only until the statement steps or resets.
QByteArray columnBytes(sqlite3_stmt* s, int column, bool view = false) {
  // Ask for the pointer first: it fixes the representation that sqlite3_column_bytes measures.
  const void* bytes = sqlite3_column_blob(s, column);
  const int size = sqlite3_column_bytes(s, column);
  if (bytes == nullptr || size <= 0) return QByteArray("", 0);
  if (view) return QByteArray::fromRawData(static_cast<const char*>(bytes), size);
  return QByteArray(static_cast<const char*>(bytes), size);
}

// A row as it lies in the file, before its type column is trusted.
struct StoredRow {
  QByteArray type;
  int storageClass = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0.0;
  QByteArray bytes;
};

StoredRow readRow(sqlite3_stmt* s, bool view = false) {
  StoredRow row;
  row.type = columnBytes(s, 0);
  row.storageClass = sqlite3_column_type(s, 1);
  switch (row.storageClass) {
    case SQLITE_INTEGER: row.integer = sqlite3_column_int64(s, 1); break;
    case SQLITE_FLOAT: row.real = sqlite3_column_double(s, 1); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB: row.bytes = columnBytes(s, 1, view); break;
    default: break;
  }
  return row;
}

// The value a row holds, or none when its stored class does not fit its type column (written
// by some other tool): such a row reads as absent rather than as a wrong value.
std::optional<Defaults::Value> decode(const StoredRow& row) {
  const auto type = typeFromName(row.type);
  if (!type) return std::nullopt;
  const auto asDouble = [&row]() -> std::optional<double> {
    switch (row.storageClass) {
      case SQLITE_FLOAT: return row.real;
      // Nothing declares REAL affinity, so another writer's 3.0 may lie here as the integer 3.
      case SQLITE_INTEGER: return static_cast<double>(row.integer);
      case SQLITE_NULL: return std::numeric_limits<double>::quiet_NaN();
      default: return std::nullopt;
    }
  };
  switch (*type) {
    case Defaults::Type::Bool:
      if (row.storageClass != SQLITE_INTEGER) return std::nullopt;
      return Defaults::Value(row.integer != 0);
    case Defaults::Type::Int:
      if (row.storageClass != SQLITE_INTEGER) return std::nullopt;
      return Defaults::Value(row.integer);
    case Defaults::Type::Double:
      if (auto d = asDouble()) return Defaults::Value(*d);
      return std::nullopt;
    case Defaults::Type::Date:
      if (auto d = asDouble()) return Defaults::Value(Date(*d));
      return std::nullopt;
    case Defaults::Type::String:
      if (row.storageClass != SQLITE_TEXT) return std::nullopt;
      return Defaults::Value(exactText(row.bytes));
    case Defaults::Type::Data:
      if (row.storageClass != SQLITE_BLOB) return std::nullopt;
      return Defaults::Value(row.bytes);
  }
  return std::nullopt;
}

// The bytes kept for a value that is about to be replaced although it could not be read: data
// as it is, anything else in its textual form. None when the row holds nothing to keep.
std::optional<QByteArray> keptBytes(const StoredRow& row) {
  switch (row.storageClass) {
    case SQLITE_TEXT:
    case SQLITE_BLOB: return row.bytes;
    case SQLITE_INTEGER:
      if (row.type == "bool") return QByteArray(row.integer != 0 ? "true" : "false");
      return QByteArray::number(static_cast<qlonglong>(row.integer));
    case SQLITE_FLOAT: return QByteArray::number(row.real, 'g', 17);
    default:
      if (row.type == "double" || row.type == "date") return QByteArray("nan");
      return std::nullopt;
  }
}

// Every Defaults object has a registry of the connections that threads opened for it, so that
// destroying the object closes them all; each thread's cache closes its own when the thread ends.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<Connection>> connections;
};

struct ThreadCache {
  struct Entry {
    std::shared_ptr<Connection> connection;
    std::weak_ptr<Registry> registry;
  };
  std::unordered_map<uint64_t, Entry> entries;

  ~ThreadCache() {
    for (auto& [id, entry] : entries) release(entry);
  }

  static void release(Entry& entry) {
    if (auto registry = entry.registry.lock()) {
      std::lock_guard lock(registry->mutex);
      auto& list = registry->connections;
      list.erase(std::remove(list.begin(), list.end(), entry.connection), list.end());
    }
    std::lock_guard lock(entry.connection->mutex);
    entry.connection->close();
  }

  // Forgets connections of Defaults objects that no longer exist (already closed by them).
  void prune() {
    for (auto it = entries.begin(); it != entries.end();) {
      if (it->second.registry.expired()) {
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
  }
};

thread_local ThreadCache t_connections;

// The clock of the tries to open a store again (see Defaults::setReopenClockForTesting).
struct ReopenClock {
  std::mutex mutex;
  std::function<std::chrono::steady_clock::time_point()> now;
};

ReopenClock& reopenClock() {
  static ReopenClock clock;
  return clock;
}

std::chrono::steady_clock::time_point reopenClockNow() {
  ReopenClock& clock = reopenClock();
  std::lock_guard lock(clock.mutex);
  return clock.now ? clock.now() : std::chrono::steady_clock::now();
}

std::atomic<uint64_t> g_nextId{1};

}  // namespace

struct Defaults::Impl {
  uint64_t id = g_nextId.fetch_add(1);
  QString path;
  bool readOnly = false;
  std::atomic<bool> open{false};
  std::shared_ptr<Registry> registry = std::make_shared<Registry>();
  // Opening again after a failure: when it was last tried and why it failed.
  std::mutex openMutex;
  std::chrono::steady_clock::time_point lastOpenAttempt;
  QString openFailure;
  // Whether this object made the store when it opened it: nothing in it predates this process.
  std::atomic<bool> created{false};
  // Whether the last write failed: only then does a successful write have to report.
  std::atomic<bool> failing{false};
  // Where the outcome of writes is reported; none for a store nobody shows the health of.
  StoreHealth* health = nullptr;
  // Taken by every write, before its connection's lock: the writing threads of this process
  // queue here in turn rather than in SQLite's busy handler, which polls with growing sleeps
  // and can pass one thread over until its time limit ends and the write is lost. The time
  // limit is then left to writers of other processes.
  std::mutex writeMutex;

  ~Impl() {
    std::lock_guard lock(registry->mutex);
    for (auto& connection : registry->connections) {
      std::lock_guard connectionLock(connection->mutex);
      connection->close();
    }
    registry->connections.clear();
  }

  // A new connection to the file, or null. `first` is the constructor's connection: only it
  // may create the folder, the file and the table; `made` tells whether it created the table
  // (in a new file, or in one that held no table yet).
  sqlite3* openDatabase(bool first, QString* failure = nullptr, bool* made = nullptr) const {
    const auto fail = [failure](QString reason) -> sqlite3* {
      if (failure != nullptr) *failure = std::move(reason);
      return nullptr;
    };
    // "" would mean a private temporary database.
    if (path.isEmpty()) return fail(QStringLiteral("there is no data folder (HOME is not set)"));
    int flags = SQLITE_OPEN_NOMUTEX;
    if (readOnly) {
      flags |= SQLITE_OPEN_READONLY;
    } else {
      flags |= SQLITE_OPEN_READWRITE;
      if (first) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
          return fail(onReadOnlyFileSystem(path) ? readOnlyFileSystemReason()
                                                 : QStringLiteral("its folder cannot be created"));
        }
        flags |= SQLITE_OPEN_CREATE;
      }
    }
    sqlite3* db = nullptr;
    // A plain file name (no URI flag): nothing in the path can change how the file is opened.
    // Through the layer that reads a large value's pages in runs and gathers the log's writes
    // (SQLite's own files when it is missing).
    if (const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, sqlite::storeVfsName());
        rc != SQLITE_OK) {
      const int code = db != nullptr ? sqlite3_extended_errcode(db) : rc;
      const int systemErrno = db != nullptr ? sqlite3_system_errno(db) : 0;
      sqlite3_close_v2(db);
      return fail(describeFailure(code, systemErrno, path));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!readOnly) {
      sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
      // See checkpoint(). After a checkpoint the log starts over from its beginning, and its
      // file is cut back to a few flushes' worth so that a burst of writes leaves no large file.
      sqlite3_exec(db, ("PRAGMA wal_autocheckpoint=" + std::to_string(Defaults::kCheckpointPages)).c_str(), nullptr,
                   nullptr, nullptr);
      sqlite3_exec(db, "PRAGMA journal_size_limit=4194304", nullptr, nullptr, nullptr);
    }
    // The load threads keep a connection to each store all day, with a small page cache: a
    // value is read once per load, gaining nothing from pages kept in between (the cache holds
    // the tree above them). The main thread's flush rewrites a whole day's values at every
    // switch and keeps SQLite's default cache: in a small one the transaction spills its pages
    // and reads the old value's pages and the free list back from the log, which took twice
    // the CPU per flush.
    if (!onMainThread()) sqlite3_exec(db, "PRAGMA cache_size=-64", nullptr, nullptr, nullptr);
    // Reading the schema reads the header: a file that is not a database fails here.
    bool hadTable = false;
    const auto found = [](void* flag, int, char**, char**) {
      *static_cast<bool*>(flag) = true;
      return 0;
    };
    bool usable = sqlite3_exec(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'defaults'", found,
                               &hadTable, nullptr) == SQLITE_OK;
    if (usable && first && !readOnly) {
      usable = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK;
      if (usable && made != nullptr) *made = !hadTable;
    }
    if (!usable) {
      const int code = sqlite3_extended_errcode(db);
      const int systemErrno = sqlite3_system_errno(db);
      sqlite3_close_v2(db);
      return fail(describeFailure(code, systemErrno, path));
    }
    return db;
  }

  // Opens the store that could not be opened before (a folder made writable, space freed, a
  // broken file moved away), at most once per kReopenInterval. True when it is open now.
  bool reopen() {
    std::lock_guard lock(openMutex);
    if (open.load()) return true;
    const auto now = reopenClockNow();
    if (lastOpenAttempt != std::chrono::steady_clock::time_point() && now - lastOpenAttempt < kReopenInterval) {
      return false;
    }
    lastOpenAttempt = now;
    bool made = false;
    sqlite3* db = openDatabase(true, &openFailure, &made);
    if (db == nullptr) return false;
    created.store(made);
    adopt(db);
    open.store(true);
    return true;
  }

  // Tells the store health what became of a write (`code`: why it failed, kNotOpen when the
  // store could not be opened); nothing to do while all is well.
  void noteWrite(bool ok, int code) {
    if (health == nullptr || (ok && !failing.load())) return;
    failing.store(!ok);
    if (ok) {
      health->report(path, std::nullopt);
      return;
    }
    QString reason;
    if (code == kNotOpen) {
      std::lock_guard lock(openMutex);
      reason = openFailure;
    } else {
      reason = describeFailure(code, 0, path);
    }
    health->report(path, reason);
  }

  std::shared_ptr<Connection> adopt(sqlite3* db) {
    auto connection = std::make_shared<Connection>();
    connection->db = db;
    {
      std::lock_guard lock(registry->mutex);
      registry->connections.push_back(connection);
    }
    t_connections.prune();
    t_connections.entries[id] = ThreadCache::Entry{connection, registry};
    return connection;
  }

  // This thread's connection, opened on first use; null when the store is not open.
  std::shared_ptr<Connection> connection() {
    if (!open.load() && !reopen()) return nullptr;
    auto it = t_connections.entries.find(id);
    if (it != t_connections.entries.end()) return it->second.connection;
    sqlite3* db = openDatabase(false);
    if (db == nullptr) return nullptr;
    return adopt(db);
  }

  // Empty when absent, none when the row cannot be read.
  std::optional<QByteArray> stamp(Connection& c, const QByteArray& key) {
    Use s(c.statement(kSelectStamp));
    if (!s || !bindText(s.get(), 1, key)) return std::nullopt;
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_DONE) return QByteArray();
    if (rc != SQLITE_ROW) return std::nullopt;
    return QByteArray::number(static_cast<qlonglong>(sqlite3_column_int64(s.get(), 0))) + ':' +
           columnBytes(s.get(), 1) + ':' + QByteArray::number(static_cast<qlonglong>(sqlite3_column_int64(s.get(), 2)));
  }

  // The row under `key` in `out` (none when absent); false when the file could not be read.
  bool row(Connection& c, const QByteArray& key, std::optional<StoredRow>& out) {
    out.reset();
    return readRowUnder(c, key, false, [&out](std::optional<StoredRow>& row) { out = std::move(row); });
  }

  // Calls `look` with the row under `key` (none when absent) while its bytes are still SQLite's
  // own, uncopied: they must not be kept, and no other statement may run meanwhile.
  template <typename Look>
  bool viewRow(Connection& c, const QByteArray& key, Look&& look) {
    return readRowUnder(c, key, true, look);
  }

  template <typename Look>
  bool readRowUnder(Connection& c, const QByteArray& key, bool view, Look&& look) {
    Use s(c.statement(kSelectValue));
    if (!s || !bindText(s.get(), 1, key)) return false;
    std::optional<StoredRow> row;
    {
      // The value's pages are read in runs: all within this statement's snapshot.
      sqlite::ReadAheadScope readAhead;
      const int rc = sqlite3_step(s.get());
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) return false;
      if (rc == SQLITE_ROW) row = readRow(s.get(), view);
    }
    look(row);
    return true;
  }

  bool write(Connection& c, const QByteArray& key, const Value& value) {
    c.touched(key);
    Use s(c.statement(kUpsert));
    if (!s || !bindText(s.get(), 1, key) || !bindText(s.get(), 2, typeName(typeOf(value))) ||
        !bindValue(s.get(), 3, value)) {
      return false;
    }
    return sqlite3_step(s.get()) == SQLITE_DONE;
  }

  bool erase(Connection& c, const QByteArray& key) {
    c.touched(key);
    Use s(c.statement(kDelete));
    if (!s || !bindText(s.get(), 1, key)) return false;
    return sqlite3_step(s.get()) == SQLITE_DONE;
  }

  // Keys with the prefix; none when the query failed.
  std::optional<QStringList> keys(Connection& c, const QString& prefix) {
    const QByteArray lower = prefix.toUtf8();
    QByteArray upper = lower;
    while (!upper.isEmpty() && static_cast<unsigned char>(upper.back()) == 0xFF) upper.chop(1);
    if (!upper.isEmpty()) upper.back() = static_cast<char>(static_cast<unsigned char>(upper.back()) + 1);

    const char* sql = lower.isEmpty() ? kKeysAll : (upper.isEmpty() ? kKeysFrom : kKeysRange);
    Use s(c.statement(sql));
    if (!s) return std::nullopt;
    if (!lower.isEmpty() && !bindText(s.get(), 1, lower)) return std::nullopt;
    if (!upper.isEmpty() && !bindText(s.get(), 2, upper)) return std::nullopt;
    QStringList result;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
      result.append(exactText(columnBytes(s.get(), 0)));
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return result;
  }

  // Keeps `bytes` under the first of key.unreadable, key.unreadable.2, … that is free, unless
  // one of them holds these very bytes already; `keptKey` names the key written, if any. False
  // when the store could not be read or written.
  bool keepAside(Connection& c, const QString& key, const QByteArray& bytes, QString& keptKey) {
    for (int n = 1;; ++n) {
      const QString candidate = key + QStringLiteral(".unreadable") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
      std::optional<StoredRow> existing;
      if (!row(c, candidate.toUtf8(), existing)) return false;
      if (existing) {
        if (keptBytes(*existing) == bytes) return true;
        continue;
      }
      if (!write(c, candidate.toUtf8(), Value(bytes))) return false;
      keptKey = candidate;
      return true;
    }
  }

  // Whether `condition` holds in the file; none when it could not be read. Called inside the
  // write's transaction, which holds the write lock.
  std::optional<bool> holds(Connection& c, const Condition& condition) {
    std::optional<StoredRow> stored;
    if (!row(c, condition.key.toUtf8(), stored)) return std::nullopt;
    int64_t value = 0;
    if (stored) {
      const auto decoded = decode(*stored);
      if (const int64_t* number = decoded ? std::get_if<int64_t>(&*decoded) : nullptr) value = *number;
    }
    return value == condition.value;
  }

  // Inside a write transaction: whether it may go on under `condition` (none: always). False
  // also when the condition cannot be read; `unmet` is set only when it was read and differs.
  bool conditionHolds(Connection& c, const Condition* condition, bool& unmet) {
    if (condition == nullptr) return true;
    const std::optional<bool> held = holds(c, *condition);
    if (!held) return false;
    unmet = !*held;
    return *held;
  }

  // Runs `body` inside a write transaction; commits when it returns true, rolls back otherwise.
  template <typename Body>
  bool transaction(Connection& c, Body&& body) {
    c.failedCode = SQLITE_OK;
    if (!c.run(kBegin)) return false;
    if (body() && c.run(kCommit)) return true;
    const int code = sqlite3_extended_errcode(c.db);
    c.run(kRollback);
    c.failedCode = code;
    return false;
  }

  // Makes one write of this store: `body(connection, unmet)` writes and returns whether it did,
  // setting `unmet` when the condition it was made under did not hold (nothing was tried then,
  // so the store's health is not in question). Writes of this process go in turn; the outcome is
  // reported to the store health. Refused at once for a read-only store or one not open.
  template <typename Body>
  WriteResult runWrite(Body&& body) {
    if (readOnly) return WriteResult::refused;
    auto c = connection();
    if (!c) {
      noteWrite(false, kNotOpen);
      return WriteResult::refused;
    }
    bool ok;
    bool unmet = false;
    int code = SQLITE_OK;
    {
      std::lock_guard writer(writeMutex);
      std::lock_guard lock(c->mutex);
      ok = body(*c, unmet);
      if (!ok) code = c->errorCode();
    }
    if (unmet) return WriteResult::conditionUnmet;
    noteWrite(ok, code);
    return ok ? WriteResult::written : WriteResult::refused;
  }
};

Defaults::Defaults(QString path, bool readOnly, StoreHealth* health, QObject* parent)
    : QObject(parent), path_(std::move(path)), readOnly_(readOnly), impl_(new Impl) {
  impl_->path = path_;
  impl_->health = health;
  impl_->readOnly = readOnly_;
  std::lock_guard lock(impl_->openMutex);
  impl_->lastOpenAttempt = reopenClockNow();
  bool made = false;
  if (sqlite3* db = impl_->openDatabase(true, &impl_->openFailure, &made)) {
    impl_->created.store(made);
    impl_->open.store(true);
    impl_->adopt(db);
  }
}

Defaults::~Defaults() { delete impl_; }

bool Defaults::isOpen() const { return impl_->open.load(); }

bool Defaults::ensureOpen() { return impl_->open.load() || impl_->reopen(); }

bool Defaults::createdStore() const { return impl_->created.load(); }

void Defaults::releaseCachedPages() {
  checkpoint();
  std::lock_guard lock(impl_->registry->mutex);
  for (const auto& connection : impl_->registry->connections) {
    std::lock_guard connectionLock(connection->mutex);
    if (connection->db != nullptr) sqlite3_db_release_memory(connection->db);
  }
}

bool Defaults::checkpoint() {
  if (readOnly_) return false;
  auto c = impl_->connection();
  if (!c) return false;
  // Behind this process's writers: a checkpoint waits for no lock of its own process then.
  std::lock_guard writer(impl_->writeMutex);
  std::lock_guard lock(c->mutex);
  int logPages = 0;
  int copiedPages = 0;
  // Passive: a reader of another process, or a writer, is never made to wait; what it holds back
  // is copied next time.
  const int rc = sqlite3_wal_checkpoint_v2(c->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copiedPages);
  return rc == SQLITE_OK && copiedPages == logPages;
}

qint64 Defaults::cachedPageBytes() const {
  qint64 total = 0;
  std::lock_guard lock(impl_->registry->mutex);
  for (const auto& connection : impl_->registry->connections) {
    std::lock_guard connectionLock(connection->mutex);
    int used = 0;
    int highwater = 0;
    if (connection->db != nullptr &&
        sqlite3_db_status(connection->db, SQLITE_DBSTATUS_CACHE_USED, &used, &highwater, 0) == SQLITE_OK) {
      total += used;
    }
  }
  return total;
}

std::optional<QByteArray> Defaults::dataValue(const QString& key, qint64 maxBytes) const {
  auto c = impl_->connection();
  if (!c) return std::nullopt;
  std::lock_guard lock(c->mutex);
  Use s(c->statement(kSelectBoundedValue));
  if (!s || !bindText(s.get(), 1, key.toUtf8()) || sqlite3_bind_int64(s.get(), 2, maxBytes) != SQLITE_OK) {
    return std::nullopt;
  }
  if (sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
  // A value over the bound reads as NULL, which no data value is.
  const std::optional<Value> value = decode(readRow(s.get()));
  if (!value) return std::nullopt;
  if (const QByteArray* data = std::get_if<QByteArray>(&*value)) return *data;
  return std::nullopt;
}

bool Defaults::readDataValue(const QString& key, const std::function<void(const QByteArray&)>& read) const {
  auto c = impl_->connection();
  if (!c) return false;
  std::lock_guard lock(c->mutex);
  bool found = false;
  const bool readable = impl_->viewRow(*c, key.toUtf8(), [&](std::optional<StoredRow>& row) {
    // What decode() takes for data.
    if (!row || typeFromName(row->type) != Type::Data || row->storageClass != SQLITE_BLOB) return;
    found = true;
    read(row->bytes);
  });
  return readable && found;
}

std::optional<Defaults::Value> Defaults::value(const QString& key) const {
  std::optional<Value> result;
  readValue(key, result);
  return result;
}

bool Defaults::readValue(const QString& key, std::optional<Value>& value) const {
  value.reset();
  auto c = impl_->connection();
  if (!c) return false;
  std::lock_guard lock(c->mutex);
  std::optional<StoredRow> row;
  if (!impl_->row(*c, key.toUtf8(), row)) return false;
  if (row) value = decode(*row);
  return true;
}

std::optional<bool> Defaults::hasRow(const QString& key) const {
  auto c = impl_->connection();
  if (!c) return std::nullopt;
  std::lock_guard lock(c->mutex);
  std::optional<StoredRow> row;
  if (!impl_->row(*c, key.toUtf8(), row)) return std::nullopt;
  return row.has_value();
}

std::optional<QByteArray> Defaults::rowStamp(const QString& key) const {
  auto c = impl_->connection();
  if (!c) return std::nullopt;
  std::lock_guard lock(c->mutex);
  return impl_->stamp(*c, key.toUtf8());
}

std::optional<Defaults::Type> Defaults::type(const QString& key) const {
  const auto v = value(key);
  if (!v) return std::nullopt;
  return typeOf(*v);
}

namespace {
template <typename T>
std::optional<T> as(const std::optional<Defaults::Value>& value) {
  if (!value) return std::nullopt;
  if (const T* v = std::get_if<T>(&*value)) return *v;
  return std::nullopt;
}
}  // namespace

std::optional<bool> Defaults::boolValue(const QString& key) const { return as<bool>(value(key)); }
std::optional<int64_t> Defaults::intValue(const QString& key) const { return as<int64_t>(value(key)); }
std::optional<double> Defaults::doubleValue(const QString& key) const { return as<double>(value(key)); }
std::optional<QString> Defaults::stringValue(const QString& key) const { return as<QString>(value(key)); }
std::optional<QByteArray> Defaults::dataValue(const QString& key) const { return as<QByteArray>(value(key)); }
std::optional<Date> Defaults::dateValue(const QString& key) const { return as<Date>(value(key)); }

std::optional<double> Defaults::numberValue(const QString& key) const {
  const auto v = value(key);
  if (auto i = as<int64_t>(v)) return static_cast<double>(*i);
  return as<double>(v);
}

bool Defaults::set(const QString& key, const Value& value) {
  const bool ok = impl_->runWrite([&](Connection& c, bool&) { return impl_->write(c, key.toUtf8(), value); }) ==
                  WriteResult::written;
  if (ok) Q_EMIT valueChanged(key);
  return ok;
}

bool Defaults::remove(const QString& key) {
  const bool ok =
      impl_->runWrite([&](Connection& c, bool&) { return impl_->erase(c, key.toUtf8()); }) == WriteResult::written;
  if (ok) Q_EMIT valueChanged(key);
  return ok;
}

QStringList Defaults::keys(const QString& prefix) const {
  auto c = impl_->connection();
  if (!c) return {};
  std::lock_guard lock(c->mutex);
  return impl_->keys(*c, prefix).value_or(QStringList());
}

bool Defaults::removeKeysWithPrefix(const QString& prefix, const QStringList& keep) {
  QStringList removed;
  const WriteResult result = impl_->runWrite([&](Connection& c, bool&) {
    return impl_->transaction(c, [&] {
      const auto matching = impl_->keys(c, prefix);
      if (!matching) return false;
      for (const QString& key : *matching) {
        if (keep.contains(key)) continue;
        if (!impl_->erase(c, key.toUtf8())) return false;
        removed.append(key);
      }
      return true;
    });
  });
  if (result != WriteResult::written) return false;
  for (const QString& key : removed) Q_EMIT valueChanged(key);
  return true;
}

bool Defaults::removeAndSet(const QStringList& prefixes, const QStringList& keys,
                            const std::vector<std::pair<QString, Value>>& values) {
  return removeAndSetUnder(nullptr, prefixes, keys, values) == WriteResult::written;
}

Defaults::WriteResult Defaults::removeAndSetIf(const Condition& condition, const QStringList& prefixes,
                                               const QStringList& keys,
                                               const std::vector<std::pair<QString, Value>>& values) {
  return removeAndSetUnder(&condition, prefixes, keys, values);
}

bool Defaults::setUnsynced(const std::vector<std::pair<QString, Value>>& values) {
  return removeAndSetUnder(nullptr, {}, {}, values, false) == WriteResult::written;
}

Defaults::WriteResult Defaults::removeAndSetUnder(const Condition* condition, const QStringList& prefixes,
                                                  const QStringList& keys,
                                                  const std::vector<std::pair<QString, Value>>& values, bool synced) {
  QStringList changed;
  const WriteResult result = impl_->runWrite([&](Connection& c, bool& unmet) {
    // In WAL mode a commit at NORMAL is appended to the log without a sync; the next synced
    // commit syncs the log with it. Set back however the transaction ends (a failed one keeps
    // its error code in the connection).
    if (!synced && !c.run(kSyncOff)) synced = true;
    const auto resync = qScopeGuard([&c, synced] {
      if (!synced) c.run(kSyncOn);
    });
    return impl_->transaction(c, [&] {
      if (!impl_->conditionHolds(c, condition, unmet)) return false;
      QStringList doomed = keys;
      for (const QString& prefix : prefixes) {
        const auto matching = impl_->keys(c, prefix);
        if (!matching) return false;
        doomed += *matching;
      }
      for (const QString& key : doomed) {
        if (!impl_->erase(c, key.toUtf8())) return false;
        changed.append(key);
      }
      for (const auto& [key, value] : values) {
        if (!impl_->write(c, key.toUtf8(), value)) return false;
        changed.append(key);
      }
      return true;
    });
  });
  if (result != WriteResult::written) return result;
  changed.removeDuplicates();
  for (const QString& key : changed) Q_EMIT valueChanged(key);
  return WriteResult::written;
}

bool Defaults::setDataKeepingUnreadable(const QString& key, const QByteArray& data,
                                        const std::function<bool(const QByteArray&)>& isReadable,
                                        const std::vector<std::pair<QString, Value>>& alongside) {
  return setDataKeepingUnreadableUnder(nullptr, key, data, isReadable, alongside) == WriteResult::written;
}

Defaults::WriteResult Defaults::setDataKeepingUnreadableIf(const Condition& condition, const QString& key,
                                                           const QByteArray& data,
                                                           const std::function<bool(const QByteArray&)>& isReadable,
                                                           const std::vector<std::pair<QString, Value>>& alongside) {
  return setDataKeepingUnreadableUnder(&condition, key, data, isReadable, alongside);
}

Defaults::WriteResult Defaults::setDataKeepingUnreadableUnder(const Condition* condition, const QString& key,
                                                              const QByteArray& data,
                                                              const std::function<bool(const QByteArray&)>& isReadable,
                                                              const std::vector<std::pair<QString, Value>>& alongside) {
  QString keptKey;
  const QByteArray utf8Key = key.toUtf8();
  const WriteResult result = impl_->runWrite([&](Connection& c, bool& unmet) {
    std::optional<Connection::OwnWrite> written;
    const bool ok = impl_->transaction(c, [&] {
      if (!impl_->conditionHolds(c, condition, unmet)) return false;
      // The old value is looked at where it lies: it is about as large as the new one, and
      // almost always readable. Only bytes to keep aside are copied. A value this connection
      // wrote here itself, untouched since, is the caller's own and is not looked at again.
      std::optional<QByteArray> keep;
      if (!c.holdsOwnWrite(utf8Key)) {
        const bool read = impl_->viewRow(c, utf8Key, [&](std::optional<StoredRow>& old) {
          if (!old) return;
          const auto oldValue = decode(*old);
          const QByteArray* oldData = oldValue ? std::get_if<QByteArray>(&*oldValue) : nullptr;
          if (oldData != nullptr && (!isReadable || isReadable(*oldData))) return;
          if (const auto bytes = keptBytes(*old)) keep = QByteArray(bytes->constData(), bytes->size());
        });
        // When the old value cannot even be read, do not overwrite what may be there.
        if (!read) return false;
      }
      if (keep && !impl_->keepAside(c, key, *keep, keptKey)) return false;
      if (!impl_->write(c, utf8Key, Value(data))) return false;
      for (const auto& [otherKey, value] : alongside) {
        if (!impl_->write(c, otherKey.toUtf8(), value)) return false;
      }
      // Read while this transaction holds the write lock, so that no other commit can come
      // between these writes and the version that vouches for them.
      if (const auto version = c.dataVersion()) {
        written = Connection::OwnWrite{utf8Key, *version};
      }
      return true;
    });
    c.ownWrite = ok ? std::move(written) : std::nullopt;
    return ok;
  });
  if (result != WriteResult::written) return result;
  if (!keptKey.isEmpty()) Q_EMIT valueChanged(keptKey);
  Q_EMIT valueChanged(key);
  for (const auto& entry : alongside) Q_EMIT valueChanged(entry.first);
  return WriteResult::written;
}

// ---- Where the stores lie -----------------------------------------------------------------

QString Defaults::dataHome() {
  // A relative XDG_DATA_HOME is ignored, as the base-directory rules say; without an absolute
  // HOME there is no folder at all (rather than one under the root, "//.local/share").
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return QDir::cleanPath(xdg);
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
  return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

QString Defaults::standardPath() {
  const QString home = dataHome();
  if (home.isEmpty()) return {};
  return home + QStringLiteral("/com.halvoro.Tamsindor/defaults.sqlite3");
}

QString Defaults::appGroupPath() {
  const QString home = dataHome();
  if (home.isEmpty()) return {};
  return home + QStringLiteral("/7WQ3KD9ZPX.group.com.halvoro.Tamsindor/defaults.sqlite3");
}

void Defaults::setReopenClockForTesting(std::function<std::chrono::steady_clock::time_point()> now) {
  ReopenClock& clock = reopenClock();
  std::lock_guard lock(clock.mutex);
  clock.now = std::move(now);
}

// ---- Store health --------------------------------------------------------------------------

struct StoreHealth::State {
  mutable std::mutex mutex;
  std::vector<Problem> problems;
};

StoreHealth::StoreHealth(QObject* parent) : QObject(parent), state_(std::make_unique<State>()) {}

StoreHealth::~StoreHealth() = default;

std::vector<StoreHealth::Problem> StoreHealth::problems() const {
  State& s = *state_;
  std::lock_guard lock(s.mutex);
  return s.problems;
}

void StoreHealth::report(const QString& path, const std::optional<QString>& failure) {
  State& s = *state_;
  bool changedNow = false;
  bool recoveredNow = false;
  {
    std::lock_guard lock(s.mutex);
    auto it = std::find_if(s.problems.begin(), s.problems.end(), [&path](const Problem& p) { return p.path == path; });
    if (!failure) {
      if (it != s.problems.end()) {
        s.problems.erase(it);
        changedNow = recoveredNow = true;
        std::fprintf(stderr, "Tamsindor: saving to %s works again.\n", qPrintable(path));
      }
    } else if (it == s.problems.end()) {
      s.problems.push_back({path, *failure});
      changedNow = true;
      if (path.isEmpty()) {
        std::fprintf(stderr, "Tamsindor cannot save: %s.\n", qPrintable(*failure));
      } else {
        std::fprintf(stderr, "Tamsindor cannot save to %s: %s.\n", qPrintable(path), qPrintable(*failure));
      }
    } else if (it->reason != *failure) {
      it->reason = *failure;
      changedNow = true;
    }
  }
  if (changedNow) Q_EMIT changed();
  if (recoveredNow) Q_EMIT recovered(path);
}

}  // namespace tamsindor
