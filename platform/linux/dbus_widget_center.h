#pragma once
// Asks the desktop widget to reload, with the session-bus signal
//   /com/halvoro/Tamsindor/Widgets  com.halvoro.Tamsindor.Widgets.ReloadAllTimelines()
// that the widget process listens for. Without a session bus nothing happens.
#include <QDBusConnection>

#include "platform/widget_center.h"

namespace tamsindor {

class DBusWidgetCenter final : public WidgetCenter {
 public:
  static constexpr const char* kObjectPath = "/com/halvoro/Tamsindor/Widgets";
  static constexpr const char* kInterface = "com.halvoro.Tamsindor.Widgets";
  static constexpr const char* kSignal = "ReloadAllTimelines";

  DBusWidgetCenter();  // the session bus of the process
  explicit DBusWidgetCenter(const QDBusConnection& connection);

  // Safe from any thread.
  void reloadAllTimelines() override;

 private:
  QDBusConnection connection_;
};

}  // namespace tamsindor
