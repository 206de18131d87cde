// What the settings screen and the overrides sheet compute without widgets: the value and label
// a slider shows for whatever is stored, the count texts, and the list of applications with its
// naming, merging, order, filters and the effect of a choice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screens/settings/settings_model.h"

using namespace tamsindor;
using namespace tamsindor::settings;

namespace {

// Each record gets its own id, so two records of one application are merged by their bundle
// identifier and not by record id. The names are read as UTF-8 for the accented one below.
AppUsageRecord record(const char* bundle, const char* name) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = QString::fromUtf8(bundle);
  r.appName = QString::fromUtf8(name);
  r.sessionDuration = 60;
  return r;
}

// The screen time is set apart from the records and not summed from them, so a day can hold
// records and still report zero or NaN.
DailySummary dayOf(double screenTime, std::vector<AppUsageRecord> records) {
  DailySummary summary;
  summary.id = newId();
  summary.totalScreenTime = screenTime;
  summary.appUsageRecords = std::move(records);
  return summary;
}

// Keeps the order of the entries, so one comparison checks both which entries are there and how
// they are sorted.
QStringList names(const std::vector<AppEntry>& entries) {
  QStringList list;
  for (const AppEntry& e : entries) list << e.displayName;
  return list;
}

}  // namespace

// Each stored value goes through both sliders, whose ranges and defaults differ: 5 to 60 with 10,
// and 10 to 120 with 30.
TEST(SettingsSliders, StoredValuesGiveADefinedValueAndLabel) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> stored;
    double minSession;
    const char* minLabel;
    double flush;
    const char* flushLabel;
  };
  // Absent, NaN, zero and negative values give the default, not the bottom of the range: -5 shows
  // 10 on the first slider, not 5. Positive values are then held within the range, so 3 shows 5
  // and 10. The label drops the fraction, while the value keeps it: 12.9 reads "12s".
  const Case cases[] = {
      {std::nullopt, 10, "10s", 30, "30s"},  // absent: the defaults
      {12.9, 12.9, "12s", 12.9, "12s"},      // the whole part
      {nan, 10, "10s", 30, "30s"},           // not a number: what the tracker uses
      {-5, 10, "10s", 30, "30s"},
      {0, 10, "10s", 30, "30s"},
      {-inf, 10, "10s", 30, "30s"},
      {inf, 60, "60s", 120, "120s"},         // above the range: its top
      {1e300, 60, "60s", 120, "120s"},
      {3, 5, "5s", 10, "10s"},               // below the range: its bottom
  };
  for (const Case& c : cases) {
    const double shownMin = shownSliderValue(c.stored, minSessionSlider());
    const double shownFlush = shownSliderValue(c.stored, flushIntervalSlider());
    // The -1 stands for an absent value in the failure message and takes no part in the check.
    EXPECT_DOUBLE_EQ(shownMin, c.minSession) << c.stored.value_or(-1);
    EXPECT_EQ(sliderLabel(shownMin), QString::fromLatin1(c.minLabel));
    EXPECT_DOUBLE_EQ(shownFlush, c.flush);
    EXPECT_EQ(sliderLabel(shownFlush), QString::fromLatin1(c.flushLabel));
  }
}

TEST(SettingsSliders, PositionsAreTheSteps) {
  // This is the highest position, not the number of stops: (60 - 5) / 5 = 11 and (120 - 10) / 10 =
  // 11, so positions run from 0 to 11.
  EXPECT_EQ(minSessionSlider().positions(), 11);
  EXPECT_EQ(flushIntervalSlider().positions(), 11);
  EXPECT_EQ(sliderPosition(10, minSessionSlider()), 1);
  // (12.9 - 5) / 5 = 1.58, which rounds to 2. The handle then stands at 15 while the label still
  // reads "12s".
  EXPECT_EQ(sliderPosition(12.9, minSessionSlider()), 2);  // nearest step
  EXPECT_EQ(sliderPosition(60, flushIntervalSlider()), 5);
  EXPECT_DOUBLE_EQ(valueAtPosition(0, minSessionSlider()), 5);
  EXPECT_DOUBLE_EQ(valueAtPosition(11, flushIntervalSlider()), 120);
  // A position past the end gives the top of the range instead of 10 + 99 * 10.
  EXPECT_DOUBLE_EQ(valueAtPosition(99, flushIntervalSlider()), 120);
}

TEST(SettingsTexts, Counts) {
  // Zero overrides give an empty text, while zero applications are still counted in words.
  EXPECT_EQ(overrideCountText(0), QString());
  EXPECT_EQ(overrideCountText(1), QStringLiteral("1 custom override active"));
  EXPECT_EQ(overrideCountText(2), QStringLiteral("2 custom overrides active"));
  EXPECT_EQ(appCountText(0), QStringLiteral("0 apps"));
  EXPECT_EQ(appCountText(1), QStringLiteral("1 app"));
  EXPECT_EQ(appCountText(12), QStringLiteral("12 apps"));
  EXPECT_EQ(overridesActiveText(1), QStringLiteral("\u00B7 1 override active"));
  EXPECT_EQ(overridesActiveText(3), QStringLiteral("\u00B7 3 overrides active"));
}

