// The typed preferences over the stored values.
#include "core/preferences.h"

namespace tamsindor {

namespace {

using Preference = Preferences::Preference;

}  // namespace

// Literals, not statics of this file: other files' statics are made from these, in any order.
QString Preferences::key(Preference preference) {
  switch (preference) {
    case Preference::minSessionSeconds:
      return QStringLiteral("settings.minSessionSeconds");
    case Preference::flushIntervalSeconds:
      return QStringLiteral("settings.flushIntervalSeconds");
    case Preference::launchAtLogin:
      return QStringLiteral("settings.launchAtLogin");
    case Preference::focusScoreNotify:
      return QStringLiteral("settings.focusScoreNotify");
    case Preference::goalAlerts:
      return QStringLiteral("settings.goalAlerts");
    case Preference::weekStartsMonday:
      return QStringLiteral("settings.weekStartsMonday");
  }
  return QString();
}

// Checks the prefix first, so a write of an unrelated key is turned away without building the six
// key strings, then compares the whole key with each.
std::optional<Preference> Preferences::preferenceOf(const QString& key) {
  if (!isPreferenceKey(key)) return std::nullopt;
  // A new preference has to be added to this list by hand as well as to key(): left out, its
  // writes give none here and PreferenceWatcher stays silent about them.
  for (Preference p : {Preference::minSessionSeconds, Preference::flushIntervalSeconds, Preference::launchAtLogin,
                       Preference::focusScoreNotify, Preference::goalAlerts, Preference::weekStartsMonday}) {
    if (key == Preferences::key(p)) return p;
  }
  // A key such as "settings.goalAlerts.old" ends here: it has the prefix but is no preference,
  // though invalidatesDerivedDays() still accepts it.
  return std::nullopt;
}

bool Preferences::isPreferenceKey(const QString& key) { return key.startsWith(kKeyPrefix); }

// Every preference counts, even one like goalAlerts: a needless rebuild costs time, while a missed
// one would leave stale days.
bool Preferences::invalidatesDerivedDays(const QString& key) {
  return isPreferenceKey(key) || key.startsWith(kCategoryOverridesKey);
}

std::optional<double> Preferences::storedNumber(Preference preference) const {
  return store().numberValue(key(preference));
}

double Preferences::positiveNumber(Preference preference, double fallback) const {
  // NaN fails the comparison as well.
  const std::optional<double> stored = storedNumber(preference);
  // Only the sign is checked, not the slider's range: for the minimum session, a stored 3 is
  // returned as 3 although the slider starts at 5, while 0 or -5 gives the default 10.
  return stored && *stored > 0.0 ? *stored : fallback;
}

// A stored false is a value and wins over a default of true; only an empty optional takes the
// fallback.
bool Preferences::storedBool(Preference preference, bool fallback) const {
  return store().boolValue(key(preference)).value_or(fallback);
}

bool Preferences::setValue(Preference preference, const Defaults::Value& value) const {
  return store().set(key(preference), value);
}

double Preferences::minSessionSeconds() const {
  return positiveNumber(Preference::minSessionSeconds, kMinSessionSeconds.defaultValue);
}
double Preferences::flushIntervalSeconds() const {
  return positiveNumber(Preference::flushIntervalSeconds, kFlushIntervalSeconds.defaultValue);
}
// Skips the check of positiveNumber(): with 0 stored this gives 0, while minSessionSeconds() gives
// 10.
std::optional<double> Preferences::storedMinSessionSeconds() const {
  return storedNumber(Preference::minSessionSeconds);
}
std::optional<double> Preferences::storedFlushIntervalSeconds() const {
  return storedNumber(Preference::flushIntervalSeconds);
}
bool Preferences::launchAtLogin() const { return storedBool(Preference::launchAtLogin, kDefaultLaunchAtLogin); }
bool Preferences::focusScoreNotify() const {
  return storedBool(Preference::focusScoreNotify, kDefaultFocusScoreNotify);
}
bool Preferences::goalAlerts() const { return storedBool(Preference::goalAlerts, kDefaultGoalAlerts); }
bool Preferences::weekStartsMonday() const {
  return storedBool(Preference::weekStartsMonday, kDefaultWeekStartsMonday);
}

// Stores the number unchecked; a value that is not above 0 is dealt with on reading, by
// positiveNumber().
bool Preferences::setMinSessionSeconds(double seconds) const {
  return setValue(Preference::minSessionSeconds, seconds);
}
bool Preferences::setFlushIntervalSeconds(double seconds) const {
  return setValue(Preference::flushIntervalSeconds, seconds);
}
bool Preferences::setLaunchAtLogin(bool on) const { return setValue(Preference::launchAtLogin, on); }
bool Preferences::setFocusScoreNotify(bool on) const { return setValue(Preference::focusScoreNotify, on); }
bool Preferences::setGoalAlerts(bool on) const { return setValue(Preference::goalAlerts, on); }
bool Preferences::setWeekStartsMonday(bool on) const { return setValue(Preference::weekStartsMonday, on); }
// The overrides' key lacks the "settings." prefix, so PreferenceWatcher does not announce this
// removal.
bool Preferences::removeCategoryOverrides() const { return store().remove(kCategoryOverridesKey); }

// Turns the store's key-based signal into a typed one. With this object as the connection's
// context, the connection ends when the watcher is destroyed.
PreferenceWatcher::PreferenceWatcher(Defaults& store, QObject* parent) : QObject(parent) {
  // Direct: the store announces on the writing thread, and so does this.
  connect(&store, &Defaults::valueChanged, this,
          [this](const QString& key) {
            if (const std::optional<Preference> preference = Preferences::preferenceOf(key)) Q_EMIT changed(*preference);
          },
          Qt::DirectConnection);
}

}  // namespace tamsindor
