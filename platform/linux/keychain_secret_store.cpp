#include "platform/linux/keychain_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <utility>

namespace tamsindor {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("KeychainSecretStore", text); }

// Starts `job` and hands its outcome to `settle` once: the keyring's answer, or a failure when
// `timeLimit` passes first. Nothing waits here. The job deletes itself once finished, also when
// it finishes after the time limit, so nothing it touches is freed under it; its late answer is
// dropped.
void run(QKeychain::Job* job, int timeLimit, std::function<void(SecretStore::Result)> settle) {
  job->setAutoDelete(true);
  job->setInsecureFallback(false);

  // Empty once settled: whichever of the answer and the time limit comes second finds nothing.
  auto pending = std::make_shared<std::function<void(SecretStore::Result)>>(std::move(settle));
  QObject::connect(job, &QKeychain::Job::finished, job, [pending](QKeychain::Job* done) {
    if (!*pending) return;
    SecretStore::Result result;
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
    std::exchange(*pending, nullptr)(std::move(result));
  });
  // The limit belongs to the job: once the job is gone, so is its timer.
  auto* limit = new QTimer(job);
  limit->setSingleShot(true);
  QObject::connect(limit, &QTimer::timeout, job, [pending, timeLimit] {
    if (!*pending) return;
    SecretStore::Result result;
    result.status = SecretStore::Status::failed;
    result.error = tr("The keyring did not answer within %1 seconds.").arg((timeLimit + 999) / 1000);
    std::exchange(*pending, nullptr)(std::move(result));
  });
  limit->start(timeLimit);
  job->start();
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(int timeLimitMilliseconds) : timeLimit_(timeLimitMilliseconds) {}

std::function<void(SecretStore::Result)> KeychainSecretStore::answerTo(QObject* context, Done done) {
  // The outcome comes from the job's signal or its timer, on the main thread but possibly
  // inside job->start(): it is passed on from the event loop, as every operation promises.
  return [context = QPointer<QObject>(context), hasContext = context != nullptr, done = std::move(done)](Result result) {
    if (hasContext && context.isNull()) return;
    deliver(context.data(), done, std::move(result));
  };
}

void KeychainSecretStore::read(const QString& service, const QString& account, QObject* context, Done done) {
  auto* job = new QKeychain::ReadPasswordJob(service);
  job->setKey(account);
  run(job, timeLimit_, answerTo(context, std::move(done)));
}

void KeychainSecretStore::write(const QString& service, const QString& account, const QString& secret,
                                QObject* context, Done done) {
  auto* job = new QKeychain::WritePasswordJob(service);
  job->setKey(account);
  job->setTextData(secret);
  run(job, timeLimit_, answerTo(context, std::move(done)));
}

void KeychainSecretStore::remove(const QString& service, const QString& account, QObject* context, Done done) {
  auto* job = new QKeychain::DeletePasswordJob(service);
  job->setKey(account);
  run(job, timeLimit_, answerTo(context, std::move(done)));
}

}  // namespace tamsindor
