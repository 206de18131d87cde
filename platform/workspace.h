#pragma once
// What the tracker needs to know of the desktop: the frontmost application and the events
// that change it, screen lock, sleep and wake, the end of the session, and the seconds since
// the last input. The Linux implementations live in platform/linux/; tests hand in fakes.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <optional>

namespace tamsindor {

// A running application as the desktop reports it; either field may be absent.
struct RunningApplication {
  std::optional<QString> bundleIdentifier;  // the desktop-entry id, else the WM_CLASS class
  std::optional<QString> localizedName;     // the entry's localized Name, else the WM_CLASS class
  bool operator==(const RunningApplication&) const = default;
};

class WorkspaceEvents : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~WorkspaceEvents() override = default;

  // The application in front now, or none when the desktop cannot tell.
  virtual std::optional<RunningApplication> frontmostApplication() const = 0;

 Q_SIGNALS:
  // An application came to the front (delivered on the main thread).
  void applicationActivated(const tamsindor::RunningApplication& app);
  // The screens or the whole system are going to sleep (both reported here).
  void willSleep();
  // The screens or the whole system woke up.
  void didWake();
  void screenLocked();
  void screenUnlocked();
  // The desktop session or the process is ending: save what is held now.
  void sessionEnding();
};

class IdleClock {
 public:
  virtual ~IdleClock() = default;
  // Seconds since the last input event of any kind (0 when it cannot be read).
  virtual double secondsSinceLastInput() const = 0;
};

}  // namespace tamsindor

Q_DECLARE_METATYPE(tamsindor::RunningApplication)
