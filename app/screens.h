#pragma once
// The table of the program's screens: which screen each section of the main window shows, and
// the first-run screen. The one place that knows every screen.
#include "shell/screen_factory.h"

namespace tamsindor {

ScreenFactory applicationScreens();

}  // namespace tamsindor
