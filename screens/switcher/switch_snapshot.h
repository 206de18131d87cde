#pragma once
// What the App Switcher section shows, without drawing: its copy of the day's switch statistics
// and chains, renewed at most once a minute, and the texts of its figures.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/date.h"
#include "core/model.h"

namespace tamsindor {

// The applications that break focus most, out of the data store's list (in its order): never the
// application itself ("Tamsindor", exactly) nor one never switched to. When any has a disruption,
// the (at most) five with the most disruptions; otherwise the five switched to most. Stable.
std::vector<AppSwitchStats> worstOffenders(const std::vector<AppSwitchStats>& switchStats);

// The screen's copy of the statistics and chains. A copy is taken when none is held (no
// offenders), when the last one is at least a minute old, and when the clock has gone back
// behind the last one: after a clock change the screen follows at its next tick instead of
// standing still until the old time comes round again.
class SwitchSnapshot {
 public:
  static constexpr double kMinimumAge = 60.0;

  // `now` gives the current instant; empty means clock::now().
  explicit SwitchSnapshot(std::function<Date()> now = {});

  // Takes a copy when due; true when it did.
  bool refresh(const std::vector<AppSwitchStats>& switchStats, const std::vector<SwitchChain>& switchChains);
  // Whether refresh() would take a copy at `now`.
  bool isDue(Date now) const;

  const std::vector<AppSwitchStats>& stableStats() const { return stableStats_; }
  const std::vector<SwitchChain>& stableChains() const { return stableChains_; }
  Date lastSnapshotTime() const { return lastSnapshotTime_; }

 private:
  std::function<Date()> now_;
  std::vector<AppSwitchStats> stableStats_;
  std::vector<SwitchChain> stableChains_;
  Date lastSnapshotTime_ = Date::distantPast();
};

// --- Texts ---

// Today's switches per hour of screen time with one decimal and a full stop ("12.0"); "—" at
// 180 seconds of screen time or less.
QString switchesPerHourText(int64_t contextSwitches, double totalScreenTime);
// "~14 min lost today": the chains' minutes, whole part.
QString minutesLostText(const std::vector<SwitchChain>& chains);
// "across 2 disruptive switch chains" ("chain" for exactly one).
QString chainCountText(size_t count);
// "Switched to 12× today · avg 4m per session".
QString offenderDetailText(const AppSwitchStats& stats);
// The offender's two trailing lines: "3 breaks" / "~6m lost", or "12× switched" / "frequent app".
struct OffenderFigures {
  QString first;
  QString second;
  bool disruptive = false;
};
OffenderFigures offenderFigures(const AppSwitchStats& stats);
// Whole minutes lost to `disruptions` disruptive switches: 2.3 each, at most 23.
int64_t disruptionMinutes(int64_t disruptions);
// "~4m of focus lost".
QString chainCostText(const SwitchChain& chain);

}  // namespace tamsindor
