#pragma once
// The desktop through the freedesktop interfaces: addresses open with the user's chosen program
// (xdg-open's choice, through QDesktopServices), and a file is shown in the file manager with
// org.freedesktop.FileManager1.ShowItems on the session bus, or, without such a service, its
// folder is opened.
#include <QDBusConnection>

#include "platform/desktop.h"

namespace tamsindor {

class LinuxDesktop final : public Desktop {
 public:
  LinuxDesktop();  // the session bus of the process
  explicit LinuxDesktop(const QDBusConnection& connection);

  bool openUrl(const QUrl& url) override;
  void revealFile(const QString& path, std::function<void(bool shown)> done) override;

 private:
  QDBusConnection connection_;
};

}  // namespace tamsindor
