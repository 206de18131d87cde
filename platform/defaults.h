#pragma once
// Stored values: the standard defaults and the app-group suite, each one SQLite file
//   CREATE TABLE defaults (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value BLOB)
// with type one of bool, int, double, string, data, date (a double of seconds since
// 2001-01-01T00:00:00Z). Values read back with their type, so a value of the wrong type can be
// told from a missing one. Safe from any thread: every thread uses its own connection.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "platform/date.h"

namespace tamsindor {

class StoreHealth;

class Defaults : public QObject {
  Q_OBJECT

 public:
  enum class Type { Bool, Int, Double, String, Data, Date };
  using Value = std::variant<bool, int64_t, double, QString, QByteArray, Date>;

  // Opens, creating it and its folder when needed, the file at `path`. A read-only store
  // (the desktop widget's view of the suite) never creates or writes anything. The outcome of
  // each write is reported to `health` when given, which must outlive the store.
  explicit Defaults(QString path, bool readOnly = false, StoreHealth* health = nullptr, QObject* parent = nullptr);
  ~Defaults() override;

  // Whether the file could be opened (and, when writable, its schema created).
  bool isOpen() const;
  // The same, first trying again to open a store that could not be opened (at most once per
  // kReopenInterval, as every use of such a store does).
  bool ensureOpen();
  // Whether this object created the store when it opened it (at construction, or later when a
  // store that could not be opened was opened again, e.g. after a damaged file was moved
  // away): the file, or the table in a file that held none. Nothing in such a store was
  // written before this object; a key missing from it says nothing about the past.
  bool createdStore() const;
  const QString& path() const { return path_; }
  bool isReadOnly() const { return readOnly_; }

  std::optional<Value> value(const QString& key) const;
  // The same in one read, telling a file that could not be read (false) from a key that is
  // absent or of a type that does not decode (true, with `value` none).
  bool readValue(const QString& key, std::optional<Value>& value) const;
  // Whether a row lies under `key`, of whatever type; none when the file could not be read
  // (not open, not a database, locked past the timeout), which is not the same as absent.
  std::optional<bool> hasRow(const QString& key) const;
  // A cheap mark of the row under `key` (its row id, type and size, without reading the value):
  // empty when absent, none when the file could not be read. A replaced value nearly always
  // changes it; a write through this object is also announced by valueChanged().
  std::optional<QByteArray> rowStamp(const QString& key) const;
  std::optional<Type> type(const QString& key) const;
  bool contains(const QString& key) const { return type(key).has_value(); }

  // Each is none when the key is absent or holds another type.
  std::optional<bool> boolValue(const QString& key) const;
  std::optional<int64_t> intValue(const QString& key) const;
  std::optional<double> doubleValue(const QString& key) const;
  std::optional<QString> stringValue(const QString& key) const;
  std::optional<QByteArray> dataValue(const QString& key) const;
  // The data under `key` when it holds at most `maxBytes`; none also when it holds more, and
  // such a value is not read into memory (for a reader that must not trust the writer).
  std::optional<QByteArray> dataValue(const QString& key, qint64 maxBytes) const;
  // Calls `read` with the data under `key` where it lies, uncopied (for a reader that decodes a
  // large value once and keeps nothing of its bytes): they are valid only during the call, which
  // must not use this store. False, without calling `read`, when dataValue(key) would be none.
  bool readDataValue(const QString& key, const std::function<void(const QByteArray& data)>& read) const;
  std::optional<Date> dateValue(const QString& key) const;
  // An int or a double, as a double (numeric preferences written by either kind of writer).
  std::optional<double> numberValue(const QString& key) const;

  // Each returns false when the write did not reach the file (full disk, read-only store).
  bool set(const QString& key, const Value& value);
  bool remove(const QString& key);
  // Keys that begin with `prefix`, case-sensitive; every key for an empty prefix. Sorted.
  QStringList keys(const QString& prefix = QString()) const;
  // Removes every key that begins with `prefix` (case-sensitive) except those in `keep`.
  bool removeKeysWithPrefix(const QString& prefix, const QStringList& keep = {});
  // In one transaction, all or nothing: removes every key that begins with one of `prefixes`
  // (case-sensitive) and each of `keys`, then writes `values`.
  bool removeAndSet(const QStringList& prefixes, const QStringList& keys,
                    const std::vector<std::pair<QString, Value>>& values = {});
  // Writes `values` in one transaction whose commit is not synced to the disk, for values the
  // program makes again from others (the widget's snapshot at every publish): it waits for no
  // disk sync. Other connections and processes see it at once, and a crash of the program loses
  // nothing of it; only a crash of the system may take it back, until the store's next synced
  // commit, which syncs it along.
  bool setUnsynced(const std::vector<std::pair<QString, Value>>& values);

  // What a write is made on: the int stored under `key` is `value`, where an absent key (or a
  // value of another type) counts as 0. It is checked inside the write's own transaction, so
  // no other writer, of this process or another, comes between the check and the write.
  struct Condition {
    QString key;
    int64_t value = 0;
  };
  // What became of a conditional write: when its condition did not hold, nothing was written,
  // and that says nothing about the store's health.
  enum class WriteResult { written, refused, conditionUnmet };
  // removeAndSet(), made only while `condition` holds.
  WriteResult removeAndSetIf(const Condition& condition, const QStringList& prefixes, const QStringList& keys,
                             const std::vector<std::pair<QString, Value>>& values = {});

