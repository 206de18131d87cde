/*
 * Computes what the settings screens show, with no changing state kept between calls: slider
 * positions and values, count texts and the application list. buildEntries() merges usage records
 * with the overrides, filterEntries() narrows the result, and withChoice() turns a pick into a new
 * override map for the next buildEntries(). Both ends of that loop key by lower-cased identifier,
 * which is what lets a stored pick be found again.
 */
#include "screens/settings/settings_model.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "core/categorizer.h"
#include "core/format.h"

namespace tamsindor::settings {

// The highest position, not the number of stops: a range of 5 to 60 in steps of 5 gives 55 / 5 =
// 11, so positions run from 0 to 11. Rounding keeps a quotient just below a whole number from
// losing the last stop.
int SliderSpec::positions() const { return static_cast<int>(roundHalfAway((maximum - minimum) / step)); }

const SliderSpec& minSessionSlider() {
  constexpr Preferences::NumberRange range = Preferences::kMinSessionSeconds;
  static const SliderSpec spec{kMinSessionKey, range.defaultValue, range.minimum, range.maximum, range.step};
  return spec;
}

const SliderSpec& flushIntervalSlider() {
  constexpr Preferences::NumberRange range = Preferences::kFlushIntervalSeconds;
  static const SliderSpec spec{kFlushIntervalKey, range.defaultValue, range.minimum, range.maximum, range.step};
  return spec;
}

// With a range of 5 to 60, a stored 2 is raised to 5, but a stored 0 or -3 gives the default, not
// the minimum.
double shownSliderValue(std::optional<double> stored, const SliderSpec& spec) {
  // NaN fails the comparison and falls back as the tracker does; +infinity is above 0 and is
  // held to the range below.
  if (!stored || !(*stored > 0.0)) return spec.defaultValue;
  return std::clamp(*stored, spec.minimum, spec.maximum);
}

// Snaps to the nearest stop: with a minimum of 5 and a step of 5, 12 gives 7 / 5 = 1.4, so
// position 1, which valueAtPosition() turns back into 10.
int sliderPosition(double value, const SliderSpec& spec) {
  const int64_t position = roundHalfAway((value - spec.minimum) / spec.step);
  return static_cast<int>(std::clamp<int64_t>(position, 0, spec.positions()));
}

double valueAtPosition(int position, const SliderSpec& spec) {
  return spec.minimum + std::clamp(position, 0, spec.positions()) * spec.step;
}

QString sliderLabel(double value) { return QString::number(wholePart(value)) + QLatin1Char('s'); }

namespace {
QString plural(qsizetype count, const QString& noun) {
  return QString::number(count) + QLatin1Char(' ') + noun + (count == 1 ? QString() : QStringLiteral("s"));
}
}  // namespace

QString overrideCountText(qsizetype count) {
  if (count <= 0) return {};
  return plural(count, QStringLiteral("custom override")) + QStringLiteral(" active");
}

QString appCountText(qsizetype count) { return plural(count, QStringLiteral("app")); }

QString overridesActiveText(qsizetype count) {
  return QStringLiteral("\u00B7 ") + plural(count, QStringLiteral("override")) + QStringLiteral(" active");
}

std::vector<AppEntry> buildEntries(const DayList& days, const DailySummary& today,
                                   const CategoryOverrides& overrides) {
  std::vector<const DailySummary*> all;
  all.reserve(days.size() + 1);
  for (const DailySummary& day : days) all.push_back(&day);
  all.push_back(&today);

  // Insertion order, so that equal names keep a fixed order.
  std::vector<std::pair<QString, QString>> found;
  QHash<QString, qsizetype> seen;
  for (const DailySummary* summary : all) {
    if (!(summary->totalScreenTime > 0.0)) continue;
    for (const AppUsageRecord& record : summary->appUsageRecords) {
      // Identifiers that differ in case are one application. The first record met supplies the
      // name, so one from `days` wins over today's.
      const QString key = record.bundleIdentifier.toLower();
      if (seen.contains(key)) continue;
      seen.insert(key, static_cast<qsizetype>(found.size()));
      found.emplace_back(key, record.appName);
    }
  }

  struct Keyed {
    std::vector<uint> sortKey;
    AppEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(found.size());
  for (const auto& [key, name] : found) {
    AppEntry entry;
    entry.id = key;
    entry.displayName = name;
    entry.defaultCategory = Categorizer::categorize(key, name);
    const auto override = overrides.constFind(key);
    entry.isOverridden = override != overrides.cend();
    entry.currentCategory = entry.isOverridden ? *override : entry.defaultCategory;
    // Sorting compares lower-cased code points, not UTF-16 units, and normalizing first makes "é"
    // written as one character or as "e" plus a combining accent sort alike.
    const QList<uint> scalars = name.toLower().normalized(QString::NormalizationForm_C).toUcs4();
    keyed.push_back({std::vector<uint>(scalars.begin(), scalars.end()), std::move(entry)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.sortKey < b.sortKey; });
  std::vector<AppEntry> entries;
  entries.reserve(keyed.size());
  for (Keyed& k : keyed) entries.push_back(std::move(k.entry));
  return entries;
}

// An entry must pass every condition that is set, and the order is kept. The category filter looks
// at the current category, so an overridden application is found under its new one.
std::vector<AppEntry> filterEntries(const std::vector<AppEntry>& entries, const EntryFilter& filter) {
  std::vector<AppEntry> kept;
  for (const AppEntry& entry : entries) {
    if (filter.onlyOverridden && !entry.isOverridden) continue;
    if (filter.category && entry.currentCategory != *filter.category) continue;
    if (!filter.searchText.isEmpty() && !entry.displayName.contains(filter.searchText, Qt::CaseInsensitive)) continue;
    kept.push_back(entry);
  }
  return kept;
}

qsizetype overriddenCount(const std::vector<AppEntry>& entries) {
  return std::count_if(entries.begin(), entries.end(), [](const AppEntry& e) { return e.isOverridden; });
}

// Picking the built-in category removes the override instead of storing an equal one, so
// isOverridden is false on the next build. The map is taken by value and returned; storing it is
// up to the caller.
CategoryOverrides withChoice(CategoryOverrides overrides, const AppEntry& entry, AppCategory category) {
  const QString key = entry.id.toLower();
  if (Categorizer::categorize(entry.id, entry.displayName) == category) {
    overrides.remove(key);
  } else {
    overrides.insert(key, category);
  }
  return overrides;
}

}  // namespace tamsindor::settings
