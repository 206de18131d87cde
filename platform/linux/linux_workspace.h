#pragma once
// The workspace of a Linux desktop session, as one object: activations from X11, screen lock,
// sleep and shutdown from D-Bus, and the end of the application's own run. What is missing
// (no display, no bus) is said in one line at start and tracking goes on with the rest.
#include "platform/linux/dbus_session_events.h"
#include "platform/linux/x11_workspace.h"
#include "platform/workspace.h"

namespace tamsindor {

class LinuxWorkspace : public WorkspaceEvents {
  Q_OBJECT

 public:
  explicit LinuxWorkspace(QObject* parent = nullptr);
  ~LinuxWorkspace() override;

  std::optional<RunningApplication> frontmostApplication() const override;

  const X11Workspace& x11() const { return *x11_; }
  const DBusSessionEvents& bus() const { return *bus_; }

 private:
  X11Workspace* x11_;
  DBusSessionEvents* bus_;
};

}  // namespace tamsindor
