#pragma once
// What the settings screen and the category overrides sheet compute, without widgets: the stored
// preferences and their defaults, the value a slider shows for whatever is stored, the texts of
// counts, and the list of applications whose category can be overridden.
#include <QString>
#include <optional>
#include <vector>

#include "core/categorizer.h"
#include "core/model.h"
#include "core/preferences.h"

namespace tamsindor::settings {

// The six preferences' keys and their defaults, as the typed preferences hold them.
inline const QString kMinSessionKey = Preferences::key(Preferences::Preference::minSessionSeconds);
inline const QString kFlushIntervalKey = Preferences::key(Preferences::Preference::flushIntervalSeconds);
inline const QString kLaunchAtLoginKey = Preferences::key(Preferences::Preference::launchAtLogin);
inline const QString kFocusScoreNotifyKey = Preferences::key(Preferences::Preference::focusScoreNotify);
inline const QString kGoalAlertsKey = Preferences::key(Preferences::Preference::goalAlerts);
inline const QString kWeekStartsMondayKey = Preferences::key(Preferences::Preference::weekStartsMonday);
inline const QString kCategoryOverridesKey = Preferences::kCategoryOverridesKey;

inline constexpr double kDefaultMinSession = Preferences::kMinSessionSeconds.defaultValue;
inline constexpr double kDefaultFlushInterval = Preferences::kFlushIntervalSeconds.defaultValue;
inline constexpr bool kDefaultLaunchAtLogin = Preferences::kDefaultLaunchAtLogin;
inline constexpr bool kDefaultFocusScoreNotify = Preferences::kDefaultFocusScoreNotify;
inline constexpr bool kDefaultGoalAlerts = Preferences::kDefaultGoalAlerts;
inline constexpr bool kDefaultWeekStartsMonday = Preferences::kDefaultWeekStartsMonday;

// A stored number edited with a slider of whole steps.
struct SliderSpec {
  QString key;
  double defaultValue;
  double minimum;
  double maximum;
  double step;

  int positions() const;  // the number of steps from minimum to maximum
};
const SliderSpec& minSessionSlider();     // 5 to 60 seconds in steps of 5, default 10
const SliderSpec& flushIntervalSlider();  // 10 to 120 seconds in steps of 10, default 30

// The number a slider stands for: the stored value when it is a finite number within the range;
// the default (what the tracker uses then) when nothing usable is stored (absent, not a number,
// not above 0); else the nearest end of the range.
double shownSliderValue(std::optional<double> stored, const SliderSpec& spec);
// The slider's step nearest to `value`, 0 to positions().
int sliderPosition(double value, const SliderSpec& spec);
double valueAtPosition(int position, const SliderSpec& spec);
// The whole seconds of `value` followed by "s": "10s", 12.9 gives "12s".
QString sliderLabel(double value);

// "1 custom override active", "2 custom overrides active"; empty for 0 or fewer.
QString overrideCountText(qsizetype count);
// "1 app", "0 apps", "12 apps".
QString appCountText(qsizetype count);
// "· 1 override active", "· 3 overrides active".
QString overridesActiveText(qsizetype count);

// One application of the overrides sheet.
struct AppEntry {
  QString id;           // the bundle identifier, lowercased: the key of its override
  QString displayName;  // the name of its first record
  AppCategory defaultCategory = AppCategory::neutral;
  AppCategory currentCategory = AppCategory::neutral;
  bool isOverridden = false;

  bool operator==(const AppEntry&) const = default;
};

// Every application with records on a day with screen time among `days` and then `today`, once
// per lowercased bundle identifier, named by its first record; sorted by lowercased name
// (Unicode scalar values after canonical composition), stable.
std::vector<AppEntry> buildEntries(const DayList& days, const DailySummary& today,
                                   const CategoryOverrides& overrides);

struct EntryFilter {
  QString searchText;                   // matched against the name, any letter case; as typed
  std::optional<AppCategory> category;  // the assigned category
  bool onlyOverridden = false;
};
std::vector<AppEntry> filterEntries(const std::vector<AppEntry>& entries, const EntryFilter& filter);
qsizetype overriddenCount(const std::vector<AppEntry>& entries);

// `overrides` after choosing `category` for `entry`: the built-in category removes the override,
// any other sets it.
CategoryOverrides withChoice(CategoryOverrides overrides, const AppEntry& entry, AppCategory category);

}  // namespace tamsindor::settings
