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

void LinuxDesktop::revealFile(const QString& path, std::function<void(bool shown)> done) {
  const QFileInfo info(path);
  const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
  const auto report = [done = std::move(done)](bool shown) {
    if (done) done(shown);
  };
  if (!connection_.isConnected()) {
    report(QDesktopServices::openUrl(folder));
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, kShowItemsTimeoutMilliseconds));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [folder, report](QDBusPendingCallWatcher* finished) {
    // No file manager answers on the bus: the folder opens instead.
    report(!finished->isError() || QDesktopServices::openUrl(folder));
    finished->deleteLater();
  });
}

}  // namespace tamsindor
