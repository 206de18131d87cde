/*
 * Turns a section of the main window, or the first run, into a newly made widget, giving each
 * screen just the services it uses. applicationScreens packs two lambdas into a ScreenFactory, and
 * nothing is built until one of them is called. Each call makes a fresh widget, so no screen is
 * cached or shared here.
 */
#include "app/screens.h"

#include <optional>
#include <utility>

#include "screens/analytics/analytics_view.h"
#include "screens/applications/applications_view.h"
#include "screens/focus_score/focus_score_view.h"
#include "screens/goals/goals_view.h"
#include "screens/onboarding/onboarding_view.h"
#include "screens/reports/reports_view.h"
#include "screens/settings/notion_rows.h"
#include "screens/settings/settings_view.h"
#include "screens/switcher/app_switcher_view.h"
#include "screens/timeline/timeline_view.h"
#include "screens/today/dashboard_view.h"

namespace tamsindor {

namespace {

QWidget* sectionScreen(const Services& services, AppState::SidebarTab tab, DataStore& dataStore, QWidget* parent) {
  switch (tab) {
    case AppState::SidebarTab::today:
      return new DashboardView(dataStore, false, parent);
    case AppState::SidebarTab::focusScore:
      return new FocusScoreView(dataStore, std::nullopt, false, parent);
    case AppState::SidebarTab::analytics:
      return new AnalyticsView(dataStore, parent);
    case AppState::SidebarTab::goals:
      return new GoalsView(dataStore, parent);
    case AppState::SidebarTab::timeline:
      return new TimelineView(dataStore, services.store, services.suite, parent);
    case AppState::SidebarTab::applications:
      return new ApplicationsView(dataStore, parent);
    case AppState::SidebarTab::appSwitcher:
      return new AppSwitcherView(dataStore, parent);
    case AppState::SidebarTab::reports:
      // These pointers are taken through reference members, so they point at the program's own
      // objects and stay valid after this Services copy is gone.
      return new reports::ReportsView(
          dataStore,
          reports::ReportsView::Services{&services.desktop, &services.saveChooser, &services.notionPublisher,
                                         &services.store, &services.suite},
          parent);
    case AppState::SidebarTab::settings: {
      auto* settings = new SettingsView(
          dataStore, SettingsView::Services{services.store, services.loginItem, services.desktop}, services.tracker,
          parent);
      // SettingsView::Services carries no Notion service, so the rows that need it are added after
      // construction.
      settings->setNotionRows(new NotionSettingsRows(services.notion));
      return settings;
    }
  }
  // Reached only by a value outside the cases above; a caller would then get no widget.
  return nullptr;
}

QWidget* onboardingScreen(const Services& services, DataStore& dataStore, std::function<void()> completed) {
  auto* onboarding = new OnboardingView(dataStore, services.storageNotice);
  // The view is also the connection's context object, so the callback is dropped when the view is
  // destroyed.
  QObject::connect(onboarding, &OnboardingView::completed, onboarding, std::move(completed));
  return onboarding;
}

}  // namespace

ScreenFactory applicationScreens(const Services& services) {
  // Capturing by value copies the references, not the objects: the caller's Services may be a
  // temporary, but what it refers to must outlive the factory.
  return ScreenFactory{[services](AppState::SidebarTab tab, DataStore& dataStore, QWidget* parent) {
                         return sectionScreen(services, tab, dataStore, parent);
                       },
                       [services](DataStore& dataStore, std::function<void()> completed) {
                         return onboardingScreen(services, dataStore, std::move(completed));
                       }};
}

}  // namespace tamsindor
