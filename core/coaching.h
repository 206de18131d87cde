#pragma once
// Coaching tips drawn from the user's own patterns. Pure functions.
#include <array>
#include <optional>
#include <vector>

#include "core/model.h"

namespace tamsindor {

// today: today's live summary; days: the recent days oldest first (may include a stored copy of
// today). At most five tips, priority ascending.
std::vector<CoachingTip> makeCoachingTips(const DailySummary& today, const DayList& days);
// The clock hour (0-23) with the most productive seconds, or none.
std::optional<int> peakFocusHour(const std::vector<DailySummary>& days);

// Productive seconds per clock hour of some days (a session counts wholly to the hour it starts
// in), so that a long run of days can be summed once and reused.
struct ProductiveHours {
  std::array<double, 24> seconds{};
  std::array<bool, 24> collected{};

  void add(const ProductiveHours& other);
  // The hour with the most seconds among those collected; none when nothing was.
  std::optional<int> peak() const;
};
// The productive hours of one day; nothing for a day without screen time.
ProductiveHours productiveHours(const DailySummary& day);
// makeCoachingTips(today, days) for callers that hold the productive hours of the days in
// `days` that are not today's, already summed in `pastHours`.
std::vector<CoachingTip> makeCoachingTips(const DailySummary& today, const DayList& days,
                                          const ProductiveHours& pastHours);
// "12am", "9am", "3pm".
QString hourText(int hour);

}  // namespace tamsindor
