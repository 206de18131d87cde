#include "platform/secret_store.h"

#include <QCoreApplication>
#include <atomic>

namespace tamsindor {

namespace {

class NoSecretStore final : public SecretStore {
 public:
  Result read(const QString&, const QString&) override { return refused(); }
  Result write(const QString&, const QString&, const QString&) override { return refused(); }
  Result remove(const QString&, const QString&) override { return refused(); }

 private:
  static Result refused() {
    return {Status::failed, {}, QCoreApplication::translate("SecretStore", "No keyring is available on this computer.")};
  }
};

NoSecretStore& noSecretStore() {
  static NoSecretStore store;
  return store;
}

std::atomic<SecretStore*> installed{nullptr};

}  // namespace

SecretStore& SecretStore::shared() {
  SecretStore* store = installed.load();
  return store != nullptr ? *store : noSecretStore();
}

void SecretStore::setShared(SecretStore* store) { installed.store(store); }

}  // namespace tamsindor
