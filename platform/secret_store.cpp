#include "platform/secret_store.h"

#include <QCoreApplication>
#include <atomic>

#include "platform/main_thread.h"

namespace tamsindor {

namespace {

class NoSecretStore final : public SecretStore {
 public:
  void read(const QString&, const QString&, QObject* context, Done done) override {
    deliver(context, std::move(done), refused());
  }
  void write(const QString&, const QString&, const QString&, QObject* context, Done done) override {
    deliver(context, std::move(done), refused());
  }
  void remove(const QString&, const QString&, QObject* context, Done done) override {
    deliver(context, std::move(done), refused());
  }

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

void SecretStore::deliver(QObject* context, Done done, Result result) {
  if (!done) return;
  postToMainThread(context, [done = std::move(done), result = std::move(result)] { done(result); });
}

}  // namespace tamsindor
