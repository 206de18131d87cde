#include "platform/linux/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tamsindor {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("KeychainSecretStore", text); }

// Runs `job` until it finishes or `timeLimit` passes. The job deletes itself once finished, also
// when it finishes after we stopped waiting, so nothing it touches is freed under it.
SecretStore::Result run(QKeychain::Job* job, int timeLimit) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);

  SecretStore::Result result;
  bool finished = false;
  QEventLoop loop;
  // `loop` is the context: once we return, a late answer reaches nothing of ours.
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
    finished = true;
    switch (done->error()) {
      case QKeychain::NoError:
        result.status = SecretStore::Status::ok;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) result.secret = read->textData();
        break;
      case QKeychain::EntryNotFound:
        result.status = SecretStore::Status::notFound;
        break;
      case QKeychain::NoBackendAvailable:
        result.error = tr("No keyring service is running. Install or unlock a keyring (such as GNOME Keyring) and try again.");
        break;
      case QKeychain::AccessDeniedByUser:
      case QKeychain::AccessDenied:
        result.error = tr("The keyring refused access: %1").arg(done->errorString());
        break;
      default:
        result.error = tr("The keyring could not complete the request: %1").arg(done->errorString());
        break;
    }
    loop.quit();
  });
  QTimer::singleShot(timeLimit, &loop, &QEventLoop::quit);
  job->start();
  if (!finished) loop.exec();
  if (!finished) {
    result.status = SecretStore::Status::failed;
    result.error = tr("The keyring did not answer within %1 seconds.").arg((timeLimit + 999) / 1000);
  }
  return result;
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(int timeLimitMilliseconds) : timeLimit_(timeLimitMilliseconds) {}

SecretStore::Result KeychainSecretStore::read(const QString& service, const QString& account) {
  auto* job = new QKeychain::ReadPasswordJob(service);
  job->setKey(account);
  return run(job, timeLimit_);
}

SecretStore::Result KeychainSecretStore::write(const QString& service, const QString& account, const QString& secret) {
  auto* job = new QKeychain::WritePasswordJob(service);
  job->setKey(account);
  job->setTextData(secret);
  return run(job, timeLimit_);
}

SecretStore::Result KeychainSecretStore::remove(const QString& service, const QString& account) {
  auto* job = new QKeychain::DeletePasswordJob(service);
  job->setKey(account);
  return run(job, timeLimit_);
}

}  // namespace tamsindor
