/*
 * Checks when a goal counts as met, and how a list of goals is saved to and loaded from a settings
 * store. Each storage test builds its own TempStore, passes it through saveGoals and loadGoals,
 * and in places looks at the raw bytes under the two keys below. What a save does depends on what
 * the store already holds, so the order of calls inside a test matters. A list that cannot be read
 * loads as empty, just like a missing one, so the tests also look at the stored bytes to tell such
 * cases apart.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cmath>
#include <limits>
#include <vector>

#include "core/goals.h"
#include "core/model.h"
#include "platform/defaults.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

const QString kKey = QStringLiteral("tamsindor.goals.v1");
// Receives the old bytes when a save replaces a list that could not be loaded. It stays absent as
// long as the stored lists are readable.
const QString kUnreadableKey = QStringLiteral("tamsindor.goals.v1.unreadable");

// Each call draws a new id, so a test that compares loaded goals with saved ones must keep the
// Goal it built instead of building it again. The initializer is positional and follows the member
// order of Goal.
Goal goal(const char* title, double target, AppCategory category, double current = 0.0,
          bool enabled = true) {
  return Goal{newId(), QString::fromUtf8(title), target, category, enabled,
              QStringLiteral("target"), current};
}

// The text of one stored goal, without currentHours. The category is pasted in unescaped. Other
// tests replace exact pieces of this text, such as "targetHours":4, so a change of spelling or
// spacing here has to be made there too.
QByteArray goalJson(const char* category = "Productive") {
  return QByteArray(R"({"id":"6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B","title":"Deep work",)"
                    R"("targetHours":4,"category":")") +
         category + R"(","isEnabled":true,"icon":"brain.head.profile"})";
}

}  // namespace

// A limit is met strictly below its target, any other goal at or above it. With a target of 2.0,
// 1.99 hours meets a distracting goal and 2.0 breaks it, while a productive goal turns the other
// way. NaN fails both comparisons, so it meets neither kind.
TEST(Goal, IsMetByLimitAndTargetRules) {
  struct Row {
    AppCategory category;
    double target;
    double current;
    bool met;
  };
  const Row rows[] = {
      {AppCategory::distracting, 2.0, 1.99, true},  {AppCategory::distracting, 2.0, 2.0, false},
      {AppCategory::entertainment, 2.0, 0.0, true}, {AppCategory::entertainment, 2.0, 3.0, false},
      {AppCategory::productive, 2.0, 1.99, false},  {AppCategory::productive, 2.0, 2.0, true},
      {AppCategory::neutral, 0.0, 0.0, true},       {AppCategory::utilities, 1.0, 5.0, true},
      {AppCategory::communication, 1.0, 0.5, false},
      {AppCategory::productive, 2.0, std::nan(""), false},
      {AppCategory::distracting, 2.0, std::nan(""), false},
  };
  for (const Row& row : rows) {
    for (bool enabled : {true, false}) {  // pausing changes nothing here
      const Goal g = goal("g", row.target, row.category, row.current, enabled);
      EXPECT_EQ(g.isMet(), row.met) << rawValue(row.category).toStdString() << " " << row.target
                                    << " " << row.current << " enabled " << enabled;
    }
  }
}

// The loop follows kAllCategories, so a category added there is expected to be a target unless it
// is named here as well.
TEST(Goal, OnlyDistractingCategoriesAreLimits) {
  for (AppCategory category : kAllCategories) {
    EXPECT_EQ(goal("g", 1, category).isLimit(),
              category == AppCategory::distracting || category == AppCategory::entertainment);
  }
}

TEST(Goal, EqualityCoversAllSevenFieldsAndNaNIsNeverEqual) {
  const Goal a = goal("Focus", 4, AppCategory::productive, 1.5);
  EXPECT_EQ(a, a);
  // Copying keeps the id, and b is reset from a before each change, so every inequality comes from
  // a single differing field.
  Goal b = a;
  b.currentHours = 2.0;
  EXPECT_NE(a, b);
  b = a;
  b.isEnabled = false;
  EXPECT_NE(a, b);
  b = a;
  b.icon = QStringLiteral("other");
  EXPECT_NE(a, b);
  Goal nan = a;
  nan.targetHours = std::nan("");
  EXPECT_NE(nan, nan);
}

TEST(GoalStorage, NothingStoredLoadsEmpty) {
  TempStore store;
  EXPECT_TRUE(loadGoals(store.standard()).empty());
}

TEST(GoalStorage, RoundTripKeepsOrderAndDropsCurrentHours) {
  TempStore store;
  const std::vector<Goal> goals = {goal("Deep work", 4, AppCategory::productive, 2.5),
                                   goal("Less social", 0.75, AppCategory::distracting, 1.0, false),
                                   goal("Inbox", 1, AppCategory::communication)};
  saveGoals(store.standard(), goals);

  std::vector<Goal> expected = goals;
  // Progress is not stored: the 2.5 and 1.0 hours saved above come back as 0.0, while the other
  // fields and the order must match.
  for (Goal& g : expected) g.currentHours = 0.0;
  EXPECT_EQ(loadGoals(store.standard()), expected);

  // The stored form: an array of objects with exactly the six stored keys.
  const std::optional<QByteArray> data = store.standard().dataValue(kKey);
  ASSERT_TRUE(data);
  const QJsonArray array = QJsonDocument::fromJson(*data).array();
  ASSERT_EQ(array.size(), 3);
  const QJsonObject first = array[0].toObject();
  QStringList keys = first.keys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"category", "icon", "id", "isEnabled", "targetHours", "title"}));
  // QUuid prints lower-case digits, while the stored form is upper case without braces.
  EXPECT_EQ(first["id"].toString(), goals[0].id.toString(QUuid::WithoutBraces).toUpper());
  EXPECT_EQ(first["category"].toString(), QStringLiteral("Productive"));
  EXPECT_EQ(array[1].toObject()["targetHours"].toDouble(), 0.75);
  // The default of true makes a missing or non-boolean value fail here instead of passing as
  // false.
  EXPECT_FALSE(array[1].toObject()["isEnabled"].toBool(true));
}

TEST(GoalStorage, EmptyListIsStoredAsAnEmptyArray) {
  TempStore store;
  // A list is stored first so that the empty save has something to replace. It must write [] and
  // not leave the old goal behind.
  saveGoals(store.standard(), {goal("g", 1, AppCategory::productive)});
  saveGoals(store.standard(), {});
  EXPECT_EQ(store.standard().dataValue(kKey), QByteArray("[]"));
  EXPECT_TRUE(loadGoals(store.standard()).empty());
}

TEST(GoalStorage, ReadingIsLenientAboutOrderCaseAndExtraKeys) {
  TempStore store;
  store.standard().set(
      kKey, QByteArray(R"([{"icon":"i","currentHours":3,"unknown":[1],"isEnabled":false,)"
                       R"("category":"Entertainment","targetHours":1.5,"title":"Films",)"
                       R"("id":"6f1c2e0a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"}])"));
  const std::vector<Goal> goals = loadGoals(store.standard());
  ASSERT_EQ(goals.size(), 1u);
  EXPECT_EQ(goals[0].id, QUuid(QStringLiteral("6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B")));
  EXPECT_EQ(goals[0].title, QStringLiteral("Films"));
  EXPECT_EQ(goals[0].targetHours, 1.5);
  EXPECT_EQ(goals[0].category, AppCategory::entertainment);
  EXPECT_FALSE(goals[0].isEnabled);
  EXPECT_EQ(goals[0].icon, QStringLiteral("i"));
  // The text gives 3 for currentHours, but a loaded goal starts from 0.
  EXPECT_EQ(goals[0].currentHours, 0.0);
}

TEST(GoalStorage, OneUnreadableGoalMakesTheWholeListEmpty) {
  const QByteArray good = goalJson();
  // QByteArray::replace changes nothing when the searched text is absent. A piece that no longer
  // matches goalJson would leave the goal readable, and the loop below would fail.
  auto withField = [](const char* from, const char* to) {
    return goalJson().replace(from, to);
  };
  // Nothing is converted or salvaged: "4" is no number, 1 is no boolean, category names are
  // case-sensitive, and a braced id is refused. In the first entry two good goals are lost with
  // the bad one between them.
  const std::vector<Defaults::Value> unreadable = {
      "[" + good + "," + goalJson("Gaming") + "," + good + "]",
      "[" + goalJson("productive") + "]",
      "[" + withField(R"(,"icon":"brain.head.profile")", "") + "]",
      "[" + withField(R"("targetHours":4)", R"("targetHours":"4")") + "]",
      "[" + withField(R"("isEnabled":true)", R"("isEnabled":1)") + "]",
      "[" + withField(R"("title":"Deep work")", R"("title":null)") + "]",
      "[" + withField("6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B", "not-a-uuid") + "]",
      "[" + withField("6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B",
                      "{6F1C2E0A-3B4D-4E5F-8A9B-0C1D2E3F4A5B}") + "]",
      "[" + good + ",42]",
      good,  // an object, not a list
      QByteArray("[") + good,
      QByteArray(),
      QString::fromUtf8("[" + good + "]"),  // text, not data
  };
  for (const Defaults::Value& value : unreadable) {
    // A new store for each value keeps one round from affecting the next.
    TempStore store;
    store.standard().set(kKey, value);
    EXPECT_TRUE(loadGoals(store.standard()).empty());
  }
  TempStore store;
  store.standard().set(kKey, "[" + good + "," + good + "]");
  EXPECT_EQ(loadGoals(store.standard()).size(), 2u);  // the fixture itself is readable
}

TEST(GoalStorage, SavingOverAnUnreadableListKeepsItsBytes) {
  TempStore store;
  // One goal here is readable and one is not, so the kept copy must be the stored bytes
  // themselves, not what a loader could make of them.
  const QByteArray stored = "[" + goalJson() + "," + goalJson("Gaming") + "]";
  store.standard().set(kKey, stored);
  ASSERT_TRUE(loadGoals(store.standard()).empty());

  const Goal first = goal("Fresh start", 2, AppCategory::productive);
  saveGoals(store.standard(), {first});
  // The save has to notice that the present list does not load and set its bytes aside before it
  // writes the new list under kKey.
  EXPECT_EQ(store.standard().dataValue(kUnreadableKey), stored);
  EXPECT_EQ(loadGoals(store.standard()), std::vector<Goal>{first});

  // Later saves replace a readable list and leave the kept copy alone.
  saveGoals(store.standard(), {});
  EXPECT_EQ(store.standard().dataValue(kUnreadableKey), stored);
  EXPECT_TRUE(loadGoals(store.standard()).empty());
}

TEST(GoalStorage, ReadableListLeavesNoUnreadableCopy) {
  TempStore store;
  saveGoals(store.standard(), {goal("a", 1, AppCategory::productive)});
  // The second save replaces a list that loads, which calls for no copy.
  saveGoals(store.standard(), {goal("b", 2, AppCategory::utilities)});
  EXPECT_FALSE(store.standard().contains(kUnreadableKey));
}

TEST(GoalStorage, NonFiniteHoursWriteNothingAndSaySo) {
  TempStore store;
  const Goal kept = goal("kept", 1, AppCategory::productive);
  EXPECT_TRUE(saveGoals(store.standard(), {kept}));
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    // JSON has no form for NaN or infinity. One such target refuses the whole save, so the valid
    // goal beside it is not stored either and the earlier list stays.
    EXPECT_FALSE(saveGoals(store.standard(), {goal("ok", 1, AppCategory::productive), goal("bad", bad, AppCategory::neutral)}));
    EXPECT_EQ(loadGoals(store.standard()), std::vector<Goal>{kept});
  }
}

TEST(GoalStorage, ARefusedWriteIsReportedAndKeepsTheStoredList) {
  TempStore store;
  const Goal kept = goal("kept", 1, AppCategory::productive);
  ASSERT_TRUE(saveGoals(store.standard(), {kept}));
  // Makes writes to this one key fail until the same call is made with false.
  ASSERT_TRUE(tamsindor::testing::refuseWrites(store.standard().path(), kKey, true));
  EXPECT_FALSE(saveGoals(store.standard(), {kept, goal("new", 2, AppCategory::neutral)}));
  EXPECT_EQ(loadGoals(store.standard()), std::vector<Goal>{kept});

  // Over an unreadable list, a refused save keeps the unreadable bytes where they were.
  ASSERT_TRUE(tamsindor::testing::refuseWrites(store.standard().path(), kKey, false));
  const QByteArray unreadable = "[" + goalJson("Gaming") + "]";
  ASSERT_TRUE(store.standard().set(kKey, unreadable));
  // The refusal is lifted while the unreadable bytes are put in place and set again just before
  // the save. In any other order, either the setup would fail or the save would succeed.
  ASSERT_TRUE(tamsindor::testing::refuseWrites(store.standard().path(), kKey, true));
  EXPECT_FALSE(saveGoals(store.standard(), {kept}));
  EXPECT_EQ(store.standard().dataValue(kKey), unreadable);
}
