#pragma once
// Asks the desktop widget to reload what it shows.
namespace tamsindor {

class WidgetCenter {
 public:
  virtual ~WidgetCenter() = default;
  virtual void reloadAllTimelines() = 0;
};

}  // namespace tamsindor
