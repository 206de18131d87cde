#pragma once
// A keyring in memory for tests that are about something else than the keyring (the real one is
// tested under tests/e2e): items by service and account, and a switch that makes it refuse.
#include <QMap>
#include <QPair>

#include "platform/secret_store.h"

namespace tamsindor::testing {

class MemorySecretStore final : public SecretStore {
 public:
  Result read(const QString& service, const QString& account) override {
    if (refuse) return refused();
    const auto found = items.constFind({service, account});
    if (found == items.cend()) return {Status::notFound, {}, {}};
    return {Status::ok, *found, {}};
  }
  Result write(const QString& service, const QString& account, const QString& secret) override {
    if (refuse || refuseWrites) return refused();
    items.insert({service, account}, secret);
    return {Status::ok, {}, {}};
  }
  Result remove(const QString& service, const QString& account) override {
    if (refuse) return refused();
    return {items.remove({service, account}) > 0 ? Status::ok : Status::notFound, {}, {}};
  }

  QMap<QPair<QString, QString>, QString> items;
  bool refuse = false;        // every operation fails, as with no keyring
  bool refuseWrites = false;  // reads work, writes fail, as with a read-only or full keyring

 private:
  static Result refused() { return {Status::failed, {}, QStringLiteral("The keyring is locked.")}; }
};

}  // namespace tamsindor::testing
