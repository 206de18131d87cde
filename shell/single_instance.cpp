#include "shell/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace tamsindor {

namespace {

// The object other launches call. Only Activate() is exported.
class ApplicationAdaptor : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "com.halvoro.Tamsindor.Application")

 public:
  explicit ApplicationAdaptor(SingleInstance* owner) : QObject(owner), owner_(owner) {}

 public Q_SLOTS:
  Q_SCRIPTABLE void Activate() { Q_EMIT owner_->activationRequested(); }

 private:
  SingleInstance* owner_;
};

}  // namespace

SingleInstance::SingleInstance(const QDBusConnection& bus, const QString& serviceName, QObject* parent)
    : QObject(parent), bus_(bus), serviceName_(serviceName) {
  if (!bus_.isConnected() || bus_.interface() == nullptr) return;

  // The object is in place before the name is taken, so a launch that finds the name can call
  // it at once.
  auto* adaptor = new ApplicationAdaptor(this);
  objectRegistered_ = bus_.registerObject(QString::fromLatin1(kObjectPath), adaptor,
                                          QDBusConnection::ExportScriptableSlots);

  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus_.interface()->registerService(
      serviceName_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    role_ = objectRegistered_ ? Role::primary : Role::standalone;
    return;
  }
  if (objectRegistered_) {
    bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    objectRegistered_ = false;
  }
  // The name is taken only when someone owns it; any other refusal (a bus policy, a broken
  // reply) must not stop the program from running.
  const QDBusReply<bool> owned = bus_.interface()->isServiceRegistered(serviceName_);
  role_ = owned.isValid() && owned.value() ? Role::secondary : Role::standalone;
}

SingleInstance::~SingleInstance() {
  if (role_ == Role::primary) bus_.interface()->unregisterService(serviceName_);
  if (objectRegistered_) bus_.unregisterObject(QString::fromLatin1(kObjectPath));
}

bool SingleInstance::activateRunningInstance(int timeoutMilliseconds) {
  if (role_ != Role::secondary) return false;
  const QDBusMessage call = QDBusMessage::createMethodCall(serviceName_, QString::fromLatin1(kObjectPath),
                                                           QString::fromLatin1(kInterface),
                                                           QStringLiteral("Activate"));
  const QDBusMessage answer = bus_.call(call, QDBus::Block, timeoutMilliseconds);
  return answer.type() == QDBusMessage::ReplyMessage;
}

}  // namespace tamsindor

#include "single_instance.moc"
