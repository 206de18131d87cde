#pragma once
// The screens the shell shows are made by the composition root (app/): the shell knows a section
// by its tab only and includes no screen, so that the screens build on the shell's components
// and never the other way round.
#include <QWidget>
#include <functional>

#include "shell/app_state.h"

namespace tamsindor {

class DataStore;

struct ScreenFactory {
  // The screen of a section, as a child of `parent`. Unset, or null: a plain screen with the
  // section's title.
  std::function<QWidget*(AppState::SidebarTab tab, DataStore& dataStore, QWidget* parent)> section;
  // The first-run screen; it calls `completed` once the user has finished it. Unset: the first
  // run goes straight to the main window.
  std::function<QWidget*(DataStore& dataStore, std::function<void()> completed)> onboarding;
};

}  // namespace tamsindor
