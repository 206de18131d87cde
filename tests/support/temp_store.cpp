/*
 * Swaps three environment variables on construction and restores them on destruction; in between,
 * the accessors open the stores on demand. They take the mutex, directly or through stores(), and
 * call openLocked(), which builds all four objects together, so stores_ alone tells whether they
 * are open. The lock covers opening and closing, not the later use of a returned reference.
 * refuseWrites() stands apart and changes a database file through an SQLite connection of its own.
 */
#include "tests/support/temp_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "core/work_pools.h"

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
    // A variable set to an empty value is saved as an empty byte array; an unset one stays
    // nullopt, and the destructor unsets it again.
    if (qEnvironmentVariableIsSet(variable[0])) {
      saved.value = qgetenv(variable[0]);
    }
    saved_.push_back(saved);
    const QString folder = dir_.path() + QLatin1Char('/') + QLatin1String(variable[1]);
    QDir().mkpath(folder);
    qputenv(variable[0], QFile::encodeName(folder));
  }
}

TempStore::~TempStore() {
  // Loads that a test left running (their owners do not wait for them) read the stores: they
  // end before the stores close.
  if (!work::waitForIdle(QDeadlineTimer(60000))) ADD_FAILURE() << "background loads still ran a minute after the test";
  // Close the stores while their files still exist, then put the environment back.
  close();
  for (const auto& saved : saved_) {
    if (saved.value) {
      qputenv(saved.name, *saved.value);
    } else {
      qunsetenv(saved.name);
    }
  }
}

void TempStore::close() {
  std::lock_guard lock(mutex_);
  // Dependents go first: pastDays_ was built on *stores_, and stores_ on the two Defaults. A
  // second close() finds null pointers and changes nothing.
  pastDays_.reset();
  stores_.reset();
  suite_.reset();
  standard_.reset();
}

void TempStore::reopen() {
  // close() locks the non-recursive mutex_ itself, so it must return before the lock is taken
  // here.
  close();
  std::lock_guard lock(mutex_);
  openLocked();
}

void TempStore::openLocked() {
  if (stores_) return;
  standard_ = std::make_unique<Defaults>(Defaults::standardPath(), false, &health_);
  suite_ = std::make_unique<Defaults>(Defaults::appGroupPath(), false, &health_);
  stores_ = std::make_unique<Stores>(*standard_, *suite_);
  pastDays_ = std::make_unique<PastDays>(*stores_);
}

Defaults& TempStore::standard() { return stores().standard(); }

Defaults& TempStore::suite() { return stores().suite(); }

const Stores& TempStore::stores() {
  std::lock_guard lock(mutex_);
  openLocked();
  return *stores_;
}

PastDays& TempStore::pastDays() {
  std::lock_guard lock(mutex_);
  openLocked();
  return *pastDays_;
}

QString TempStore::dir() const { return dir_.path(); }

QString TempStore::dataHome() const { return dir_.path() + QStringLiteral("/data"); }

bool refuseWrites(const QString& path, const QString& keyPattern, bool refuse) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and that handle still has to be
    // closed.
    sqlite3_close(db);
    return false;
  }
  QString sql;
  if (refuse) {
    // The pattern is the test's own text; quotes are doubled all the same.
    const QString when = QStringLiteral(" WHEN NEW.key GLOB '") + QString(keyPattern).replace(QLatin1Char('\''), QStringLiteral("''")) +
                         QStringLiteral("' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // Inserted and updated rows fire different triggers, so both get the same condition. If they
    // already exist, CREATE fails and the function returns false.
    sql = QStringLiteral("CREATE TRIGGER refuse_insert BEFORE INSERT ON defaults") + when +
          QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON defaults") + when;
  } else {
    sql = QStringLiteral("DROP TRIGGER refuse_insert; DROP TRIGGER refuse_update;");
  }
  char* error = nullptr;
  const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
  sqlite3_free(error);
  sqlite3_close(db);
  return ok;
}

}  // namespace tamsindor::testing
