#pragma once
// Secrets (the Notion integration token) in the desktop's keyring, and nowhere else. Each item is
// found by a service and an account name; its secret is text. Every operation waits for the
// keyring with a time limit and says whether it worked, and why not: a caller never has to guess
// from a missing value whether the keyring refused or simply holds nothing.
#include <QString>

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

  virtual ~SecretStore() = default;

  // Each blocks the calling thread until the keyring answers or the time limit passes (events of
  // that thread keep being processed meanwhile). Main thread.
  virtual Result read(const QString& service, const QString& account) = 0;
  // Stores `secret`, replacing the item's former value in one step: a refused write leaves the
  // former value as it was.
  virtual Result write(const QString& service, const QString& account, const QString& secret) = 0;
  virtual Result remove(const QString& service, const QString& account) = 0;

  // The process-wide instance: until the composition root installs one, a store that refuses
  // every operation ("no keyring").
  static SecretStore& shared();
  // Installs `store` (not owned; nullptr restores the default).
  static void setShared(SecretStore* store);
};

}  // namespace tamsindor
