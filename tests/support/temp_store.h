#pragma once
// A throwaway home for stored values. While a TempStore lives, XDG_DATA_HOME, XDG_CONFIG_HOME
// and XDG_CACHE_HOME point at folders of a fresh temporary directory and the shared Defaults
// are reopened there; on destruction the old environment comes back and the shared Defaults
// are dropped again. References from standard()/suite() die with the TempStore.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "platform/defaults.h"

namespace tamsindor::testing {

class TempStore {
 public:
  TempStore();
  ~TempStore();
  TempStore(const TempStore&) = delete;
  TempStore& operator=(const TempStore&) = delete;

  // The shared standard defaults and app-group suite, now under dir().
  Defaults& standard();
  Defaults& suite();
  // The temporary directory; XDG_DATA_HOME is dir() + "/data", XDG_CONFIG_HOME dir() + "/config",
  // XDG_CACHE_HOME dir() + "/cache".
  QString dir() const;
  QString dataHome() const;

 private:
  struct SavedVariable {
    const char* name;
    std::optional<QByteArray> value;
  };
  QTemporaryDir dir_;
  std::vector<SavedVariable> saved_;
};

// Makes the SQLite file at `path` refuse (or, with `refuse` false, take again) every write of a
// key matching the GLOB `keyPattern`, as a full disk would. One pattern at a time per file.
// Returns whether the change reached the file.
bool refuseWrites(const QString& path, const QString& keyPattern, bool refuse);

}  // namespace tamsindor::testing

// Tests may say TempStore without the namespace.
using tamsindor::testing::TempStore;
