// The stored-values reader on damaged files: a small valid store with the fuzz input written
// over it (the first two bytes say where), or the input alone when it is larger. Opening,
// reading every key and value, and saving over an unreadable value never crash.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/defaults.h"

namespace {

using namespace tamsindor;

// Every case writes and syncs a store: in memory-backed /dev/shm that costs no disk flushes.
QString scratchTemplate() {
  const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
  return base + QStringLiteral("/tamsindor-fuzz-XXXXXX");
}

struct Setup {
  QTemporaryDir dir{scratchTemplate()};
  QString path;
  QByteArray base;

  Setup() {
    path = dir.path() + QStringLiteral("/defaults.sqlite3");
    {
      Defaults store(path);
      store.set(QStringLiteral("flag"), true);
      store.set(QStringLiteral("count"), int64_t{42});
      store.set(QStringLiteral("ratio"), 0.5);
      store.set(QStringLiteral("name"), QStringLiteral("\ufeffEditor"));
      store.set(QStringLiteral("when"), Date(7.5e8));
      store.set(QStringLiteral("macTracker_2025-03-07"), QByteArray(300, '['));
      store.set(QStringLiteral("daily_2025-03-07"), QByteArray(5000, '{'));
    }
    // Fold the journal into the file, so that the file alone is the store.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) base = file.readAll();
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void readEverything(const Defaults& store) {
  for (const QString& key : store.keys()) {
    static_cast<void>(store.value(key));
    static_cast<void>(store.hasRow(key));
    static_cast<void>(store.rowStamp(key));
  }
  static_cast<void>(store.keys(QStringLiteral("daily_")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = setup();
  QByteArray bytes;
  if (size > static_cast<size_t>(s.base.size()) || size < 2) {
    bytes = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  } else {
    bytes = s.base;
    const qsizetype at = ((data[0] << 8) | data[1]) % s.base.size();
    const qsizetype count = std::min<qsizetype>(static_cast<qsizetype>(size) - 2, s.base.size() - at);
    std::memcpy(bytes.data() + at, data + 2, static_cast<size_t>(count));
  }
  const QString path = s.dir.path() + QStringLiteral("/case.sqlite3");
  QFile::remove(path + QStringLiteral("-wal"));
  QFile::remove(path + QStringLiteral("-shm"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(bytes);
  }
  {
    const Defaults readOnly(path, true);
    readEverything(readOnly);
  }
  {
    Defaults writable(path);
    readEverything(writable);
    writable.setDataKeepingUnreadable(QStringLiteral("daily_2025-03-07"), QByteArray("{}"),
                                      [](const QByteArray& d) { return d.startsWith('{'); });
    writable.removeKeysWithPrefix(QStringLiteral("macTracker_"));
  }
  return 0;
}
