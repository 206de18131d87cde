#pragma once
// A throwaway home for stored values. While a TempStore lives, XDG_DATA_HOME, XDG_CONFIG_HOME
// and XDG_CACHE_HOME point at folders of a fresh temporary directory, and the TempStore holds
// the two stores the program would open there and the past days read from them (what
// app/main.cpp makes for the program), opened at the first use of any of them; on destruction
// they close and the old environment comes back. References from standard()/suite()/stores()/
// pastDays() die with the TempStore, or at reopen() or close().
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/past_days.h"
#include "core/stores.h"
#include "platform/defaults.h"

namespace tamsindor::testing {

class TempStore {
 public:
  TempStore();
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  // The standard defaults and the app-group suite under dir(); the suite is the standard
  // defaults while it cannot be opened (see Stores::suite()).
  Defaults& standard();
  Defaults& suite();
  const Stores& stores();
  // The past days of stores().
  PastDays& pastDays();
  // Where the stores report whether their writes reach the disk; the same across reopen().
  StoreHealth& health() { return health_; }
  // Closes the stores, leaving their files as they are; the next use opens them again, as the
  // next run of the program would, with new past days. Nothing may use the old ones any more.
  void close();
  // close(), and the stores opened again at once.
  void reopen();
  // The temporary directory; XDG_DATA_HOME is dir() + "/data", XDG_CONFIG_HOME dir() + "/config",
  // XDG_CACHE_HOME dir() + "/cache".
  QString dir() const;
  QString dataHome() const;

 private:
  struct SavedVariable {
    const char* name;
    std::optional<QByteArray> value;
  };
  void openLocked();

  QTemporaryDir dir_;
  std::vector<SavedVariable> saved_;
  std::mutex mutex_;
  StoreHealth health_;
  std::unique_ptr<Defaults> standard_;
  std::unique_ptr<Defaults> suite_;
  std::unique_ptr<Stores> stores_;
  std::unique_ptr<PastDays> pastDays_;
};

// Makes the SQLite file at `path` refuse (or, with `refuse` false, take again) every write of a
// key matching the GLOB `keyPattern`, as a full disk would. One pattern at a time per file.
// Returns whether the change reached the file.
bool refuseWrites(const QString& path, const QString& keyPattern, bool refuse);

}  // namespace tamsindor::testing

// Tests may say TempStore without the namespace.
using tamsindor::testing::TempStore;
