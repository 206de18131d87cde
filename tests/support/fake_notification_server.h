#pragma once
// A stand-in for the desktop's notification service: owns org.freedesktop.Notifications on the
// given connection, answers at /org/freedesktop/Notifications and records every Notify call.
// Give it a connection of its own (QDBusConnection::connectToBus) so that calls to it travel
// through the bus like calls to a real service.
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace tamsindor::testing {

class FakeNotificationServer : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct Call {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
    uint returnedId = 0;
  };

  explicit FakeNotificationServer(QDBusConnection connection, QObject* parent = nullptr);
  ~FakeNotificationServer() override;

  // Whether the object and the service name were both registered.
  bool isRegistered() const { return registered_; }
  const std::vector<Call>& calls() const { return calls_; }
  const std::vector<uint>& closed() const { return closed_; }

  // Notify answers with an error instead of an id.
  void setFailNotify(bool fail) { failNotify_ = fail; }
  // GetServerInformation never answers (the caller's time limit must end the wait).
  void setSilent(bool silent) { silent_ = silent; }

 public Q_SLOTS:
  uint Notify(const QString& app_name, uint replaces_id, const QString& app_icon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int expire_timeout);
  QString GetServerInformation(QString& vendor, QString& version, QString& spec_version);
  QStringList GetCapabilities();
  void CloseNotification(uint id);

 private:
  QDBusConnection connection_;
  bool registered_ = false;
  bool failNotify_ = false;
  bool silent_ = false;
  uint nextId_ = 1;
  std::vector<Call> calls_;
  std::vector<uint> closed_;
};

}  // namespace tamsindor::testing