  // Replaces the data under `key`. When the value stored there now does not pass
  // `isReadable` (data that does not decode, or a value of another type), its bytes are first
  // kept, in the same transaction, under `key` + ".unreadable", or ".unreadable.2", ".3", … when
  // that holds other bytes already: a save never destroys a value that could not be read, and
  // the same unreadable bytes are kept once. `alongside` is written in the same transaction
  // (one durable commit instead of one per value). The caller's `data` counts as readable: when
  // the next such call on the same thread replaces it, and neither another connection has
  // written to the file nor this thread to the key since, it is not read or checked again.
  bool setDataKeepingUnreadable(const QString& key, const QByteArray& data,
                                const std::function<bool(const QByteArray&)>& isReadable,
                                const std::vector<std::pair<QString, Value>>& alongside = {});
  // setDataKeepingUnreadable(), made only while `condition` holds.
  WriteResult setDataKeepingUnreadableIf(const Condition& condition, const QString& key, const QByteArray& data,
                                         const std::function<bool(const QByteArray&)>& isReadable,
                                         const std::vector<std::pair<QString, Value>>& alongside = {});

  // Gives back the pages SQLite keeps cached for this store, on every thread's connection: the
  // next read of them goes to the file (the system's file cache) again. For a program that
  // runs all day and has nothing to do for a while; it also checkpoints(). Safe from any thread.
  void releaseCachedPages();
  // Copies what the write-ahead log holds into the database file, as far as no reader of an
  // older state holds it back; false when that could not be done. Commits are durable without
  // it (each is synced to the log) and every connection sees them at once: the log is copied
  // only when it passes kCheckpointPages, at quit and when the program is quiet, so that a day's
  // values, rewritten at every flush, reach the database file once per checkpoint rather than
  // once per flush. Safe from any thread.
  bool checkpoint();
  // The log's length, in pages, past which a commit copies it into the database file.
  static constexpr int kCheckpointPages = 4096;
  // The bytes of those cached pages, over every thread's connection.
  qint64 cachedPageBytes() const;

  // Where the program's two stores lie, under $XDG_DATA_HOME (default ~/.local/share): the
  // standard defaults at com.halvoro.Tamsindor/defaults.sqlite3 and the app-group suite at
  // 7WQ3KD9ZPX.group.com.halvoro.Tamsindor/defaults.sqlite3. The program opens each once
  // (app/main.cpp). Empty when there is no data folder: XDG_DATA_HOME is used only when it is an
  // absolute path, else $HOME/.local/share, and without an absolute HOME there is none.
  static QString standardPath();
  static QString appGroupPath();
  static QString dataHome();

  // Why a store could not be opened or written, in the user's words: `sqliteCode` is SQLite's
  // result code, `systemErrno` the error of the system call under it (0 when not known), and
  // `readOnlyFileSystem` whether the file, or the nearest folder above it that exists, lies on
  // a file system mounted read-only.
  static QString failureReason(int sqliteCode, int systemErrno, bool readOnlyFileSystem);
  // A store that could not be opened is tried again at its next use, at most this often.
  static constexpr std::chrono::milliseconds kReopenInterval{1000};
  // The monotonic clock that spaces those tries, for every store of the process:
  // std::chrono::steady_clock unless a test sets another; an empty function restores it.
  static void setReopenClockForTesting(std::function<std::chrono::steady_clock::time_point()> now);

 Q_SIGNALS:
  // A key was written or removed through this object (emitted on the writing thread).
  void valueChanged(const QString& key);

 private:
  WriteResult removeAndSetUnder(const Condition* condition, const QStringList& prefixes, const QStringList& keys,
                                const std::vector<std::pair<QString, Value>>& values, bool synced = true);
  WriteResult setDataKeepingUnreadableUnder(const Condition* condition, const QString& key, const QByteArray& data,
                                            const std::function<bool(const QByteArray&)>& isReadable,
                                            const std::vector<std::pair<QString, Value>>& alongside);

  struct Impl;
  QString path_;
  bool readOnly_;
  Impl* impl_;
};

// The writable stores that cannot be written now, and why: each store made with this health
// reports the outcome of its writes here, so that the user can be told where it matters. The
// program makes one for its stores. Safe from any thread; the first failure of a store and its
// recovery are also written once to standard error.
class StoreHealth : public QObject {
  Q_OBJECT

 public:
  struct Problem {
    QString path;
    QString reason;
    bool operator==(const Problem&) const = default;
  };

  explicit StoreHealth(QObject* parent = nullptr);
  ~StoreHealth() override;
  std::vector<Problem> problems() const;
  // The outcome of a write to the store at `path`: none when it reached the file.
  void report(const QString& path, const std::optional<QString>& failure);

 Q_SIGNALS:
  // A store began to fail, fails for another reason now, or works again (any thread).
  void changed();
  // Writes to `path` reach the file again after failing.
  void recovered(const QString& path);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tamsindor
