// The Notion report page: the whole body for a typical week, the emoji and hour rounding, which
// blocks appear, and long texts split within the API's limits so that long ranges publish.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cstdlib>
#include <ctime>

#include "core/format.h"
#include "reports/notion_service.h"

using namespace tamsindor;
using tamsindor::reports::NotionService;

namespace {

// UTC keeps the week's start date and the weekday names independent of the machine's own zone, and
// has no clock changes to shift days that are 86400 seconds apart.
class NotionPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

// 2025-03-10 12:00 UTC, a Monday.
const Date kMonday = Date::fromUnixSeconds(1741608000.0);

// The icon and the last number are fixed, as the expected page shows neither of them.
CoachingTip tip(const QString& title, const QString& body) { return {newId(), title, body, QStringLiteral("star"), 1}; }

WeeklySummary summary(int64_t score, std::vector<CoachingTip> tips) {
  WeeklySummary s;
  s.id = newId();
  s.weekStartDate = kMonday;
  s.weeklyFocusScore = score;
  // 5580 seconds are 1.55 hours, which the page shows as 1.6.
  s.totalProductiveTime = 5580;
  s.totalContextSwitches = 42;
  s.topInsight = QStringLiteral("Mornings are your best hours.");
  s.coachingTips = std::move(tips);
  return s;
}

// One entry per day from Monday noon on, in the order of the scores. The score parts stay at their
// defaults.
std::vector<FocusScoreHistory> history(const std::vector<int64_t>& scores) {
  std::vector<FocusScoreHistory> entries;
  for (size_t i = 0; i < scores.size(); ++i) entries.push_back({newId(), kMonday + 86400.0 * double(i), scores[i], {}});
  return entries;
}

// Joins the pieces in order. An element without text or content yields an empty string, so a
// malformed piece shows up as missing text.
QString contentOf(const QJsonArray& richText) {
  QString text;
  for (const QJsonValue& element : richText) text += element[QStringLiteral("text")][QStringLiteral("content")].toString();
  return text;
}

// A block keeps its payload under a key named after its own type, as in {"type": "code", "code":
// {"rich_text": [...]}}. A divider has no rich text and gives an empty array.
QJsonArray richTextOf(const QJsonObject& block) {
  return block[block[QStringLiteral("type")].toString()][QStringLiteral("rich_text")].toArray();
}

// Every block within the API's limits: at most 100 rich-text objects of at most 2,000 characters.
void expectWithinLimits(const QJsonArray& children) {
  EXPECT_LE(children.size(), 100);
  for (const QJsonValue& child : children) {
    const QJsonArray richText = richTextOf(child.toObject());
    EXPECT_LE(richText.size(), 100);
    for (const QJsonValue& element : richText) {
      const QString content = element[QStringLiteral("text")][QStringLiteral("content")].toString();
      // QString counts UTF-16 units, so an emoji outside the basic plane uses up two of the 2,000.
      EXPECT_LE(content.size(), 2000);
      // A piece ending in the first half of a pair means the text was cut inside a character. The
      // check for emptiness comes first because back() needs a character.
      EXPECT_FALSE(!content.isEmpty() && content.back().isHighSurrogate()) << "a surrogate pair was cut";
    }
  }
}

TEST_F(NotionPageTest, TheWholeBodyOfAWeek) {
  const WeeklySummary s = summary(72, {tip(QStringLiteral("Batch \"chat\", mail"), QStringLiteral("Check twice a day.")),
                                       tip(QStringLiteral("Two"), QStringLiteral("second"))});
  const QString title = NotionService::pageTitle(QStringLiteral("Weekly"), QStringLiteral("Mar 10 – Mar 16"), 72);
  EXPECT_EQ(title, QStringLiteral("Weekly report · Mar 10 – Mar 16 — Score 72"));
  // The second day's score of 0 must still get its line instead of counting as a missing day.
  const QJsonObject body = NotionService::makePageBody(s, history({72, 0}), QStringLiteral("db-1"), title);

  // The weekday names come from the formatter itself, so the expected text does not depend on the
  // language it uses.
  const QString mon = shortWeekdayFormatter().string(kMonday);
  const QString tue = shortWeekdayFormatter().string(kMonday + 86400.0);
  // In a raw string the \n and \" reach the JSON parser as escapes, which turns them into a line
  // feed and a quote. The MON and TUE markers are replaced case-sensitively, so the word Mornings
  // in the insight is untouched.
  const QString expected = QString::fromUtf8(R"json({
    "parent": {"database_id": "db-1"},
    "icon": {"type": "emoji", "emoji": "✅"},
    "properties": {
      "Name": {"title": [{"text": {"content": "Weekly report · Mar 10 – Mar 16 — Score 72"}}]},
      "Focus Score": {"number": 72},
      "Week Start": {"date": {"start": "2025-03-10"}},
      "Deep Work (hrs)": {"number": 1.6},
      "Context Switches": {"number": 42}
    },
    "children": [
      {"object": "block", "type": "heading_2", "heading_2": {"rich_text": [{"type": "text", "text": {"content": "📊 Summary"}}]}},
      {"object": "block", "type": "callout", "callout": {"rich_text": [{"type": "text", "text": {"content": "Mornings are your best hours."}}],
                                                          "icon": {"type": "emoji", "emoji": "💡"}}},
      {"object": "block", "type": "heading_2", "heading_2": {"rich_text": [{"type": "text", "text": {"content": "📅 Daily Scores"}}]}},
      {"object": "block", "type": "code", "code": {"rich_text": [{"type": "text", "text": {"content": "MON  72/100  Great\nTUE  0/100  Needs Work"}}],
                                                    "language": "plain text"}},
      {"object": "block", "type": "heading_2", "heading_2": {"rich_text": [{"type": "text", "text": {"content": "🎯 Coaching Tips"}}]}},
      {"object": "block", "type": "bulleted_list_item", "bulleted_list_item": {"rich_text": [
        {"type": "text", "text": {"content": "Batch \"chat\", mail"}, "annotations": {"bold": true}},
        {"type": "text", "text": {"content": " — Check twice a day."}}]}},
      {"object": "block", "type": "bulleted_list_item", "bulleted_list_item": {"rich_text": [
        {"type": "text", "text": {"content": "Two"}, "annotations": {"bold": true}},
        {"type": "text", "text": {"content": " — second"}}]}},
      {"object": "block", "type": "divider", "divider": {}},
      {"object": "block", "type": "paragraph", "paragraph": {"rich_text": [
        {"type": "text", "text": {"content": "_Generated by Tamsindor · All data processed on-device_"}}]}}
    ]})json")
                               .replace(QStringLiteral("MON"), mon)
                               .replace(QStringLiteral("TUE"), tue);
  QJsonParseError error;
  // Comparing parsed objects leaves key order and white space out of it. Should the literal not
  // parse, this object would be empty, hence the check for a parse error before the comparison.
  const QJsonObject want = QJsonDocument::fromJson(expected.toUtf8(), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_EQ(body, want) << QJsonDocument(body).toJson().toStdString();
}

TEST_F(NotionPageTest, EmojiHoursAndBlocksFollowTheSummary) {
  // Both limits are inclusive, 80 for the first emoji and 65 for the second. Anything lower, even
  // a negative score, gets the third.
  const std::vector<std::pair<int64_t, QString>> emoji = {
      {100, "🧠"}, {80, "🧠"}, {79, "✅"}, {65, "✅"}, {64, "📊"}, {0, "📊"}, {-5, "📊"}};
  for (const auto& [score, expected] : emoji) EXPECT_EQ(NotionService::pageEmoji(score), expected) << score;

  // Hours are rounded to one decimal: 179 seconds are 0.0497 hours and give 0.0, while 180 seconds
  // are 0.05 and already give 0.1.
  const std::vector<std::pair<double, double>> hours = {{5400, 1.5}, {5399, 1.5}, {5580, 1.6}, {3600, 1.0},
                                                        {179, 0.0},  {180, 0.1},  {0, 0.0}};
  for (const auto& [seconds, expected] : hours) EXPECT_DOUBLE_EQ(NotionService::deepWorkHours(seconds), expected) << seconds;

  const auto types = [](const QJsonObject& body) {
    QStringList list;
    for (const QJsonValue& child : body[QStringLiteral("children")].toArray()) list.append(child[QStringLiteral("type")].toString());
    return list;
  };
  // These blocks appear whatever the summary holds. The last heading is that of the tips, which
  // stays even without any tip.
  const QStringList fixed = {"heading_2", "callout", "heading_2", "code", "heading_2"};
  const QStringList footer = {"divider", "paragraph"};
  EXPECT_EQ(types(NotionService::makePageBody(summary(50, {}), {}, "db", "t")), fixed + footer);
  // Only the first three of the five tips are shown. Five fixed blocks come first, so index 7 is
  // the third tip.
  std::vector<CoachingTip> five;
  for (int i = 1; i <= 5; ++i) five.push_back(tip(QString::number(i), QStringLiteral("body")));
  const QJsonObject withFive = NotionService::makePageBody(summary(50, five), {}, "db", "t");
  EXPECT_EQ(types(withFive), fixed + QStringList(3, "bulleted_list_item") + footer);
  EXPECT_EQ(contentOf(richTextOf(withFive["children"][7].toObject())), QStringLiteral("3 — body"));

  // No history: an empty code block; an empty insight: an empty callout text.
  WeeklySummary bare = summary(50, {});
  bare.topInsight.clear();
  const QJsonArray children = NotionService::makePageBody(bare, {}, "db", "t")["children"].toArray();
  EXPECT_EQ(contentOf(richTextOf(children[1].toObject())), QString());
  EXPECT_EQ(contentOf(richTextOf(children[3].toObject())), QString());
}

TEST_F(NotionPageTest, LongTextsAreSplitWithinTheLimits) {
  // Ten years of daily scores, an insight of 5,000 characters and a tip whose body is longer than
  // one block can hold, with characters outside the BMP at every boundary.
  std::vector<int64_t> scores(3650);
  // Scores cycle through 0 to 100, so the lines differ in length and the cuts fall at varying
  // places in them.
  for (size_t i = 0; i < scores.size(); ++i) scores[i] = int64_t(i % 101);
  const std::vector<FocusScoreHistory> entries = history(scores);
  // One block holds at most 100 × 2,000 = 200,000 characters, so this body has to run on into
  // further blocks. The final exclamation mark would be missing if the tail were lost. The second
  // title is 6,000 UTF-16 units long and needs several pieces of its own.
  WeeklySummary s = summary(90, {tip(QStringLiteral("Long"), QString(250000, QLatin1Char('x')) + QStringLiteral("!")),
                                 tip(QStringLiteral("😀").repeated(3000), QStringLiteral("short"))});
  s.topInsight = QStringLiteral("😀").repeated(2500);

  const QJsonObject body = NotionService::makePageBody(s, entries, QStringLiteral("db"), QStringLiteral("t"));
  const QJsonArray children = body[QStringLiteral("children")].toArray();
  expectWithinLimits(children);

  // Nothing is lost: every text reads back whole from its pieces, in order.
  EXPECT_EQ(contentOf(richTextOf(children[1].toObject())), s.topInsight);
  // 2,500 emoji are 5,000 UTF-16 units, which take at least three pieces.
  EXPECT_GT(richTextOf(children[1].toObject()).size(), 2);
  const QJsonObject code = children[3].toObject();
  EXPECT_EQ(code[QStringLiteral("type")], QStringLiteral("code"));
  EXPECT_EQ(contentOf(richTextOf(code)), NotionService::dailyScoresText(entries));
  // 3,650 lines have 3,649 breaks between them and none at the end.
  EXPECT_EQ(NotionService::dailyScoresText(entries).count(QLatin1Char('\n')), 3649);

  const QJsonObject longTip = children[5].toObject();
  EXPECT_EQ(longTip[QStringLiteral("type")], QStringLiteral("bulleted_list_item"));
  QString rest;
  qsizetype next = 6;
  // The rest of a long tip follows its list item as plain paragraphs. The loop stops at the second
  // tip's list item, well before the footer's paragraph, and leaves next pointing at that item.
  for (; children[next][QStringLiteral("type")] == QStringLiteral("paragraph"); ++next) {
    rest += contentOf(richTextOf(children[next].toObject()));
  }
  EXPECT_GT(next, 6);
  const QJsonArray tipText = richTextOf(longTip);
  EXPECT_EQ(tipText[0][QStringLiteral("annotations")][QStringLiteral("bold")], true);
  // The pieces join up exactly, so a cut may neither add a separator nor drop a character.
  EXPECT_EQ(contentOf(tipText) + rest, QStringLiteral("Long — ") + s.coachingTips[0].body);

  const QJsonArray emojiTitle = richTextOf(children[next].toObject());
  EXPECT_EQ(contentOf(emojiTitle), s.coachingTips[1].title + QStringLiteral(" — short"));
  // All pieces but the last belong to the title and must be bold, so splitting has to carry the
  // annotation over. The last piece holds the separator and the body, and its style is not checked
  // here.
  for (qsizetype i = 0; i + 1 < emojiTitle.size(); ++i) {
    EXPECT_EQ(emojiTitle[i][QStringLiteral("annotations")][QStringLiteral("bold")], true);
  }
}

}  // namespace
