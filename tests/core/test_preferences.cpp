// The typed preferences: the keys they are stored under, defaults, how bad stored values fall
// back, the change signal, and which written keys invalidate derived days.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>
#include <optional>

#include "core/preferences.h"
#include "platform/defaults.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using Preference = Preferences::Preference;

namespace {

// NaN is unequal even to itself, so a stored NaN is checked with std::isnan further down and not
// with EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The keys are spelled out as literals so that a renamed key fails here; values already stored
// under the old name would no longer be found.
TEST(Preferences, KeysAndDefaultsWhenNothingIsStored) {
  TempStore store;
  const Preferences p(store.standard());
  // The stored keys are part of the file format.
  EXPECT_EQ(Preferences::key(Preference::minSessionSeconds), QStringLiteral("settings.minSessionSeconds"));
  EXPECT_EQ(Preferences::key(Preference::flushIntervalSeconds), QStringLiteral("settings.flushIntervalSeconds"));
  EXPECT_EQ(Preferences::key(Preference::launchAtLogin), QStringLiteral("settings.launchAtLogin"));
  EXPECT_EQ(Preferences::key(Preference::focusScoreNotify), QStringLiteral("settings.focusScoreNotify"));
  EXPECT_EQ(Preferences::key(Preference::goalAlerts), QStringLiteral("settings.goalAlerts"));
  EXPECT_EQ(Preferences::key(Preference::weekStartsMonday), QStringLiteral("settings.weekStartsMonday"));
  EXPECT_EQ(QString(Preferences::kCategoryOverridesKey), QStringLiteral("tamsindor.categoryOverrides"));

  EXPECT_EQ(p.minSessionSeconds(), 10.0);
  EXPECT_EQ(p.flushIntervalSeconds(), 30.0);
  // The stored getters return nothing where the plain ones return the default, so a caller can
  // tell "never set" from "set to 10".
  EXPECT_EQ(p.storedMinSessionSeconds(), std::nullopt);
  EXPECT_EQ(p.storedFlushIntervalSeconds(), std::nullopt);
  EXPECT_FALSE(p.launchAtLogin());
  EXPECT_TRUE(p.focusScoreNotify());
  EXPECT_TRUE(p.goalAlerts());
  EXPECT_TRUE(p.weekStartsMonday());
  EXPECT_TRUE(store.standard().keys().isEmpty()) << "reading writes nothing";
}

// Each value written differs from its default (15 against 10, 60 against 30, every switch
// flipped), so a setter that stored nothing could not pass.
TEST(Preferences, SettersStoreTypedValuesUnderTheirKeys) {
  TempStore store;
  const Preferences p(store.standard());
  ASSERT_TRUE(p.setMinSessionSeconds(15));
  ASSERT_TRUE(p.setFlushIntervalSeconds(60));
  ASSERT_TRUE(p.setLaunchAtLogin(true));
  ASSERT_TRUE(p.setFocusScoreNotify(false));
  ASSERT_TRUE(p.setGoalAlerts(false));
  ASSERT_TRUE(p.setWeekStartsMonday(false));
  // Reads the store directly under literal keys, because a getter and a setter that shared a wrong
  // key would still agree with each other.
  Defaults& d = store.standard();
  // The setter is given the integer 15, yet the value has to be stored as a Double.
  EXPECT_EQ(d.type(QStringLiteral("settings.minSessionSeconds")), Defaults::Type::Double);
  EXPECT_EQ(d.doubleValue(QStringLiteral("settings.minSessionSeconds")), 15.0);
  EXPECT_EQ(d.doubleValue(QStringLiteral("settings.flushIntervalSeconds")), 60.0);
  EXPECT_EQ(d.boolValue(QStringLiteral("settings.launchAtLogin")), true);
  EXPECT_EQ(d.boolValue(QStringLiteral("settings.focusScoreNotify")), false);
  EXPECT_EQ(d.boolValue(QStringLiteral("settings.goalAlerts")), false);
  EXPECT_EQ(d.boolValue(QStringLiteral("settings.weekStartsMonday")), false);
  EXPECT_EQ(p.minSessionSeconds(), 15.0);
  EXPECT_EQ(p.flushIntervalSeconds(), 60.0);
  EXPECT_TRUE(p.launchAtLogin());
  EXPECT_FALSE(p.focusScoreNotify());
  EXPECT_FALSE(p.goalAlerts());
  EXPECT_FALSE(p.weekStartsMonday());
}

TEST(Preferences, StoredNumbersFallBackUnlessAboveZero) {
  TempStore store;
  const Preferences p(store.standard());
  struct Case {
    const char* what;
    Defaults::Value stored;
    // Rows marked as default leave this at 0, which is not read: the two preferences fall back to
    // different numbers, 10 and 30.
    double effective;  // the same rule for both numbers, with each one's default for "default"
    bool isDefault;
  };
  // A stored value counts if it is a number above zero, with no upper limit, so 500 and infinity
  // pass. NaN is not above zero. Type matters too: the text "15" is not parsed, and true is not
  // taken as 1.
  const Case cases[] = {
      {"double", Defaults::Value(12.5), 12.5, false},
      {"int", Defaults::Value(int64_t{20}), 20.0, false},
      {"beyond the slider is kept", Defaults::Value(500.0), 500.0, false},
      {"infinity is kept", Defaults::Value(kInf), kInf, false},
      {"NaN", Defaults::Value(kNaN), 0, true},
      {"zero", Defaults::Value(0.0), 0, true},
      {"negative", Defaults::Value(-5.0), 0, true},
      {"negative int", Defaults::Value(int64_t{-1}), 0, true},
      {"text", Defaults::Value(QStringLiteral("15")), 0, true},
      {"Boolean", Defaults::Value(true), 0, true},
  };
  for (const Case& c : cases) {
    // Each row overwrites both keys, so nothing from the row before remains and no reset is
    // needed.
    store.standard().set(Preferences::key(Preference::minSessionSeconds), c.stored);
    store.standard().set(Preferences::key(Preference::flushIntervalSeconds), c.stored);
    EXPECT_EQ(p.minSessionSeconds(), c.isDefault ? 10.0 : c.effective) << c.what;
    EXPECT_EQ(p.flushIntervalSeconds(), c.isDefault ? 30.0 : c.effective) << c.what;
  }
  // The sliders see the stored number unchecked, and nothing for another type.
  store.standard().set(Preferences::key(Preference::minSessionSeconds), kNaN);
  // Must stop the test when empty, since the next line dereferences the optional.
  ASSERT_TRUE(p.storedMinSessionSeconds().has_value());
  EXPECT_TRUE(std::isnan(*p.storedMinSessionSeconds()));
  store.standard().set(Preferences::key(Preference::flushIntervalSeconds), QStringLiteral("60"));
  EXPECT_EQ(p.storedFlushIntervalSeconds(), std::nullopt);
}

TEST(Preferences, StoredSwitchesCountOnlyAsBooleans) {
  TempStore store;
  const Preferences p(store.standard());
  struct Case {
    const char* what;
    std::optional<Defaults::Value> stored;
    std::optional<bool> expected;  // none: the preference's default
  };
  // Only a stored Boolean counts. The integers 0 and 1 and the text "false" all leave the default
  // in place, so a goalAlerts stored as integer 0 still reads as true.
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"true", Defaults::Value(true), true},
      {"false", Defaults::Value(false), false},
      {"int 0", Defaults::Value(int64_t{0}), std::nullopt},
      {"int 1", Defaults::Value(int64_t{1}), std::nullopt},
      {"text", Defaults::Value(QStringLiteral("false")), std::nullopt},
      {"double NaN", Defaults::Value(kNaN), std::nullopt},
  };
  // Holds the getter as a member pointer, so that one loop runs all seven stored values against
  // each of the four switches, 28 combinations in all.
  struct Switch {
    Preference preference;
    bool (Preferences::*get)() const;
    bool defaultValue;
  };
  const Switch switches[] = {
      {Preference::launchAtLogin, &Preferences::launchAtLogin, false},
      {Preference::focusScoreNotify, &Preferences::focusScoreNotify, true},
      {Preference::goalAlerts, &Preferences::goalAlerts, true},
      {Preference::weekStartsMonday, &Preferences::weekStartsMonday, true},
  };
  for (const Switch& s : switches) {
    for (const Case& c : cases) {
      const QString key = Preferences::key(s.preference);
      if (c.stored) {
        store.standard().set(key, *c.stored);
      } else {
        // An absent value means no key at all; removing it keeps this row independent of its place
        // in the table.
        store.standard().remove(key);
      }
      // The parentheses around p.*s.get are required, because a call binds more tightly than the
      // member pointer operator.
      EXPECT_EQ((p.*s.get)(), c.expected.value_or(s.defaultValue)) << key.toStdString() << ": " << c.what;
    }
  }
}

