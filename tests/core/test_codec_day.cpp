// The day's encoders give, at every step, exactly the bytes of encoding the whole value afresh.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/codec_day.h"
#include "tests/support/records.h"

using namespace tamsindor;
using tamsindor::testing::sessionRecord;

namespace {

// Put into a time or duration, this makes a record that cannot be written, since JSON has no NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes a length instead of an end: at("Mail", 60, 30) runs from 60 to 90. Tests that later move
// endTime set sessionDuration by hand, as the two are separate fields.
AppUsageRecord at(const QString& name, double start, double seconds) {
  return sessionRecord(name, AppCategory::productive, Date(start), Date(start + seconds));
}

// The reference result: the running session, if there is one, comes after the closed ones. closed
// is taken by value, so adding to it leaves the caller's list alone.
QByteArray wholeList(std::vector<AppUsageRecord> closed, const std::optional<AppUsageRecord>& running) {
  if (running) closed.push_back(*running);
  return codec::encode(closed);
}

// A step receives the encoder as well as the data, so that it can call restart() when it alters a
// record that is already closed.
struct ListStep {
  std::string what;
  std::function<void(std::vector<AppUsageRecord>&, std::optional<AppUsageRecord>&, codec::RecordListEncoder&)> change;
};

}  // namespace

// One encoder lives through all the steps, so each starts from the state the last one left, and
// their order matters: a step that reads *r needs a session started earlier, and c[1] needs two
// closed records. Appending and clearing go without restart(); the re-filed Mail record, changed
// in place, is followed by one.
TEST(RecordListEncoder, EqualsTheWholeListAfterEveryChange) {
  std::vector<AppUsageRecord> closed;
  std::optional<AppUsageRecord> running;
  codec::RecordListEncoder encoder;
  const std::vector<ListStep> steps = {
      {"nothing at all", [](auto&, auto&, auto&) {}},
      {"a running session only", [](auto&, auto& r, auto&) { r = at("Editor", 100, 20); }},
      {"the running session grows", [](auto&, auto& r, auto&) { r->endTime = Date(200); r->sessionDuration = 100; }},
      {"it closes and another runs",
       [](auto& c, auto& r, auto&) {
         c.push_back(*r);
         r = at("Mail", 200, 8);
       }},
      {"several close at once",
       [](auto& c, auto& r, auto&) {
         c.push_back(*r);
         c.push_back(at("Chat", 208, 40));
         c.push_back(at("Editor", 248, 90));
         r = at("Browser", 338, 6);
       }},
      {"nothing runs", [](auto&, auto& r, auto&) { r.reset(); }},
      {"a closed record is re-filed and the encoding restarted",
       [](auto& c, auto&, auto& e) {
         c[1].category = AppCategory::communication;
         e.restart();
       }},
      {"the day is dropped without a restart (a shorter list)",
       [](auto& c, auto& r, auto&) {
         c.clear();
         r = at("Editor", 400, 5);
       }},
      {"the next day's first records", [](auto& c, auto&, auto&) { c.push_back(at("Notes", 500, 30)); }},
  };
  for (const ListStep& step : steps) {
    step.change(closed, running, encoder);
    EXPECT_EQ(encoder.encode(closed, running), wholeList(closed, running)) << step.what;
  }
}

TEST(RecordListEncoder, EqualStampsMeanEqualLists) {
  std::vector<AppUsageRecord> closed = {at("Editor", 0, 60), at("Mail", 60, 30)};
  std::optional<AppUsageRecord> running = at("Chat", 90, 10);
  codec::RecordListEncoder encoder;
  encoder.encode(closed, running);
  // The stamp belongs to the latest encode call, so it is read after encoding and compared after
  // the next one.
  const auto first = encoder.stamp();

  encoder.encode(closed, running);
  EXPECT_EQ(encoder.stamp(), first) << "nothing changed";

  running->endTime = Date(120);
  running->sessionDuration = 30;
  encoder.encode(closed, running);
  EXPECT_NE(encoder.stamp(), first) << "the running session changed";

  const auto beforeRestart = encoder.stamp();
  // The closed records are the same as before, yet the stamp must move: equal stamps promise equal
  // lists, while different stamps do not promise different ones.
  encoder.restart();
  encoder.encode(closed, running);
  EXPECT_NE(encoder.stamp(), beforeRestart) << "a restart may follow any change of the closed records";

  closed.push_back(at("Notes", 200, 30));
  const auto beforeGrowing = encoder.stamp();
  encoder.encode(closed, running);
  EXPECT_NE(encoder.stamp(), beforeGrowing) << "a record closed";
}

