#pragma once
// The keyring through QtKeychain, which speaks the freedesktop Secret Service (GNOME Keyring,
// KWallet's Secret Service, KeePassXC). Its plain-text fallback stays off: with no keyring
// service, every operation fails with a message saying so, and nothing is written to a file.
#include "platform/secret_store.h"

namespace tamsindor {

class KeychainSecretStore final : public SecretStore {
 public:
  // A locked keyring may ask the user for its password, so the default limit leaves time to type it.
  static constexpr int kDefaultTimeLimitMilliseconds = 60000;

  explicit KeychainSecretStore(int timeLimitMilliseconds = kDefaultTimeLimitMilliseconds);

  void read(const QString& service, const QString& account, QObject* context, Done done) override;
  void write(const QString& service, const QString& account, const QString& secret, QObject* context,
             Done done) override;
  void remove(const QString& service, const QString& account, QObject* context, Done done) override;

 private:
  static std::function<void(Result)> answerTo(QObject* context, Done done);

  int timeLimit_;
};

}  // namespace tamsindor
