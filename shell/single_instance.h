#pragma once
// One running Tamsindor per desktop session, so that two trackers never write the same day.
//
// The first instance owns the session-bus name com.halvoro.Tamsindor and serves
//   /com/halvoro/Tamsindor  com.halvoro.Tamsindor.Application.Activate()
// A later launch finds the name taken, calls Activate() so that the first instance brings its
// window to the front, and ends. Without a session bus every launch simply runs.
#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace tamsindor {

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kServiceName = "com.halvoro.Tamsindor";
  static constexpr const char* kObjectPath = "/com/halvoro/Tamsindor";
  static constexpr const char* kInterface = "com.halvoro.Tamsindor.Application";
  static constexpr int kDefaultCallTimeoutMilliseconds = 5000;

  enum class Role {
    primary,     // owns the name: this is the running instance
    secondary,   // another process owns the name
    standalone,  // no session bus (or it refused the name for another reason): just run
  };

  // Tries to own `serviceName` on `bus` at once.
  explicit SingleInstance(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                          const QString& serviceName = QString::fromLatin1(kServiceName),
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  Role role() const { return role_; }

  // Secondary only: asks the running instance to bring its window forward. True when it
  // answered within the time limit.
  bool activateRunningInstance(int timeoutMilliseconds = kDefaultCallTimeoutMilliseconds);

 Q_SIGNALS:
  // Primary: another launch asked for the window (delivered on the main thread).
  void activationRequested();

 private:
  QDBusConnection bus_;
  QString serviceName_;
  Role role_ = Role::standalone;
  bool objectRegistered_ = false;
};

}  // namespace tamsindor
