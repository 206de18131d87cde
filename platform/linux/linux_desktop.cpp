#include "platform/linux/linux_desktop.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>
#include <utility>

namespace tamsindor {

namespace {
constexpr int kShowItemsTimeoutMilliseconds = 5000;
}  // namespace

LinuxDesktop::LinuxDesktop() : LinuxDesktop(QDBusConnection::sessionBus()) {}

LinuxDesktop::LinuxDesktop(const QDBusConnection& connection) : LinuxDesktop(connection, Opener{}) {}

LinuxDesktop::LinuxDesktop(const QDBusConnection& connection, Opener opener)
    : connection_(connection), opener_(std::move(opener)) {}

void LinuxDesktop::openUrl(const QUrl& url, std::function<void(bool opened)> done) {
  if (!url.isValid()) {
    if (done) done(false);
    return;
  }
  launch(opener_, url, std::move(done));
}

void LinuxDesktop::launch(const Opener& opener, const QUrl& url, std::function<void(bool opened)> done) {
  const QString program = opener.program.isEmpty() ? QString() : QStandardPaths::findExecutable(opener.program);
  if (program.isEmpty()) {
    const bool opened = QDesktopServices::openUrl(url);
    if (done) done(opened);
    return;
  }
  // Qt would start xdg-open detached and call that success, so a desktop without a mail
  // program would say nothing. xdg-open's exit status says whether it found a program. Its
  // output is dropped: it quotes the address, and a mailto: address holds a whole report.
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments({url.toString(QUrl::FullyEncoded)});
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
  const auto once = [report](bool opened) {
    if (*report) std::exchange(*report, {})(opened);
  };
  QObject::connect(process, &QProcess::finished, process, [process, once](int code, QProcess::ExitStatus status) {
    once(status == QProcess::NormalExit && code == 0);
    process->deleteLater();
  });
  QObject::connect(process, &QProcess::errorOccurred, process, [process, once](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    once(false);
    process->deleteLater();
  });
  // Still running: the program it chose is open in the foreground. The process object stays
  // until xdg-open ends, so that it is reaped.
  QTimer::singleShot(opener.handOverMilliseconds, process, [once] { once(true); });
  process->start();
}

void LinuxDesktop::revealFile(const QString& path, std::function<void(bool shown)> done) {
  const QFileInfo info(path);
  const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
  const auto report = [done = std::move(done)](bool shown) {
    if (done) done(shown);
  };
  if (!connection_.isConnected()) {
    launch(opener_, folder, report);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(connection_.asyncCall(call, kShowItemsTimeoutMilliseconds));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [opener = opener_, folder, report](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     // No file manager answers on the bus: the folder opens instead.
                     if (finished->isError()) {
                       launch(opener, folder, report);
                     } else {
                       report(true);
                     }
                   });
}

}  // namespace tamsindor
