#pragma once
// The frontmost application of an X11 desktop and the seconds since the last input.
//
// X11Workspace follows the window manager's _NET_ACTIVE_WINDOW on the root window through its
// own xcb connection, read on the Qt event loop whenever the connection has data: nothing polls.
// Each window is named once (desktop entry id and localized name, see desktop_entries.h) and
// the name is kept until the window is destroyed.
#include <memory>
#include <optional>

#include "platform/workspace.h"

namespace tamsindor {

class X11Workspace : public WorkspaceEvents {
  Q_OBJECT

 public:
  // Connects to $DISPLAY. Without a display (or when it goes away later) the object still
  // works: it reports no frontmost application and emits nothing.
  explicit X11Workspace(QObject* parent = nullptr);
  ~X11Workspace() override;

  // Whether a display connection is open and watched.
  bool isAvailable() const;

  // The application of the last real window the window manager made active; none before any
  // is known or without a display.
  std::optional<RunningApplication> frontmostApplication() const override;

  // Emits only applicationActivated; the other WorkspaceEvents signals come from D-Bus (see
  // LinuxWorkspace).

 private:
  void readEvents();
  void activeWindowChanged();
  void connectionLost();

  struct Private;
  std::unique_ptr<Private> d_;
};

// Seconds since the last keyboard or pointer input, from the MIT-SCREEN-SAVER extension.
class X11IdleClock final : public IdleClock {
 public:
  X11IdleClock();  // connects to $DISPLAY
  ~X11IdleClock() override;
  X11IdleClock(const X11IdleClock&) = delete;
  X11IdleClock& operator=(const X11IdleClock&) = delete;

  bool isAvailable() const;
  // 0 without a display, without the extension, or when the query fails.
  double secondsSinceLastInput() const override;

 private:
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace tamsindor
