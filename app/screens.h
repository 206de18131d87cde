#pragma once
// The table of the program's screens: which screen each section of the main window shows, and
// the first-run screen. The one place that knows every screen.
#include "shell/screen_factory.h"

namespace tamsindor {

class ActivityTracker;
class Defaults;
class Desktop;
class LoginItem;
class StorageNotice;

namespace reports {
class NotionPublisher;
class NotionService;
class SaveChooser;
}  // namespace reports

// What the screens reach outside themselves. The program makes one of each where it starts;
// tests pass their own. Each must outlive every screen made with them.
struct Services {
  // The stored values: preferences, the days' record lists and what the screens keep between
  // runs.
  Defaults& store;
  // The stores' suite shared with the desktop widget: the days' summaries.
  Defaults& suite;
  Desktop& desktop;
  // What the settings' "Launch at login" registers.
  LoginItem& loginItem;
  reports::NotionService& notion;
  reports::NotionPublisher& notionPublisher;
  reports::SaveChooser& saveChooser;
  // What the first-run screen tells along its top (the main window shows it too).
  StorageNotice& storageNotice;
  // The program's one tracker: the settings restart its flush timer and reset its day when all
  // data is cleared.
  ActivityTracker& tracker;
};

ScreenFactory applicationScreens(const Services& services);

}  // namespace tamsindor
