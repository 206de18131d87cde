#pragma once
// Secrets (the Notion integration token) in the desktop's keyring, and nowhere else. Each item is
// found by a service and an account name; its secret is text. Every operation has a time limit
// and says whether it worked, and why not: a caller never has to guess from a missing value
// whether the keyring refused or simply holds nothing.
//
// Operations are asynchronous: the keyring may take long (a locked one asks the user for its
// password), and waiting for it in a nested event loop would run other handlers in the middle of
// the caller's own, and could delete the caller under it.
#include <QObject>
#include <QString>
#include <functional>

namespace tamsindor {

class SecretStore {
 public:
  enum class Status {
    ok,        // done; for a read, `secret` holds the value
    notFound,  // no such item (for a removal: there was nothing to remove)
    failed,    // the keyring is absent, locked, refused or did not answer in time; see `error`
  };

  struct Result {
    Status status = Status::failed;
    QString secret;  // read only
    QString error;   // a sentence for the user when status is failed, never holding a secret

    bool ok() const { return status == Status::ok; }
  };

  using Done = std::function<void(const Result&)>;

  virtual ~SecretStore() = default;

  // Each returns at once. `done` runs exactly once, on the main thread from its event loop (never
  // inside the call), with the keyring's answer or, when the time limit passes first, a failure
  // saying so; not at all when `context` (if given) is destroyed first. Main thread.
  virtual void read(const QString& service, const QString& account, QObject* context, Done done) = 0;
  // Stores `secret`, replacing the item's former value in one step: a refused write leaves the
  // former value as it was.
  virtual void write(const QString& service, const QString& account, const QString& secret, QObject* context,
                     Done done) = 0;
  virtual void remove(const QString& service, const QString& account, QObject* context, Done done) = 0;


 protected:
  // Hands `result` to `done` the way every operation must: later, on the main thread, unless
  // `context` is gone by then.
  static void deliver(QObject* context, Done done, Result result);
};

}  // namespace tamsindor
