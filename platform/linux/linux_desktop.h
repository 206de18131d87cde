#pragma once
// The desktop through the freedesktop interfaces: addresses open with the user's chosen program
// (xdg-open's choice), and a file is shown in the file manager with
// org.freedesktop.FileManager1.ShowItems on the session bus, or, without such a service, its
// folder is opened.
#include <QDBusConnection>
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/desktop.h"

namespace tamsindor {

class LinuxDesktop final : public Desktop {
 public:
  struct Opener {
    // The program that opens addresses, looked up on PATH at each call; empty, or not found:
    // Qt's own opener.
    QString program = QStringLiteral("xdg-open");
    // How long a running opener counts as having found a program. Where the desktop has no
    // opener of its own, xdg-open runs the chosen program in the foreground and ends only with
    // it; without a program it ends at once, with a failure status.
    int handOverMilliseconds = 3000;
  };

  LinuxDesktop();  // the session bus of the process
  explicit LinuxDesktop(const QDBusConnection& connection);
  LinuxDesktop(const QDBusConnection& connection, Opener opener);

  void openUrl(const QUrl& url, std::function<void(bool opened)> done) override;
  void revealFile(const QString& path, std::function<void(bool shown)> done) override;

 private:
  // Hands `url` to `opener` and reports its verdict. Static: a late D-Bus answer may call it
  // after the desktop is gone.
  static void launch(const Opener& opener, const QUrl& url, std::function<void(bool opened)> done);

  QDBusConnection connection_;
  Opener opener_;
};

}  // namespace tamsindor
