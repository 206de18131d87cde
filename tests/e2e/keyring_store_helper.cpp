// A second process that uses the keyring the way the program does:
//   keyring_store_helper read|write|remove SERVICE ACCOUNT [SECRET]
// prints "ok <secret>", "notFound" or "failed <message>" on one line.
#include <QCoreApplication>
#include <cstdio>

#include "platform/linux/keychain_secret_store.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 4) return 2;
  tamsindor::KeychainSecretStore keyring(10000);
  tamsindor::SecretStore::Result result;
  const auto done = [&](const tamsindor::SecretStore::Result& answer) {
    result = answer;
    app.quit();
  };
  if (args[1] == QLatin1String("read")) {
    keyring.read(args[2], args[3], &app, done);
  } else if (args[1] == QLatin1String("write") && args.size() == 5) {
    keyring.write(args[2], args[3], args[4], &app, done);
  } else if (args[1] == QLatin1String("remove")) {
    keyring.remove(args[2], args[3], &app, done);
  } else {
    return 2;
  }
  // The answer always comes, at the latest at the keyring's time limit.
  app.exec();
  QString line;
  switch (result.status) {
    case tamsindor::SecretStore::Status::ok: line = QStringLiteral("ok ") + result.secret; break;
    case tamsindor::SecretStore::Status::notFound: line = QStringLiteral("notFound"); break;
    case tamsindor::SecretStore::Status::failed: line = QStringLiteral("failed ") + result.error; break;
  }
  std::printf("%s\n", line.toUtf8().constData());
  return 0;
}
