#pragma once
// The user's preferences, typed: for each its stored key, its default, the range and step of a
// number edited with a slider, and a getter and setter over a store (the standard defaults). Every reader and writer goes through here, so that a key and its
// default are written once. Also the rule of which written keys change what every derived day
// is built from. Safe from any thread, as the store is.
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <optional>

#include "platform/defaults.h"

namespace tamsindor {

class Preferences {
 public:
  enum class Preference { minSessionSeconds, flushIntervalSeconds, launchAtLogin, focusScoreNotify, goalAlerts, weekStartsMonday };

  // Every preference's key begins with this.
  static constexpr QLatin1String kKeyPrefix{"settings."};
  // The user's category overrides (kept by the categoriser; the settings screen edits them).
  static constexpr QLatin1String kCategoryOverridesKey{"tamsindor.categoryOverrides"};

  // A number edited with a slider of whole steps from `minimum` to `maximum`.
  struct NumberRange {
    double defaultValue;
    double minimum;
    double maximum;
    double step;
  };
  static constexpr NumberRange kMinSessionSeconds{10.0, 5.0, 60.0, 5.0};
  static constexpr NumberRange kFlushIntervalSeconds{30.0, 10.0, 120.0, 10.0};
  static constexpr bool kDefaultLaunchAtLogin = false;
  static constexpr bool kDefaultFocusScoreNotify = true;
  static constexpr bool kDefaultGoalAlerts = true;
  static constexpr bool kDefaultWeekStartsMonday = true;

  static QString key(Preference preference);
  // The preference stored under exactly `key`; none for any other key.
  static std::optional<Preference> preferenceOf(const QString& key);
  // Whether `key` lies among the preferences' keys (begins with kKeyPrefix).
  static bool isPreferenceKey(const QString& key);
  // Whether a write of `key` can change any derived day (a past day's rebuild re-files with the
  // overrides and filters with the preferences): the preferences and the category overrides,
  // by prefix, so that a value kept beside one of them counts too.
  static bool invalidatesDerivedDays(const QString& key);

  explicit Preferences(Defaults& store) : store_(&store) {}
  Defaults& store() const { return *store_; }

  // What the summary and the flush timer use: the stored number (an int or a double) when it is
  // above 0; the default when absent, of another type, zero, negative or NaN.
  double minSessionSeconds() const;
  double flushIntervalSeconds() const;
  // The number as stored, unchecked; none when absent or of another type (a slider shows it).
  std::optional<double> storedMinSessionSeconds() const;
  std::optional<double> storedFlushIntervalSeconds() const;
  // The stored Boolean; the default when absent or of another type.
  bool launchAtLogin() const;
  bool focusScoreNotify() const;
  bool goalAlerts() const;
  bool weekStartsMonday() const;

  // Each returns false when the write did not reach the file.
  bool setMinSessionSeconds(double seconds) const;
  bool setFlushIntervalSeconds(double seconds) const;
  bool setLaunchAtLogin(bool on) const;
  bool setFocusScoreNotify(bool on) const;
  bool setGoalAlerts(bool on) const;
  bool setWeekStartsMonday(bool on) const;
  // Drops every category override (the categoriser reads and writes them); false when the store
  // refused.
  bool removeCategoryOverrides() const;

 private:
  std::optional<double> storedNumber(Preference preference) const;
  double positiveNumber(Preference preference, double fallback) const;
  bool storedBool(Preference preference, bool fallback) const;
  bool setValue(Preference preference, const Defaults::Value& value) const;

  Defaults* store_;
};

// Announces each preference written or removed through one store (on the writing thread).
class PreferenceWatcher : public QObject {
  Q_OBJECT

 public:
  explicit PreferenceWatcher(Defaults& store, QObject* parent = nullptr);

 Q_SIGNALS:
  void changed(tamsindor::Preferences::Preference preference);
};

}  // namespace tamsindor
