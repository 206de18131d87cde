#pragma once
// The categoriser: the built-in pattern tables that file an application under one of the six
// categories, the user's category overrides stored beside them, and the re-filing of stored
// records. Pure apart from reading and writing the stored overrides; safe from any thread.
#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

#include "core/model.h"
#include "core/preferences.h"

namespace tamsindor {

// Lowercased bundle identifier -> category.
using CategoryOverrides = QHash<QString, AppCategory>;

class Categorizer {
 public:
  // Where the overrides are stored, in the standard defaults.
  static constexpr QLatin1String kOverridesKey = Preferences::kCategoryOverridesKey;

  // The built-in pattern tables; Neutral when nothing matches.
  static AppCategory categorize(QStringView bundleIdentifier, QStringView appName);
  // "tamsindor.categoryOverrides" in `store` (the standard defaults); empty when absent or
  // unreadable. Decoded once per change of the stored value and served from memory meanwhile,
  // for each store apart.
  static CategoryOverrides loadCategoryOverrides(Defaults& store);
  // Grows at every change of the overrides stored in `store` noticed so far: at once for a
  // write through `store`, at the next loadCategoryOverrides() for another writer.
  static uint64_t categoryOverridesGeneration(Defaults& store);
  static void saveCategoryOverrides(Defaults& store, const CategoryOverrides& overrides);
  // The override for the lowercased bundle identifier, else categorize().
  static AppCategory resolveCategory(QStringView bundleIdentifier, QStringView appName, Defaults& store);
  static AppCategory resolveCategory(QStringView bundleIdentifier, QStringView appName,
                                     const CategoryOverrides& overrides);
  // Same length and order; a record keeps everything but a changed category. The overrides
  // in `store` are read once per call.
  static std::vector<AppUsageRecord> recategorize(const std::vector<AppUsageRecord>& records, Defaults& store);
  // The same, re-filing the given records where they lie.
  static std::vector<AppUsageRecord> recategorize(std::vector<AppUsageRecord>&& records, Defaults& store);
  static std::vector<AppUsageRecord> recategorize(std::vector<AppUsageRecord>&& records,
                                                  const CategoryOverrides& overrides);

  Categorizer() = delete;
};

}  // namespace tamsindor