TEST(Preferences, ReadsAndWritesTheStoreItIsGiven) {
  TempStore store;
  // A second database in the temporary store's folder. Being declared after store, it is destroyed
  // first, while the owner of that folder still exists.
  Defaults other(store.dir() + QStringLiteral("/other.sqlite3"));
  ASSERT_TRUE(other.isOpen());
  ASSERT_TRUE(Preferences(other).setGoalAlerts(false));
  // A new Preferences object sees the value just written through another one, so the setting lives
  // in the store and not in the object.
  EXPECT_FALSE(Preferences(other).goalAlerts());
  EXPECT_TRUE(Preferences(store.standard()).goalAlerts());
  EXPECT_FALSE(store.standard().contains(Preferences::key(Preference::goalAlerts)));

  // The overrides go from the store given, and only there.
  const QString overrides = Preferences::kCategoryOverridesKey;
  ASSERT_TRUE(other.set(overrides, QByteArray("{}")));
  // Both stores hold the key before the removal, so that removing it from the wrong one, or from
  // both, would show.
  ASSERT_TRUE(store.standard().set(overrides, QByteArray("{}")));
  EXPECT_TRUE(Preferences(other).removeCategoryOverrides());
  EXPECT_FALSE(other.contains(overrides));
  EXPECT_TRUE(store.standard().contains(overrides));
}

