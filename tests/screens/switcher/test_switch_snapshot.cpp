// The App Switcher's copy of the switch statistics: who is listed, when a new copy is taken (with
// a clock that the test moves, also backwards), and the texts of its figures.
#include <gtest/gtest.h>

#include <QLocale>

#include "screens/switcher/switch_snapshot.h"

using namespace tamsindor;

namespace {

AppSwitchStats entry(const char* name, int64_t to, int64_t disruptions, AppCategory category = AppCategory::neutral) {
  AppSwitchStats s;
  s.id = newId();
  s.appName = QString::fromUtf8(name);
  s.category = category;
  s.totalSwitchesTo = to;
  s.disruptionCount = disruptions;
  s.avgSessionLength = 240;
  return s;
}

QStringList names(const std::vector<AppSwitchStats>& list) {
  QStringList result;
  for (const AppSwitchStats& s : list) result << s.appName;
  return result;
}

SwitchChain chain(double minutes) {
  SwitchChain c;
  c.id = newId();
  c.estimatedCostMinutes = minutes;
  return c;
}

}  // namespace

TEST(WorstOffenders, TheFiveMostDisruptiveOrElseTheMostSwitchedTo) {
  // Seven with disruptions and three without: only five disruptive ones, ties in list order;
  // the application itself and an entry never switched to are never listed.
  const std::vector<AppSwitchStats> mixed = {entry("Calm", 9, 0),      entry("A", 3, 2),     entry("Tamsindor", 9, 9),
                                             entry("B", 4, 5),         entry("C", 2, 2),     entry("D", 1, 1),
                                             entry("Idle", 0, 7),      entry("E", 6, 3),     entry("F", 2, 2),
                                             entry("tamsindor", 2, 4), entry("Quiet", 5, 0), entry("Still", 1, 0)};
  EXPECT_EQ(names(worstOffenders(mixed)), (QStringList{"B", "tamsindor", "E", "A", "C"}));

  // None disruptive: the five switched to most, ties in list order.
  const std::vector<AppSwitchStats> calm = {entry("P", 2, 0),         entry("Q", 7, 0), entry("R", 2, 0),
                                            entry("S", 9, 0),         entry("T", 1, 0), entry("U", 2, 0),
                                            entry("Tamsindor", 50, 0)};
  EXPECT_EQ(names(worstOffenders(calm)), (QStringList{"S", "Q", "P", "R", "U"}));
  EXPECT_EQ(names(worstOffenders({entry("P", 2, 0)})), QStringList{"P"});
  EXPECT_TRUE(worstOffenders({}).empty());
}

TEST(SwitchSnapshotTest, TakesACopyAtMostOnceAMinuteAndFollowsAClockSetBack) {
  Date now(1000.0);
  SwitchSnapshot snapshot([&now] { return now; });
  EXPECT_EQ(snapshot.lastSnapshotTime(), Date::distantPast());
  const std::vector<AppSwitchStats> first = {entry("A", 3, 1)};
  const std::vector<AppSwitchStats> second = {entry("B", 3, 1)};

  // The first look always copies.
  EXPECT_TRUE(snapshot.refresh(first, {chain(2.3)}));
  EXPECT_EQ(names(snapshot.stableStats()), QStringList{"A"});
  EXPECT_EQ(snapshot.stableChains().size(), 1u);
  EXPECT_EQ(snapshot.lastSnapshotTime(), Date(1000.0));

  // Within the minute nothing changes, even with new chains in the store.
  now = Date(1059.9);
  EXPECT_FALSE(snapshot.refresh(second, {chain(2.3), chain(4.6)}));
  EXPECT_EQ(names(snapshot.stableStats()), QStringList{"A"});
  EXPECT_EQ(snapshot.stableChains().size(), 1u);

  // A minute on, a new copy.
  now = Date(1060.0);
  EXPECT_TRUE(snapshot.refresh(second, {}));
  EXPECT_EQ(names(snapshot.stableStats()), QStringList{"B"});
  EXPECT_TRUE(snapshot.stableChains().empty());

  // The clock set back an hour: the next look copies at once instead of waiting for the old time.
  now = Date(1060.0 - 3600.0);
  EXPECT_TRUE(snapshot.refresh(first, {}));
  EXPECT_EQ(snapshot.lastSnapshotTime(), Date(1060.0 - 3600.0));
  now = now + 30.0;
  EXPECT_FALSE(snapshot.refresh(second, {}));
}

TEST(SwitchSnapshotTest, WithoutOffendersEveryLookCopies) {
  Date now(0.0);
  SwitchSnapshot snapshot([&now] { return now; });
  EXPECT_TRUE(snapshot.refresh({}, {}));
  now = now + 1.0;
  EXPECT_TRUE(snapshot.refresh({}, {chain(9)}));
  EXPECT_EQ(snapshot.stableChains().size(), 1u);
  now = now + 1.0;
  EXPECT_TRUE(snapshot.refresh({entry("A", 1, 0)}, {}));
  now = now + 1.0;
  EXPECT_FALSE(snapshot.refresh({}, {}));
}

TEST(SwitcherTexts, FiguresReadAsShown) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const struct {
    int64_t switches;
    double seconds;
    const char* text;
  } rates[] = {{12, 3600, "12.0"}, {5, 1800, "10.0"}, {7, 180, "\u2014"}, {7, 0, "\u2014"}, {1, 181, "19.9"}};
  for (const auto& r : rates) {
    EXPECT_EQ(switchesPerHourText(r.switches, r.seconds), QString::fromUtf8(r.text)) << r.switches << "/" << r.seconds;
  }
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  const struct {
    int64_t disruptions, minutes;
  } costs[] = {{1, 2}, {2, 4}, {3, 6}, {4, 9}, {5, 11}, {9, 20}, {10, 23}, {25, 23}, {0, 0}};
  for (const auto& c : costs) EXPECT_EQ(disruptionMinutes(c.disruptions), c.minutes) << c.disruptions;

  const OffenderFigures broke = offenderFigures(entry("A", 4, 1));
  EXPECT_EQ(broke.first, QStringLiteral("1 breaks"));
  EXPECT_EQ(broke.second, QStringLiteral("~2m lost"));
  const OffenderFigures frequent = offenderFigures(entry("B", 12, 0));
  EXPECT_EQ(frequent.first, QStringLiteral("12\u00D7 switched"));
  EXPECT_EQ(frequent.second, QStringLiteral("frequent app"));
  EXPECT_EQ(offenderDetailText(entry("C", 12, 0)),
            QStringLiteral("Switched to 12\u00D7 today \u00B7 avg 4m per session"));

  EXPECT_EQ(chainCountText(0), QStringLiteral("across 0 disruptive switch chains"));
  EXPECT_EQ(chainCountText(1), QStringLiteral("across 1 disruptive switch chain"));
  EXPECT_EQ(chainCountText(2), QStringLiteral("across 2 disruptive switch chains"));
  EXPECT_EQ(minutesLostText({}), QStringLiteral("~0 min lost today"));
  EXPECT_EQ(minutesLostText({chain(6.9), chain(6.9)}), QStringLiteral("~13 min lost today"));
  EXPECT_EQ(chainCostText(chain(4.6)), QStringLiteral("~4m of focus lost"));
}