TEST(OverrideEntries, OneEntryPerApplicationNamedByItsFirstRecordSortedByLowercasedName) {
  // The last two days share their applications. The editor keeps "Old Name" because that record
  // comes first, and the upper-case identifier joins com.example.zeta, since identifiers are
  // compared in lower case.
  const DayList week = {
      dayOf(0, {record("com.example.hidden", "Hidden")}),  // no screen time: skipped
      dayOf(std::numeric_limits<double>::quiet_NaN(), {record("com.example.nan", "Nan")}),
      dayOf(100, {record("com.example.Zeta", "Zeta"), record("com.example.editor", "Old Name")}),
      dayOf(100, {record("com.example.editor", "New Name"), record("COM.EXAMPLE.ZETA", "Zeta Upper")}),
  };
  const DailySummary today = dayOf(50, {record("com.example.beta", "beta"), record("com.example.Alpha", "\u00C9clair")});
  CategoryOverrides overrides;
  overrides.insert(QStringLiteral("com.example.beta"), AppCategory::distracting);
  // An override for an application without records adds no entry to the list.
  overrides.insert(QStringLiteral("com.example.unlisted"), AppCategory::productive);

  // In lower case the names begin with b, o, z and é. The last is U+00E9, above z at U+007A, so it
  // comes at the end.
  const std::vector<AppEntry> entries = buildEntries(week, today, overrides);
  // Zeta after beta (compared lowercased); É sorts by its scalar value, after the ASCII letters.
  EXPECT_EQ(names(entries), (QStringList{QStringLiteral("beta"), QStringLiteral("Old Name"), QStringLiteral("Zeta"),
                                         QStringLiteral("\u00C9clair")}));
  EXPECT_EQ(entries[2].id, QStringLiteral("com.example.zeta"));
  EXPECT_TRUE(entries[0].isOverridden);
  EXPECT_EQ(entries[0].currentCategory, AppCategory::distracting);
  // The default is what the categorizer says without overrides, so it stays visible beside the
  // distracting category chosen here.
  EXPECT_EQ(entries[0].defaultCategory, Categorizer::categorize(u"com.example.beta", u"beta"));
  EXPECT_FALSE(entries[1].isOverridden);
  EXPECT_EQ(entries[1].currentCategory, entries[1].defaultCategory);

  // Today follows the same rule as the week: without screen time its records are ignored.
  EXPECT_TRUE(buildEntries({}, dayOf(0, {record("a", "A")}), {}).empty());
}

TEST(OverrideEntries, FiltersCombineOnAssignedCategoryOverridesAndName) {
  // The built-in category is productive in every entry, so a filter that looked at it instead of
  // the current one would give different counts.
  auto entry = [](const char* id, const char* name, AppCategory current, bool overridden) {
    return AppEntry{QString::fromUtf8(id), QString::fromUtf8(name), AppCategory::productive, current, overridden};
  };
  const std::vector<AppEntry> entries = {
      entry("a", "Video Player", AppCategory::distracting, true),
      entry("b", "Video Editor", AppCategory::productive, true),
      entry("c", "Social Video", AppCategory::distracting, false),
      entry("com.example.video", "Feed", AppCategory::distracting, true),
  };
  // All three conditions must hold. The second entry fails on its category, the third has no
  // override, and the fourth has "video" in its identifier but not in its name.
  EntryFilter filter{QStringLiteral("vIDEO"), AppCategory::distracting, true};
  EXPECT_EQ(names(filterEntries(entries, filter)), QStringList{QStringLiteral("Video Player")});
  // The assigned category counts, not the default.
  EXPECT_EQ(filterEntries(entries, {QString(), AppCategory::productive, false}).size(), 1u);
  // Only the name is searched; a space is searched as typed.
  EXPECT_EQ(filterEntries(entries, {QStringLiteral("com.example"), std::nullopt, false}).size(), 0u);
  // Three names contain a space and "Feed" does not; a trimmed search would be empty and match all
  // four.
  EXPECT_EQ(filterEntries(entries, {QStringLiteral(" "), std::nullopt, false}).size(), 3u);
  EXPECT_EQ(overriddenCount(entries), 3);
}

TEST(OverrideEntries, ChoosingTheBuiltInCategoryRemovesTheOverride) {
  const AppEntry entry{QStringLiteral("com.example.tool"), QStringLiteral("Tool"), AppCategory::neutral,
                       AppCategory::neutral, false};
  const AppCategory builtIn = Categorizer::categorize(entry.id, entry.displayName);
  // Picked to differ from the built-in category whatever the categorizer answers, so the first
  // choice is a real override.
  const AppCategory other = builtIn == AppCategory::distracting ? AppCategory::productive : AppCategory::distracting;
  CategoryOverrides overrides = withChoice({}, entry, other);
  EXPECT_EQ(overrides.value(QStringLiteral("com.example.tool")), other);
  overrides = withChoice(overrides, entry, builtIn);
  // The key is removed, not stored with the built-in value, so the application no longer counts as
  // overridden.
  EXPECT_TRUE(overrides.isEmpty());
}
