#include "platform/linux/linux_desktop.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace tamsindor {

namespace {
constexpr int kShowItemsTimeoutMilliseconds = 5000;
}  // namespace

LinuxDesktop::LinuxDesktop() : LinuxDesktop(QDBusConnection::sessionBus()) {}

LinuxDesktop::LinuxDesktop(const QDBusConnection& connection) : connection_(connection) {}

bool LinuxDesktop::openUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

void LinuxDesktop::revealFile(const QString& path) {
  const QFileInfo info(path);
  const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
  if (!connection_.isConnected()) {
    QDesktopServices::openUrl(folder);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, kShowItemsTimeoutMilliseconds));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder](QDBusPendingCallWatcher* finished) {
    // No file manager answers on the bus: the folder opens instead.
    if (finished->isError()) QDesktopServices::openUrl(folder);
    finished->deleteLater();
  });
}

}  // namespace tamsindor
