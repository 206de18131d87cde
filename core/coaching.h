#pragma once
// Coaching tips drawn from the user's own patterns. Pure functions.
#include <optional>
#include <vector>

#include "core/model.h"

namespace tamsindor {

// today: today's live summary; days: the recent days oldest first (may include a stored copy of
// today). At most five tips, priority ascending.
std::vector<CoachingTip> makeCoachingTips(const DailySummary& today, const std::vector<DailySummary>& days);
// The clock hour (0-23) with the most productive seconds, or none.
std::optional<int> peakFocusHour(const std::vector<DailySummary>& days);
// "12am", "9am", "3pm".
QString hourText(int hour);

}  // namespace tamsindor
