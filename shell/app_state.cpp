/*
 * Keeps the selected tab, the sidebar's visibility and the onboarding flag, and maps tabs to
 * titles and back. Each setter compares first, then stores, then emits, so a slot that reads the
 * state sees the new value and setting the same value again sends no signal. Only the onboarding
 * flag is written to the Defaults store here.
 */
#include "shell/app_state.h"

#include "platform/defaults.h"

namespace tamsindor {

namespace {
const QString kOnboardingKey = QStringLiteral("hasCompletedOnboarding");
}

QString AppState::title(SidebarTab tab) {
  switch (tab) {
    case SidebarTab::today: return QStringLiteral("Today");
    case SidebarTab::analytics: return QStringLiteral("Analytics");
    case SidebarTab::applications: return QStringLiteral("Applications");
    case SidebarTab::timeline: return QStringLiteral("Timeline");
    case SidebarTab::focusScore: return QStringLiteral("Focus Score");
    case SidebarTab::appSwitcher: return QStringLiteral("App Switcher");
    case SidebarTab::goals: return QStringLiteral("Goals");
    case SidebarTab::reports: return QStringLiteral("Reports");
    case SidebarTab::settings: return QStringLiteral("Settings");
  }
  // Reached only by a value outside the enumeration; with no default case, a compiler can warn
  // about a tab that lacks a title.
  return QString();
}

// Searches by title(), so changing a title there also changes the text accepted here.
std::optional<AppState::SidebarTab> AppState::tabFromTitle(QStringView text) {
  for (SidebarTab tab : allTabs) {
    if (title(tab) == text) return tab;
  }
  return std::nullopt;
}

std::vector<AppState::SidebarTab> AppState::navigationTabs() {
  std::vector<SidebarTab> tabs;
  for (SidebarTab tab : allTabs) {
    if (tab != SidebarTab::settings) tabs.push_back(tab);
  }
  return tabs;
}

// A flag missing from the store counts as not completed. It is read once, here; later reads use
// the member.
AppState::AppState(Defaults& store, QObject* parent)
    : QObject(parent), store_(store), hasCompletedOnboarding_(store.boolValue(kOnboardingKey).value_or(false)) {}

bool AppState::hasCompletedOnboarding() const { return hasCompletedOnboarding_; }

void AppState::setHasCompletedOnboarding(bool done) {
  if (done == hasCompletedOnboarding_) return;
  hasCompletedOnboarding_ = done;
  store_.set(kOnboardingKey, done);
  Q_EMIT hasCompletedOnboardingChanged(done);
}

void AppState::setSelectedTab(SidebarTab tab) {
  if (tab == selectedTab_) return;
  selectedTab_ = tab;
  Q_EMIT selectedTabChanged(tab);
}

void AppState::setSidebarVisible(bool visible) {
  if (visible == isSidebarVisible_) return;
  isSidebarVisible_ = visible;
  Q_EMIT sidebarVisibleChanged(visible);
}

}  // namespace tamsindor
