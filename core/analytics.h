#pragma once
// The focus score engine, switch chains and per-application switch statistics. Pure functions.
#include <vector>

#include "core/model.h"

namespace tamsindor {

struct FocusStreaks {
  int64_t current = 0;
  int64_t best = 0;
  bool operator==(const FocusStreaks&) const = default;
};

std::vector<ContextSwitchEvent> contextSwitchEvents(const std::vector<AppUsageRecord>& records);
double computeLongestFocusStreak(const std::vector<AppUsageRecord>& records,
                                 const std::vector<ContextSwitchEvent>& events);
FocusScoreBreakdown focusScoreParts(const std::vector<AppUsageRecord>& records,
                                    const std::vector<ContextSwitchEvent>& events);
// computeLongestFocusStreak() and focusScoreParts() of `records` and their contextSwitchEvents(),
// worked out together without making the events.
struct DayScore {
  double longestFocusStreak = 0.0;
  FocusScoreBreakdown parts;
};
DayScore scoreDay(const std::vector<AppUsageRecord>& records);
FocusScoreBreakdown breakdownFromSummary(const DailySummary& summary);
// history oldest first, at most one entry per calendar day.
FocusStreaks computeFocusStreaks(const std::vector<FocusScoreHistory>& history);

std::vector<SwitchChain> groupSwitchChains(const std::vector<ContextSwitchEvent>& events, double window);
// The same from events the caller gives up: those in a chain are moved into it.
std::vector<SwitchChain> groupSwitchChains(std::vector<ContextSwitchEvent>&& events, double window);
std::optional<SwitchChain> buildSwitchChain(std::vector<ContextSwitchEvent> events);
std::vector<AppSwitchStats> appSwitchStats(const std::vector<AppUsageRecord>& records,
                                           const std::vector<ContextSwitchEvent>& events);

}  // namespace tamsindor
