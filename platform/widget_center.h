#pragma once
// Asks the desktop widget to reload what it shows.
namespace tamsindor {

class WidgetCenter {
 public:
  virtual ~WidgetCenter() = default;
  virtual void reloadAllTimelines() = 0;

  // The process-wide instance; a no-op until the composition root installs the real one.
  static WidgetCenter& shared();
  // Installs `center` (not owned; nullptr restores the no-op).
  static void setShared(WidgetCenter* center);
};

}  // namespace tamsindor
