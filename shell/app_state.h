#pragma once
// The interface state shared by the main window, the sidebar, the tray panel and onboarding.
#include <QObject>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tamsindor {

class Defaults;

class AppState : public QObject {
  Q_OBJECT

 public:
  // The nine sections of the main window; the raw value is the section's title.
  enum class SidebarTab { today, analytics, applications, timeline, focusScore, appSwitcher, goals, reports, settings };

  static constexpr std::array<SidebarTab, 9> allTabs = {
      SidebarTab::today,      SidebarTab::analytics,   SidebarTab::applications,
      SidebarTab::timeline,   SidebarTab::focusScore,  SidebarTab::appSwitcher,
      SidebarTab::goals,      SidebarTab::reports,     SidebarTab::settings};

  static QString title(SidebarTab tab);
  // Exactly one of the nine titles (case-sensitive); none otherwise.
  static std::optional<SidebarTab> tabFromTitle(QStringView title);
  // Every tab but settings, in order: what the sidebar lists.
  static std::vector<SidebarTab> navigationTabs();

  // `store` keeps the onboarding flag and what the window keeps between runs; it must outlive
  // the state.
  explicit AppState(Defaults& store, QObject* parent = nullptr);

  Defaults& store() const { return store_; }

  // Stored under "hasCompletedOnboarding" in the store.
  bool hasCompletedOnboarding() const;
  void setHasCompletedOnboarding(bool done);

  SidebarTab selectedTab() const { return selectedTab_; }
  void setSelectedTab(SidebarTab tab);

  bool isSidebarVisible() const { return isSidebarVisible_; }
  void setSidebarVisible(bool visible);

 Q_SIGNALS:
  void hasCompletedOnboardingChanged(bool done);
  void selectedTabChanged(tamsindor::AppState::SidebarTab tab);
  void sidebarVisibleChanged(bool visible);

 private:
  Defaults& store_;
  bool hasCompletedOnboarding_ = false;
  SidebarTab selectedTab_ = SidebarTab::today;
  bool isSidebarVisible_ = true;
};

}  // namespace tamsindor
