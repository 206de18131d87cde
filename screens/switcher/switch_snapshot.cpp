/*
 * Ranks the applications switched to, keeps a copy of that ranking and of the switch chains, and
 * turns the figures into short texts. refresh() reads the clock once, asks isDue(), and when a
 * copy is due it ranks, copies and stamps the time together, so both lists and their time belong
 * to one moment. The text functions hold no state and work from their arguments alone.
 */
#include "screens/switcher/switch_snapshot.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/format.h"

namespace tamsindor {

namespace {

constexpr size_t kOffenderLimit = 5;
constexpr double kMinutesPerDisruption = 2.3;
constexpr double kMaximumDisruptionMinutes = 23.0;

QString number(int64_t value) { return QString::number(static_cast<qlonglong>(value)); }

}  // namespace

std::vector<AppSwitchStats> worstOffenders(const std::vector<AppSwitchStats>& switchStats) {
  std::vector<AppSwitchStats> candidates;
  for (const AppSwitchStats& stats : switchStats) {
    if (stats.appName == QLatin1String("Tamsindor") || stats.totalSwitchesTo < 1) continue;
    candidates.push_back(stats);
  }
  std::vector<AppSwitchStats> disruptive;
  std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(disruptive),
               [](const AppSwitchStats& s) { return s.disruptionCount >= 1; });
  // A reference, so the sort and the cut work on whichever list was picked. One disruptive
  // application among ten gives a list of one; the others do not fill it up.
  std::vector<AppSwitchStats>& chosen = disruptive.empty() ? candidates : disruptive;
  if (disruptive.empty()) {
    std::stable_sort(chosen.begin(), chosen.end(), [](const AppSwitchStats& a, const AppSwitchStats& b) {
      return a.totalSwitchesTo > b.totalSwitchesTo;
    });
  } else {
    std::stable_sort(chosen.begin(), chosen.end(), [](const AppSwitchStats& a, const AppSwitchStats& b) {
      return a.disruptionCount > b.disruptionCount;
    });
  }
  if (chosen.size() > kOffenderLimit) chosen.resize(kOffenderLimit);
  // The list is named through a reference, so a plain return would copy it.
  return std::move(chosen);
}

SwitchSnapshot::SwitchSnapshot(std::function<Date()> now) : now_(std::move(now)) {
  // Calling an empty std::function throws, so the default goes in before refresh() can run.
  if (!now_) now_ = [] { return clock::now(); };
}

bool SwitchSnapshot::isDue(Date now) const {
  // Chains do not count here: while no offender is held each call is due, so the first one shows
  // up without a minute's wait.
  if (stableStats_.empty()) return true;
  const double age = now - lastSnapshotTime_;
  // A negative age means the clock was set back: the old time is no guide any more. Not a
  // number (a broken clock reading) counts as due too, so the screen never freezes.
  return !(age >= 0.0 && age < kMinimumAge);
}

bool SwitchSnapshot::refresh(const std::vector<AppSwitchStats>& switchStats,
                             const std::vector<SwitchChain>& switchChains) {
  const Date now = now_();
  if (!isDue(now)) return false;
  stableStats_ = worstOffenders(switchStats);
  stableChains_ = switchChains;
  lastSnapshotTime_ = now;
  return true;
}

QString switchesPerHourText(int64_t contextSwitches, double totalScreenTime) {
  const double hours = totalScreenTime / 3600.0;
  // Written as a negation so that not a number ends here too; an infinite time would otherwise
  // read "0.0". 24 switches in 7200 seconds make 2 hours and "12.0".
  if (!(hours > 0.05) || !std::isfinite(hours)) return QStringLiteral("\u2014");
  return QString::number(static_cast<double>(contextSwitches) / hours, 'f', 1);
}

QString minutesLostText(const std::vector<SwitchChain>& chains) {
  double minutes = 0.0;
  for (const SwitchChain& chain : chains) minutes += chain.estimatedCostMinutes;
  // Summed first and cut once: two chains of 1.6 minutes give 3, not 1 + 1.
  return QLatin1Char('~') + number(wholePart(minutes)) + QStringLiteral(" min lost today");
}

QString chainCountText(size_t count) {
  return QStringLiteral("across ") + number(static_cast<int64_t>(count)) + QStringLiteral(" disruptive switch chain") +
         (count == 1 ? QString() : QStringLiteral("s"));
}

QString offenderDetailText(const AppSwitchStats& stats) {
  return QStringLiteral("Switched to ") + number(stats.totalSwitchesTo) + QStringLiteral("\u00D7 today \u00B7 avg ") +
         formatDuration(stats.avgSessionLength) + QStringLiteral(" per session");
}

int64_t disruptionMinutes(int64_t disruptions) {
  // Three disruptions cost 6.9 minutes and show as 6. The limit is reached at ten; twenty still
  // give 23.
  return wholePart(std::min(static_cast<double>(disruptions) * kMinutesPerDisruption, kMaximumDisruptionMinutes));
}

OffenderFigures offenderFigures(const AppSwitchStats& stats) {
  if (stats.disruptionCount < 1) {
    return {number(stats.totalSwitchesTo) + QStringLiteral("\u00D7 switched"), QStringLiteral("frequent app"), false};
  }
  return {number(stats.disruptionCount) + QStringLiteral(" breaks"),
          QLatin1Char('~') + number(disruptionMinutes(stats.disruptionCount)) + QStringLiteral("m lost"), true};
}

QString chainCostText(const SwitchChain& chain) {
  return QLatin1Char('~') + number(wholePart(chain.estimatedCostMinutes)) + QStringLiteral("m of focus lost");
}

}  // namespace tamsindor