TEST(Preferences, EachWriteOfAPreferenceIsAnnouncedOnce) {
  TempStore store;
  // The watcher and the spy have to exist before the first write, as a signal sent earlier would
  // not be counted. The counts are read right after each write without running an event loop, so
  // the signal must arrive during the write itself.
  PreferenceWatcher watcher(store.standard());
  QSignalSpy spy(&watcher, &PreferenceWatcher::changed);
  ASSERT_TRUE(Preferences(store.standard()).setGoalAlerts(false));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<Preference>(), Preference::goalAlerts);

  // Nothing was ever stored under this key, yet its removal is announced like a write.
  store.standard().remove(Preferences::key(Preference::flushIntervalSeconds));
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(1).at(0).value<Preference>(), Preference::flushIntervalSeconds);

  // Keys that are no preference, even beside one, say nothing.
  store.standard().set(QStringLiteral("settings.minSessionSeconds.unreadable"), QByteArray("x"));
  store.standard().set(QStringLiteral("daily_2025-03-07"), QByteArray("{}"));
  store.standard().set(QString(Preferences::kCategoryOverridesKey), QByteArray("{}"));
  // The count is still the 2 from above. The overrides key sends no signal here although it does
  // invalidate derived days, as the next test shows: the two rules cover different sets of keys.
  EXPECT_EQ(spy.count(), 2);
}

TEST(Preferences, WhichWrittenKeysInvalidateDerivedDays) {
  struct Case {
    const char* key;
    bool invalidates;
  };
  // The rule goes by prefix and is case sensitive. Anything after "settings." counts, even a name
  // that is no preference, but "settings" without the dot does not. The overrides key also matches
  // with a suffix such as ".unreadable", while the same name one letter short does not. Day
  // records and summaries don't count, nor does an empty key.
  const Case cases[] = {
      {"settings.minSessionSeconds", true},
      {"settings.flushIntervalSeconds", true},
      {"settings.weekStartsMonday", true},
      {"settings.anythingElse", true},
      {"tamsindor.categoryOverrides", true},
      {"tamsindor.categoryOverrides.unreadable", true},
      {"settings", false},
      {"Settings.minSessionSeconds", false},
      {"tamsindor.categoryOverride", false},
      {"tamsindor.goalNotify.date", false},
      {"daily_2025-03-07", false},
      {"macTracker_2025-03-07", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Preferences::invalidatesDerivedDays(QString::fromLatin1(c.key)), c.invalidates) << c.key;
  }
}

}  // namespace