TEST(RecordListEncoder, ARecordThatCannotBeWrittenGivesNothingAndTheListRecoversWhenItIsMended) {
  std::vector<AppUsageRecord> closed = {at("Editor", 0, 60), at("Mail", 60, 30), at("Chat", 90, 30)};
  std::optional<AppUsageRecord> running = at("Notes", 120, 10);
  codec::RecordListEncoder encoder;
  // The bad record stands between two good ones. After the failure it is mended without restart(),
  // and the next result must hold it and the record behind it, with nothing left out or written
  // twice.
  closed[1].sessionDuration = kNaN;
  EXPECT_TRUE(encoder.encode(closed, running).isEmpty()) << "a closed record";
  closed[1].sessionDuration = 30;
  EXPECT_EQ(encoder.encode(closed, running), wholeList(closed, running));

  running->endTime = Date(kNaN);
  EXPECT_TRUE(encoder.encode(closed, running).isEmpty()) << "the running session";
  running->endTime = Date(130);
  EXPECT_EQ(encoder.encode(closed, running), wholeList(closed, running));
}

// The steps build on one another. Browser goes in front of Editor, Mail, Chat and Notes; erasing
// index 2 then removes Mail, so the later r[1] is Editor and r[2] is Chat. Notes starts at 120,
// and moving its end to 300 makes 180 seconds.
TEST(SummaryEncoder, EqualsTheWholeSummaryWhenRecordsStayMoveChangeOrGo) {
  DailySummary summary;
  summary.id = newId();
  summary.date = Date(0);
  summary.totalScreenTime = 300;
  summary.focusScore = 71;
  summary.appUsageRecords = {at("Editor", 0, 60), at("Mail", 60, 30), at("Chat", 90, 30), at("Notes", 120, 60)};
  codec::SummaryEncoder encoder;
  const std::vector<std::pair<std::string, std::function<void(std::vector<AppUsageRecord>&)>>> steps = {
      {"the first summary", [](auto&) {}},
      {"the same records again", [](auto&) {}},
      {"a late record in front shifts the rest", [](auto& r) { r.insert(r.begin(), at("Browser", -50, 20)); }},
      {"one merged away", [](auto& r) { r.erase(r.begin() + 2); }},
      {"one runs longer",
       [](auto& r) {
         r.back().endTime = Date(300);
         r.back().sessionDuration = 180;
       }},
      {"one is re-filed", [](auto& r) { r[1].category = AppCategory::distracting; }},
      {"a zero turns negative zero", [](auto& r) { r[0].sessionDuration = -0.0; }},
      {"a renamed application", [](auto& r) { r[2].appName = QStringLiteral("Mail \u00E9"); }},
      {"no records", [](auto& r) { r.clear(); }},
      {"records again", [](auto& r) { r.push_back(at("Editor", 0, 60)); }},
  };
  for (const auto& [what, change] : steps) {
    change(summary.appUsageRecords);
    // Changes a field outside the records at each step, so the summary's own members have to be
    // written anew even when the records stay the same.
    summary.totalScreenTime += 1;
    // Copied before encoding, because the check below compares the caller's records from before
    // and after the call.
    const std::vector<AppUsageRecord> before = summary.appUsageRecords;
    EXPECT_EQ(encoder.encode(summary), codec::encode(summary)) << what;
    EXPECT_EQ(summary.appUsageRecords, before) << what << ": the records are put back";
  }
}

TEST(SummaryEncoder, ANumberJsonCannotCarryGivesNothing) {
  DailySummary summary;
  summary.id = newId();
  summary.appUsageRecords = {at("Editor", 0, 60), at("Mail", 60, 30)};
  codec::SummaryEncoder encoder;
  // A first success gives the encoder earlier work to build on, so the failures below happen in an
  // encoder already in use.
  ASSERT_FALSE(encoder.encode(summary).isEmpty());

  summary.appUsageRecords[1].startTime = Date(kNaN);
  EXPECT_TRUE(encoder.encode(summary).isEmpty()) << "in a record";
  // The record is mended before the total is spoiled, which leaves one cause for each failure. The
  // last check then shows that the same encoder works again after both.
  summary.appUsageRecords[1].startTime = Date(60);
  summary.totalScreenTime = kNaN;
  EXPECT_TRUE(encoder.encode(summary).isEmpty()) << "in the summary";
  summary.totalScreenTime = 90;
  EXPECT_EQ(encoder.encode(summary), codec::encode(summary));
}
