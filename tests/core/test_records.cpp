/*
 * Checks sorting by start time and grouping by bundle identifier on small hand-made record lists.
 * The helpers build one-minute records and reduce a result to its app names, so an expected order
 * reads as a short list of letters. Names show only the order, so one check compares a whole
 * record to catch a sort that moves some fields and not others.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/records.h"

using namespace tamsindor;

namespace {

// The end lies 60 seconds after the start, so a start that is not a number gives such an end too.
AppUsageRecord rec(const char* bundle, const char* name, double start) {
  AppUsageRecord r;
  r.id = newId();
  r.bundleIdentifier = QString::fromLatin1(bundle);
  r.appName = QString::fromLatin1(name);
  r.startTime = Date(start);
  r.endTime = Date(start + 60);
  r.sessionDuration = 60;
  return r;
}

std::vector<QString> names(const std::vector<AppUsageRecord>& records) {
  std::vector<QString> out;
  for (const AppUsageRecord& r : records) out.push_back(r.appName);
  return out;
}

std::vector<QString> list(std::initializer_list<const char*> items) {
  std::vector<QString> out;
  for (const char* s : items) out.push_back(QString::fromLatin1(s));
  return out;
}

}  // namespace

TEST(SortRecords, StableByStartTime) {
  struct Case {
    const char* what;
    std::vector<AppUsageRecord> input;
    std::vector<QString> expected;
  };
  // NaN compares false with everything, so a plain less-than would tie it with all other starts
  // and break the ordering that a standard sort requires.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"empty", {}, {}},
      {"ties keep their input order",
       {rec("a", "A", 9 * 3600), rec("b", "B", 8 * 3600), rec("c", "C", 9 * 3600)},
       list({"B", "A", "C"})},
      {"already ordered", {rec("a", "A", 1), rec("b", "B", 2), rec("c", "C", 3)}, list({"A", "B", "C"})},
      {"a few late ones after an ordered run, ties after their equals in the run",
       {rec("a", "A", 1), rec("b", "B", 2), rec("c", "C", 3), rec("d", "D", 2), rec("e", "E", 1), rec("f", "F", 4)},
       list({"A", "E", "B", "D", "C", "F"})},
      {"reversed with negative instants", {rec("a", "A", 5), rec("b", "B", -1), rec("c", "C", -7)},
       list({"C", "B", "A"})},
      {"a start that is not a number goes last and breaks nothing",
       {rec("a", "A", nan), rec("b", "B", 3), rec("c", "C", nan), rec("d", "D", 1)},
       list({"D", "B", "A", "C"})},
  };
  for (const Case& c : cases) {
    std::vector<AppUsageRecord> records = c.input;
    sortRecordsByStartTime(records);
    EXPECT_EQ(names(records), c.expected) << c.what;
  }

  // The records themselves are moved whole, not only their start times.
  std::vector<AppUsageRecord> records = {rec("x", "X", 2), rec("y", "Y", 1)};
  // A copy, because after the sort index 1 holds the other record.
  const AppUsageRecord second = records[1];
  sortRecordsByStartTime(records);
  EXPECT_EQ(records[0], second);
}

TEST(GroupRecords, ByExactBundleInInputOrder) {
  EXPECT_TRUE(groupRecordsByBundle({}).isEmpty());

  const std::vector<AppUsageRecord> input = {
      rec("com.example.a", "A1", 3), rec("com.example.b", "B1", 1), rec("com.example.a", "A2", 2),
      rec("COM.EXAMPLE.A", "A3", 4)};
  const auto groups = groupRecordsByBundle(input);
  ASSERT_EQ(groups.size(), 3);
  // A1 starts later than A2, so this order shows that grouping keeps the input order and does not
  // sort by time.
  EXPECT_EQ(names(groups.value(QStringLiteral("com.example.a"))), list({"A1", "A2"}));
  EXPECT_EQ(names(groups.value(QStringLiteral("com.example.b"))), list({"B1"}));
  EXPECT_EQ(names(groups.value(QStringLiteral("COM.EXAMPLE.A"))), list({"A3"}));
}
