#pragma once
// A keyring in memory for tests that are about something else than the keyring (the real one is
// tested under tests/e2e): items by service and account, a switch that makes it refuse, and one
// that holds its answers back until the test lets them go. Like the real one, it answers from the
// event loop, never inside the call.
#include <QMap>
#include <QPair>
#include <QPointer>
#include <functional>
#include <vector>

#include "platform/secret_store.h"

namespace tamsindor::testing {

class MemorySecretStore final : public SecretStore {
 public:
  void read(const QString& service, const QString& account, QObject* context, Done done) override {
    answer(context, std::move(done), [=, this]() -> Result {
      if (refuse) return refused();
      const auto found = items.constFind({service, account});
      if (found == items.cend()) return {Status::notFound, {}, {}};
      return {Status::ok, *found, {}};
    });
  }
  void write(const QString& service, const QString& account, const QString& secret, QObject* context,
             Done done) override {
    answer(context, std::move(done), [=, this]() -> Result {
      if (refuse || refuseWrites) return refused();
      items.insert({service, account}, secret);
      return {Status::ok, {}, {}};
    });
  }
  void remove(const QString& service, const QString& account, QObject* context, Done done) override {
    answer(context, std::move(done), [=, this]() -> Result {
      if (refuse) return refused();
      return {items.remove({service, account}) > 0 ? Status::ok : Status::notFound, {}, {}};
    });
  }

  // Lets the held operations go, in the order they were asked; each takes effect now.
  void release() {
    std::vector<std::function<void()>> held;
    held.swap(held_);
    for (const auto& operation : held) operation();
  }
  size_t heldCount() const { return held_.size(); }

  QMap<QPair<QString, QString>, QString> items;
  bool refuse = false;        // every operation fails, as with no keyring
  bool refuseWrites = false;  // reads work, writes fail, as with a read-only or full keyring
  bool hold = false;          // operations wait for release(), as while a locked keyring asks for its password

 private:
  static Result refused() { return {Status::failed, {}, QStringLiteral("The keyring is locked.")}; }

  void answer(QObject* context, Done done, std::function<Result()> operation) {
    // The operation takes effect whether or not the caller is still there, as in a real keyring.
    auto run = [guard = QPointer<QObject>(context), hasContext = context != nullptr, done = std::move(done),
                operation = std::move(operation)] {
      const Result result = operation();
      if (hasContext && guard.isNull()) return;
      deliver(guard.data(), done, result);
    };
    if (hold) {
      held_.push_back(std::move(run));
    } else {
      run();
    }
  }

  std::vector<std::function<void()>> held_;
};

}  // namespace tamsindor::testing
