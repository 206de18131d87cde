#include "tests/support/temp_store.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

namespace tamsindor::testing {

namespace {
constexpr const char* kVariables[][2] = {
    {"XDG_DATA_HOME", "data"},
    {"XDG_CONFIG_HOME", "config"},
    {"XDG_CACHE_HOME", "cache"},
};
}  // namespace

TempStore::TempStore() {
  if (!dir_.isValid()) {
    throw std::runtime_error("TempStore: cannot create a temporary directory");
  }
  for (const auto& variable : kVariables) {
    SavedVariable saved{variable[0], std::nullopt};
    if (qEnvironmentVariableIsSet(variable[0])) {
      saved.value = qgetenv(variable[0]);
    }
    saved_.push_back(saved);
    const QString folder = dir_.path() + QLatin1Char('/') + QLatin1String(variable[1]);
    QDir().mkpath(folder);
    qputenv(variable[0], QFile::encodeName(folder));
  }
  Defaults::resetSharedForTesting();
}

TempStore::~TempStore() {
  // Close the shared stores while their files still exist, then put the environment back.
  Defaults::resetSharedForTesting();
  for (const auto& saved : saved_) {
    if (saved.value) {
      qputenv(saved.name, *saved.value);
    } else {
      qunsetenv(saved.name);
    }
  }
  Defaults::resetSharedForTesting();
}

Defaults& TempStore::standard() { return Defaults::standard(); }

Defaults& TempStore::suite() { return Defaults::appGroup(); }

QString TempStore::dir() const { return dir_.path(); }

QString TempStore::dataHome() const { return dir_.path() + QStringLiteral("/data"); }

}  // namespace tamsindor::testing
