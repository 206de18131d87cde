#pragma once
// Daily goals: an amount of hours for one category, a target to reach or, for the distracting
// categories, a limit not to exceed. Stored as JSON under "tamsindor.goals.v1" in the standard
// defaults; the hours spent today are held in memory only.
#include <QLatin1StringView>
#include <QString>
#include <QUuid>
#include <vector>

#include "core/model.h"

namespace tamsindor {
class Defaults;
}

namespace tamsindor {

inline constexpr QLatin1StringView kGoalsKey{"tamsindor.goals.v1"};

struct Goal {
  QUuid id;
  QString title;
  double targetHours = 0.0;
  AppCategory category = AppCategory::neutral;
  bool isEnabled = true;
  QString icon;
  double currentHours = 0.0;  // today's hours in the category; never stored

  // A limit is a goal on a distracting category: met while today stays under it.
  bool isLimit() const { return isDistracting(category); }
  // Limit: currentHours below targetHours. Target: currentHours at least targetHours.
  bool isMet() const { return isLimit() ? currentHours < targetHours : currentHours >= targetHours; }

  // All seven fields, currentHours included; numbers compare numerically (NaN never equal).
  bool operator==(const Goal&) const = default;
};

// The goals stored in `store` (the standard defaults) in the user's order, each with currentHours 0. Empty when nothing is stored
// or the stored list cannot be read as a whole.
std::vector<Goal> loadGoals(const Defaults& store);
// Replaces the list stored in `store` ("[]" for an empty one). A list that cannot be encoded (a non-finite
// number of hours) writes nothing. A stored list that could not be read is kept under
// "tamsindor.goals.v1.unreadable" before it is replaced. Returns whether the list is now stored:
// false when it could not be encoded or the store refused the write (the old value then stays).
bool saveGoals(Defaults& store, const std::vector<Goal>& goals);

}  // namespace tamsindor
