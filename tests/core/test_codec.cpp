/*
 * Checks the JSON codec for usage records, daily summaries, switch events and coaching tips from
 * the outside: values are built in code, encoded to bytes and decoded again, or the bytes are
 * damaged first and the decoder must answer with an empty optional. Damage is done through a
 * QJsonObject where a key or a type changes, and by replacing bytes in the text where the spelling
 * matters. The last test writes down few verdicts of its own; it holds the quicker decoders to the
 * results of the member-by-member walk. The tests share constants and sample builders but no
 * mutable state.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "core/codec.h"

using namespace tamsindor;

namespace {

// One identifier in two forms: parsed from lower-case text, and as upper-case text. Comparing
// output with kIdText therefore also fixes the case in which the encoder writes it.
const QUuid kId(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
const QString kIdText = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");

// The quarter second is exact in binary, so 86400 + 90.25 gives exactly 86490.25 and prints as a
// short decimal that tests can search for. The name holds a non-ASCII letter and quotation marks,
// which make the encoder deal with UTF-8 and escapes.
AppUsageRecord sampleRecord() {
  AppUsageRecord r;
  r.id = kId;
  r.bundleIdentifier = QStringLiteral("com.example.Editor");
  r.appName = QStringLiteral("Editor \u00E9 \"quoted\"");
  r.category = AppCategory::productive;
  r.startTime = Date(86400.0);
  r.endTime = Date(86400.0 + 90.25);
  r.sessionDuration = 90.25;
  return r;
}

// The three category times add up to the total: 3600.25 + 1200 + 2400.25 = 7200.5. The two records
// differ in id and category, so returning one of them twice or in the wrong order would show in a
// comparison.
DailySummary sampleSummary() {
  DailySummary s;
  s.id = QUuid(QStringLiteral("11111111-2222-4333-8444-555555555555"));
  s.date = Date(43200.0);
  s.totalScreenTime = 7200.5;
  s.productiveTime = 3600.25;
  s.distractingTime = 1200.0;
  s.neutralTime = 2400.25;
  s.contextSwitches = 12;
  s.longestFocusStreak = 1800.75;
  s.focusScore = 87;
  AppUsageRecord second = sampleRecord();
  second.id = QUuid(QStringLiteral("99999999-8888-4777-8666-555555555555"));
  second.category = AppCategory::entertainment;
  s.appUsageRecords = {sampleRecord(), second};
  return s;
}

// Text that does not parse gives an empty object here, so a malformed encoding shows up as missing
// keys in the checks that follow.
QJsonObject objectOf(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }
// Writing the object back through Qt lets a test damage one member and still hand the decoder
// well-formed JSON, so a refusal comes from the member and not from the syntax.
QByteArray jsonOf(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }
QByteArray jsonOf(const QJsonArray& a) { return QJsonDocument(a).toJson(QJsonDocument::Compact); }

QStringList sortedKeys(const QJsonObject& o) {
  QStringList keys = o.keys();
  keys.sort();
  return keys;
}

// Both sides of a key comparison are sorted, so the tests fix which keys exist and not the order
// in which they are written.
QStringList sorted(QStringList l) {
  l.sort();
  return l;
}

// Compares the representations because == takes 0.0 and -0.0 as equal and would let a lost sign
// pass.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using Mutation = std::function<void(QJsonObject&)>;

// The text in what names the case when its check fails; mutate is applied to a fresh copy of a
// valid object.
struct StrictCase {
  std::string what;
  Mutation mutate;
};

// The value is captured by copy but the key as a bare pointer, so the key must outlive the
// returned function, as the string literals used here do. insert replaces the value of an existing
// key and leaves the other members valid.
Mutation set(const char* key, const QJsonValue& value) {
  return [key, value](QJsonObject& o) { o.insert(QString::fromLatin1(key), value); };
}

}  // namespace

TEST(Codec, RecordJsonFormIsCompactWithExactKeysAndTypes) {
  const QByteArray json = codec::encode(sampleRecord());
  ASSERT_FALSE(json.isEmpty());
  // The sample's own texts hold no newline and no colon or comma followed by a space, so a match
  // could come only from white space between tokens.
  EXPECT_FALSE(json.contains('\n'));
  EXPECT_FALSE(json.contains(": "));
  EXPECT_FALSE(json.contains(", "));

  const QJsonObject o = objectOf(json);
  EXPECT_EQ(sortedKeys(o), sorted({"id", "bundleIdentifier", "appName", "category", "startTime", "endTime",
                                   "sessionDuration"}));
  EXPECT_EQ(o.value(QStringLiteral("id")).toString(), kIdText);
  EXPECT_EQ(o.value(QStringLiteral("category")).toString(), QStringLiteral("Productive"));
  EXPECT_EQ(o.value(QStringLiteral("appName")).toString(), sampleRecord().appName);
  // 00:00:00 UTC on 2 January 2001 is 86400, written as a plain JSON number.
  EXPECT_TRUE(json.contains("\"startTime\":86400"));
  EXPECT_TRUE(json.contains("\"endTime\":86490.25"));

  // Comparing optionals lets a refused decode fail as an ordinary mismatch, with no empty optional
  // to dereference.
  EXPECT_EQ(codec::decodeRecord(json), std::optional<AppUsageRecord>(sampleRecord()));
}

TEST(Codec, DatesAndDoublesRoundTripBitForBit) {
  // Chosen to strain the printing and reading of numbers: 0.1 + 0.2 needs 17 significant digits
  // (0.30000000000000004), nextafter gives the double one step above 762019234.5, 5e-324 is the
  // smallest subnormal and max() the largest finite double.
  const double values[] = {0.0,
                           43200.0,
                           -1.5,
                           -978307200.0,
                           0.1 + 0.2,
                           1.0 / 3.0,
                           762019234.123456789,
                           std::nextafter(762019234.5, 1e10),
                           5e-324,
                           1e-300,
                           1e20,
                           -63114076800.0,
                           std::numeric_limits<double>::max()};
  for (const double v : values) {
    AppUsageRecord r = sampleRecord();
    r.startTime = Date(v);
    // The negated value covers the other sign as well; for v = 0.0 it is -0.0.
    r.endTime = Date(-v);
    r.sessionDuration = v;
    const std::optional<AppUsageRecord> back = codec::decodeRecord(codec::encode(r));
    ASSERT_TRUE(back.has_value()) << v;
    EXPECT_TRUE(sameBits(back->startTime.secondsSinceReference, v)) << v;
    EXPECT_TRUE(sameBits(back->sessionDuration, v)) << v;
    EXPECT_EQ(back->endTime, Date(-v));
  }
  // 12:00:00 UTC on 1 January 2001, and an instant before the reference.
  AppUsageRecord r = sampleRecord();
  r.startTime = Date(43200.0);
  r.endTime = Date(-3600.5);
  const QByteArray json = codec::encode(r);
  EXPECT_TRUE(json.contains("\"startTime\":43200")) << json.constData();
  EXPECT_TRUE(json.contains("\"endTime\":-3600.5")) << json.constData();
}

TEST(Codec, SummaryRoundTripsWithIntegersAndNestedRecords) {
  const DailySummary s = sampleSummary();
  const QByteArray json = codec::encode(s);
  const QJsonObject o = objectOf(json);
  EXPECT_EQ(sortedKeys(o), sorted({"id", "date", "totalScreenTime", "productiveTime", "distractingTime",
                                   "neutralTime", "contextSwitches", "longestFocusStreak", "focusScore",
                                   "appUsageRecords"}));
  EXPECT_TRUE(json.contains("\"focusScore\":87"));
  EXPECT_TRUE(json.contains("\"contextSwitches\":12"));
  EXPECT_TRUE(json.contains("\"date\":43200"));
  EXPECT_EQ(o.value(QStringLiteral("appUsageRecords")).toArray().size(), 2);
  EXPECT_EQ(codec::decodeDailySummary(json), std::optional<DailySummary>(s));

  // Integers at the ends of the 64-bit range survive exactly.
  DailySummary extreme = s;
  // A reader that went through double would fail here: 9223372036854775807 has no exact double and
  // would round to 9223372036854775808, which no longer fits the field.
  extreme.focusScore = std::numeric_limits<int64_t>::max();
  extreme.contextSwitches = std::numeric_limits<int64_t>::min();
  extreme.appUsageRecords.clear();
  EXPECT_EQ(codec::decodeDailySummary(codec::encode(extreme)), std::optional<DailySummary>(extreme));
}

TEST(Codec, RecordListsDecodeAsAWhole) {
  const std::vector<AppUsageRecord> records = sampleSummary().appUsageRecords;
  const QByteArray json = codec::encode(records);
  EXPECT_TRUE(json.startsWith('['));
  EXPECT_EQ(codec::decodeRecords(json), std::optional<std::vector<AppUsageRecord>>(records));
  // An empty list has a text of its own, "[]", which keeps it apart from the empty bytes that
  // encode returns on failure.
  EXPECT_EQ(codec::encode(std::vector<AppUsageRecord>{}), QByteArray("[]"));
  EXPECT_EQ(codec::decodeRecords("[]"), std::optional<std::vector<AppUsageRecord>>(std::vector<AppUsageRecord>{}));

  // One record with the lower-case category text spoils the whole day.
  QJsonArray array = QJsonDocument::fromJson(json).array();
  // at() gives a copy, so the changed record has to be put back with replace before the array is
  // written out.
  QJsonObject bad = array.at(1).toObject();
  bad.insert(QStringLiteral("category"), QStringLiteral("productive"));
  array.replace(1, bad);
  EXPECT_FALSE(codec::decodeRecords(jsonOf(array)).has_value());

  // In order: no bytes at all, two wrong top-level kinds, an element that is no object, an object
  // without keys, an extra opening bracket, a list without its closing bracket, and bytes that are
  // not UTF-8.
  for (const QByteArray& broken :
       {QByteArray(), QByteArray("null"), QByteArray("{}"), QByteArray("[1]"), QByteArray("[{}]"),
        QByteArray("[") + json, json.left(json.size() - 1), QByteArray("\xff\xfe")}) {
    EXPECT_FALSE(codec::decodeRecords(broken).has_value()) << broken.constData();
  }
  // A list is not a record, nor a record a list.
  EXPECT_FALSE(codec::decodeRecord(json).has_value());
  EXPECT_FALSE(codec::decodeRecords(codec::encode(records.front())).has_value());
}

TEST(Codec, RecordDecodingIsStrict) {
  // Parsed once and copied for each case, so no case sees the change made by another.
  const QJsonObject valid = objectOf(codec::encode(sampleRecord()));
  // The id rule is narrower than that of QUuid::fromString, which accepts braces. The misplaced
  // hyphen keeps the full length of 36 characters and moves the first hyphen from index 8 to 9, so
  // a check of length alone would not catch it.
  std::vector<StrictCase> cases = {
      {"lower-case category", set("category", QStringLiteral("productive"))},
      {"unknown category", set("category", QStringLiteral("Games"))},
      {"category as number", set("category", 1)},
      {"date as text", set("startTime", QStringLiteral("86400"))},
      {"date as null", set("endTime", QJsonValue())},
      {"duration as bool", set("sessionDuration", true)},
      {"name as number", set("appName", 5)},
      {"bundle as array", set("bundleIdentifier", QJsonArray{QStringLiteral("x")})},
      {"id with braces", set("id", QStringLiteral("{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"))},
      {"id without hyphens", set("id", QStringLiteral("0A1B2C3D4E5F4A6B8C7D9E0F1A2B3C4D"))},
      {"id with a non-hex digit", set("id", QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4G"))},
      {"id hyphen misplaced", set("id", QStringLiteral("0A1B2C3D4-E5F-4A6B-8C7D-9E0F1A2B3C4D"))},
      {"id as number", set("id", 7)},
  };
  // Adds one case for each of the seven keys, which makes all of them required. The lambda copies
  // key because the loop variable refers into a temporary list that is gone by the time the case
  // runs.
  for (const QString& key : valid.keys()) {
    cases.push_back({"missing " + key.toStdString(), [key](QJsonObject& o) { o.remove(key); }});
  }
  for (const StrictCase& c : cases) {
    QJsonObject o = valid;
    c.mutate(o);
    EXPECT_FALSE(codec::decodeRecord(jsonOf(o)).has_value()) << c.what;
  }
}

// Every character of an identifier in turn replaced by every byte: it reads exactly when each
// place holds a hexadecimal digit of either case or its hyphen, and then as QUuid reads the text.
TEST(Codec, UuidsReadDigitByDigit) {
  const QByteArray record = codec::encode(sampleRecord());
  const QByteArray idText = kIdText.toLatin1();
  // Without this, the replacement in the loop could find nothing, and the unchanged record would
  // be decoded each time.
  ASSERT_TRUE(record.contains(idText));
  // isxdigit is defined for the values of unsigned char; a plain char may be negative from byte
  // 128 on.
  const auto isHex = [](unsigned char c) { return std::isxdigit(c) != 0; };
  for (qsizetype at = 0; at < idText.size(); ++at) {
    // The groups have 8, 4, 4, 4 and 12 digits, so the hyphens stand at 8, 8 + 5 = 13, 18 and 23.
    const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
    // 36 places times 256 bytes make 9216 texts. The original character is among the 256, so the
    // unchanged id is read too. A quotation mark or a control byte breaks the JSON string itself
    // and has to end in the same refusal.
    for (int byte = 0; byte < 256; ++byte) {
      QByteArray id = idText;
      id[at] = static_cast<char>(byte);
      const std::optional<AppUsageRecord> read = codec::decodeRecord(QByteArray(record).replace(idText, id));
      const bool expected = hyphen ? byte == '-' : isHex(static_cast<unsigned char>(byte));
      ASSERT_EQ(read.has_value(), expected) << "place " << at << " byte " << byte;
      if (!read) continue;
      EXPECT_EQ(read->id, QUuid::fromString(QLatin1String(id))) << id.constData();
    }
  }
}

TEST(Codec, UnknownKeysAreIgnoredAndDroppedAndUuidsReadInEitherCase) {
  QJsonObject o = objectOf(codec::encode(sampleRecord()));
  o.insert(QStringLiteral("extraKey"), QJsonObject{{QStringLiteral("nested"), 1}});
  o.insert(QStringLiteral("id"), kIdText.toLower());
  // One decode covers two rules: a member with an unknown key is skipped even when its value is
  // nested, and a lower-case id equals kId. Encoding the result then shows the id back in upper
  // case.
  const std::optional<AppUsageRecord> r = codec::decodeRecord(jsonOf(o));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->id, kId);
  const QByteArray again = codec::encode(*r);
  EXPECT_FALSE(again.contains("extraKey"));
  EXPECT_TRUE(again.contains(kIdText.toLatin1()));

  // The nil identifier is a valid text like any other.
  o.insert(QStringLiteral("id"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
  const std::optional<AppUsageRecord> nil = codec::decodeRecord(jsonOf(o));
  ASSERT_TRUE(nil.has_value());
  EXPECT_TRUE(nil->id.isNull());
}

TEST(Codec, SummaryDecodingIsStrictAboutIntegersAndItsRecords) {
  const QJsonObject valid = objectOf(codec::encode(sampleSummary()));
  // Keeps the two good records and appends one that has nothing but an id. The summary must be
  // refused as a whole although two of its three records can be read.
  QJsonArray recordsWithBadOne = valid.value(QStringLiteral("appUsageRecords")).toArray();
  recordsWithBadOne.append(QJsonObject{{QStringLiteral("id"), kIdText}});
  // Integers are refused rather than rounded or clamped: 3.5 has a fraction, and 1e19 lies above
  // the largest int64_t, 9223372036854775807.
  const std::vector<StrictCase> cases = {
      {"focusScore 3.5", set("focusScore", 3.5)},
      {"focusScore as text", set("focusScore", QStringLiteral("87"))},
      {"contextSwitches beyond 64 bits", set("contextSwitches", 1e19)},
      {"contextSwitches as bool", set("contextSwitches", false)},
      {"date as text", set("date", QStringLiteral("2001-01-01"))},
      {"records not a list", set("appUsageRecords", QJsonObject())},
      {"one bad record", set("appUsageRecords", recordsWithBadOne)},
      {"missing records", [](QJsonObject& o) { o.remove(QStringLiteral("appUsageRecords")); }},
      {"missing neutralTime", [](QJsonObject& o) { o.remove(QStringLiteral("neutralTime")); }},
      {"missing focusScore", [](QJsonObject& o) { o.remove(QStringLiteral("focusScore")); }},
  };
  for (const StrictCase& c : cases) {
    QJsonObject o = valid;
    c.mutate(o);
    EXPECT_FALSE(codec::decodeDailySummary(jsonOf(o)).has_value()) << c.what;
  }

  // Integral numbers in any spelling read as integers; integers read as doubles.
  QByteArray text = jsonOf(valid);
  text.replace("\"focusScore\":87", "\"focusScore\":87.0");
  text.replace("\"totalScreenTime\":7200.5", "\"totalScreenTime\":7200");
  text.replace("\"contextSwitches\":12", "\"contextSwitches\":1.2e1");
  const std::optional<DailySummary> lenient = codec::decodeDailySummary(text);
  ASSERT_TRUE(lenient.has_value()) << text.constData();
  EXPECT_EQ(lenient->focusScore, 87);
  EXPECT_EQ(lenient->contextSwitches, 12);
  EXPECT_EQ(lenient->totalScreenTime, 7200.0);
}

TEST(Codec, SwitchEventsAndTipsRoundTripStrictly) {
  ContextSwitchEvent e;
  e.id = kId;
  e.fromApp = QStringLiteral("Editor");
  e.fromBundleID = QStringLiteral("com.example.editor");
  e.toApp = QStringLiteral("Video");
  e.toBundleID = QStringLiteral("com.example.video");
  e.fromCategory = AppCategory::productive;
  e.toCategory = AppCategory::entertainment;
  e.timestamp = Date(-12.75);
  e.timeSinceLastSwitch = 4.5;
  const QByteArray eventJson = codec::encode(e);
  EXPECT_EQ(sortedKeys(objectOf(eventJson)), sorted({"id", "fromApp", "fromBundleID", "toApp", "toBundleID",
                                                     "fromCategory", "toCategory", "timestamp",
                                                     "timeSinceLastSwitch"}));
  EXPECT_TRUE(eventJson.contains("\"toCategory\":\"Entertainment\""));
  EXPECT_EQ(codec::decodeSwitchEvent(eventJson), std::optional<ContextSwitchEvent>(e));
  QJsonObject badEvent = objectOf(eventJson);
  // The exact-case rule for category names holds in switch events as it does in records:
  // "Entertainment" is read and "entertainment" is not.
  badEvent.insert(QStringLiteral("toCategory"), QStringLiteral("entertainment"));
  EXPECT_FALSE(codec::decodeSwitchEvent(jsonOf(badEvent)).has_value());

  // The values are given by position, so they must follow the order in which CoachingTip declares
  // its fields.
  CoachingTip t{kId, QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("flame.fill"), 2};
  const QByteArray tipJson = codec::encode(t);
  EXPECT_EQ(sortedKeys(objectOf(tipJson)), sorted({"id", "title", "body", "icon", "priority"}));
  EXPECT_TRUE(tipJson.contains("\"priority\":2"));
  EXPECT_EQ(codec::decodeCoachingTip(tipJson), std::optional<CoachingTip>(t));
  QJsonObject badTip = objectOf(tipJson);
  badTip.insert(QStringLiteral("priority"), 1.5);
  EXPECT_FALSE(codec::decodeCoachingTip(jsonOf(badTip)).has_value());
  // With the key gone, the 1.5 from the case above is gone too, so this refusal is for the missing
  // priority alone; the decoder supplies no default.
  badTip.remove(QStringLiteral("priority"));
  EXPECT_FALSE(codec::decodeCoachingTip(jsonOf(badTip)).has_value());
}

// JSON has no spelling for NaN or infinity. encode reports such a number with an empty byte array,
// and one nested in the second record of a list or summary empties the whole result, so a caller
// gets no partial text.
TEST(Codec, ValuesJsonCannotExpressFailToEncode) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  AppUsageRecord r = sampleRecord();
  r.sessionDuration = nan;
  EXPECT_TRUE(codec::encode(r).isEmpty());
  EXPECT_TRUE(codec::encode(std::vector<AppUsageRecord>{sampleRecord(), r}).isEmpty());

  DailySummary s = sampleSummary();
  s.date = Date(inf);
  EXPECT_TRUE(codec::encode(s).isEmpty());
  // Rebuilt to clear the infinite date, which leaves the nested record as the sole reason for the
  // next failure.
  s = sampleSummary();
  s.appUsageRecords[1].endTime = Date(-inf);
  EXPECT_TRUE(codec::encode(s).isEmpty());

  ContextSwitchEvent e;
  e.timeSinceLastSwitch = nan;
  EXPECT_TRUE(codec::encode(e).isEmpty());

  // Empty data is never a value.
  EXPECT_FALSE(codec::decodeDailySummary(QByteArray()).has_value());
  // Numbers beyond the double range are refused, not read as infinity.
  QByteArray huge = codec::encode(sampleRecord());
  // 1e400 is beyond the largest double, about 1.8e308, so no QJsonValue can carry it as a number
  // and it has to be written into the text.
  huge.replace("\"sessionDuration\":90.25", "\"sessionDuration\":1e400");
  EXPECT_FALSE(codec::decodeRecord(huge).has_value());
}

namespace {

// Every decoder of records against the walk over each record's members, on one text: the fast
// path for records in the written form must read exactly what the walk reads and refuse exactly
// what it refuses; a summary whose records are only checked has the walk's verdict and values
// (its record list aside); texts shared between records are the same texts.
void expectWhatTheWalkGives(const QByteArray& text) {
  // The text goes to the list decoders and to the summary decoders alike. It can fit at most one
  // of the two forms, so the other comparison checks that the quicker decoders refuse it just as
  // the walk does.
  const std::optional<std::vector<AppUsageRecord>> list = codec::decodeRecordsMemberByMember(text);
  EXPECT_EQ(codec::decodeRecords(text), list) << text.constData();
  EXPECT_EQ(codec::decodeRecordsSharingTexts(text), list) << text.constData();

  const std::optional<DailySummary> day = codec::decodeDailySummaryMemberByMember(text);
  EXPECT_EQ(codec::decodeDailySummary(text), day) << text.constData();
  EXPECT_EQ(codec::decodeDailySummarySharingTexts(text), day) << text.constData();
  const std::optional<DailySummary> checked = codec::decodeDailySummaryCheckingRecords(text);
  // ASSERT leaves this helper and not the calling test. It also keeps checked from being
  // dereferenced below when the verdicts differ.
  ASSERT_EQ(checked.has_value(), day.has_value()) << text.constData();
  if (!day) return;
  // The checking decoder validates the records but hands back none, so the reference is stripped
  // of its own before the remaining fields are compared.
  EXPECT_TRUE(checked->appUsageRecords.empty());
  DailySummary withoutRecords = *day;
  withoutRecords.appUsageRecords.clear();
  EXPECT_EQ(*checked, withoutRecords) << text.constData();
}

}  // namespace

TEST(Codec, FastPathsGiveWhatTheMemberByMemberWalkGives) {
  DailySummary summary = sampleSummary();
  // Texts that need escapes, begin with U+FEFF, reach beyond 16 bits or are empty; the loop hands
  // them out in turn.
  const QString names[] = {QStringLiteral("Say \"hi\"\\ \n\t now"), QStringLiteral("\uFEFFMarked"),
                           QStringLiteral("Caf\u00E9 \U0001F600"), QString(), sampleRecord().appName};
  for (int i = 0; i < 12; ++i) {
    AppUsageRecord r = sampleRecord();
    r.id = QUuid::createUuid();
    r.appName = names[i % 5];
    // The two identifiers differ in the case of one letter, so a decoder that shares texts between
    // records must not take them for the same.
    r.bundleIdentifier = i % 2 == 0 ? QStringLiteral("com.example.Editor") : QStringLiteral("com.example.editor");
    r.category = kAllCategories[static_cast<size_t>(i) % kAllCategories.size()];
    // Instants and durations of every length the writer gives: whole, short, 16 and 17 digits.
    r.startTime = Date(762668215.0978968 + 1000.0 * i + (i % 3 == 0 ? 0.1 : 0.0));
    // The records for i = 0, 4 and 8 last exactly 30 because the replacements below search for
    // that number. The others get long fractions, such as 31.281357288360596 / 2 for i = 1.
    r.sessionDuration = i % 4 == 0 ? 30.0 : 31.281357288360596 / (i + 1);
    r.endTime = r.startTime + r.sessionDuration;
    summary.appUsageRecords.push_back(r);
  }
  const QByteArray valid = codec::encode(summary);
  const QByteArray list = codec::encode(summary.appUsageRecords);
  const QByteArray firstRecord = codec::encode(summary.appUsageRecords.front());
  // Relies on the summary holding the list byte for byte as encode writes it alone. replace
  // returns a reference to the local text, but the lambda's return type is deduced as a value, so
  // a copy leaves it.
  const auto withRecords = [&valid, &list](const QByteArray& records) {
    QByteArray text = valid;
    return text.replace(list, records);
  };
  // Each applied to the record list alone and to the summary holding it.
  const auto replaced = [&list](const char* before, const QByteArray& after) {
    // A search text that does not occur would leave the list unchanged and the case without
    // effect, so it is reported. ASSERT cannot be used in a function that returns a value. The
    // replacement below changes all occurrences, often in several records at once.
    EXPECT_TRUE(list.contains(before)) << before;
    return QByteArray(list).replace(before, after);
  };
  // These brackets come on top of those around them. Inside a summary they sit in a record, a list
  // and the summary object, so 1000 make 1003 levels and 1100 make 1103.
  const QByteArray deep = QByteArray(1100, '[') + QByteArray(1100, ']');
  const QByteArray nestedDeepButAllowed = QByteArray(1000, '[') + QByteArray(1000, ']');
  const QByteArray lists[] = {
      // Valid: the written form, and forms the fast path leaves to the walk.
      list,
      "[]",
      "[" + firstRecord + "," + firstRecord + "]",
      replaced("\"appName\":\"Editor", "\"appName\":\"\\u0045ditor"),
      replaced("\"bundleIdentifier\":\"com.example.editor\"", "\"bundleIdentifier\":\"com.ex\\u0061mple.editor\""),
      replaced("\"category\":\"Productive\"", "\"category\":\"Pro\\u0064uctive\""),
      replaced("\"id\":\"0A1B2C3D", "\"id\":\"0a1b2c3d"),
      replaced("\"id\":\"0A1B2C3D", "\"id\":\"\\u0030A1B2C3D"),
      replaced("\"appName\":", "\"app\\u004eame\":"),
      replaced(",\"bundleIdentifier\":", " , \"bundleIdentifier\" :\n"),
      replaced("{\"appName\"", "{ \"appName\""),
      replaced("\"startTime\"", "\"extra\":{\"a\":[1,{}],\"b\":null},\"startTime\""),
      replaced("\"appName\":", "\"extra\":" + nestedDeepButAllowed + ",\"appName\":"),
      replaced("{\"appName\":", "{\"sessionDuration\":1,\"appName\":"),  // the last of a repeated key counts
      replaced("\"sessionDuration\":30", "\"sessionDuration\":3e1"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":30.000000000000000000001"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":-0"),
      replaced("\"endTime\":", "\"endTime\":1e308,\"endTime\":"),
      replaced("\"appName\":\"\"", "\"appName\":\"\\ud83d\\ude00\""),
      // Refused: the wrong type, a missing key, an unknown category or id, numbers beyond a
      // double (JSON has no other non-finite number), malformed text, nesting too deep.
      replaced("\"category\":\"Productive\"", "\"category\":\"productive\""),
      replaced("\"category\":\"Productive\"", "\"category\":\"Productive \""),
      replaced("\"category\":\"Productive\"", "\"category\":\"Productiv\""),
      replaced("\"appName\":\"Caf", "\"appNam\":\"Caf"),
      replaced("\"sessionDuration\":30,", ""),
      replaced("\"id\":\"0A1B2C3D", "\"id\":\"0A1B2C3X"),
      replaced("\"id\":\"0A1B2C3D", "\"id\":\"0A1B2C3\\u0044"),
      replaced("\"id\":\"0A1B2C3D-", "\"id\":\"0A1B2C3D0"),
      replaced("-9E0F1A2B3C4D\"", "-9E0F1A2B3C4D0\""),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":\"30\""),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":1e400"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":-1e400"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":1e-400"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":NaN"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":Infinity"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":030"),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":30."),
      replaced("\"sessionDuration\":30", "\"sessionDuration\":+30"),
      replaced("\"startTime\":", "\"startTime\":null,\"x\":"),
      replaced("\"appName\":\"\"", "\"appName\":null"),
      replaced("\"appName\":\"\"", "\"appName\":\"\x01\""),
      replaced("\"appName\":\"\"", "\"appName\":\"\xC3\""),
      replaced("\"appName\":\"\"", "\"appName\":\"\\ud800\""),
      replaced("\"appName\":\"\"", "\"appName\":\"\\x\""),
      replaced("\"appName\":", "\"extra\":" + deep + ",\"appName\":"),
      replaced("}", "},"),
      replaced("}", " ,}"),
      "[" + firstRecord + ",7]",
      "{}",
      "[" + firstRecord + ",{]",
      "[" + firstRecord.left(firstRecord.size() - 1) + "]",
      "[\"\\ud800\"]",
      list + " ",
      "\xEF\xBB\xBF" + list,
      list + "x",
  };
  for (const QByteArray& records : lists) {
    // Alone the list tests the list decoders, and inside the summary the same records reach the
    // summary decoders.
    expectWhatTheWalkGives(records);
    expectWhatTheWalkGives(withRecords(records));
  }
  // The text passed to withRecords may run past the list's value: "[1]" followed by the key and
  // the good list gives the member appUsageRecords twice, first bad and then good. The next entry
  // turns the order round.
  const QByteArray summaries[] = {
      valid,
      // The last of a repeated key counts, whichever of the two is bad.
      withRecords("[1]," + QByteArray("\"appUsageRecords\":") + list),
      withRecords(list + ",\"appUsageRecords\":[1]"),
      QByteArray(valid).replace("\"focusScore\":87", "\"focusScore\":87.5"),
      QByteArray(valid).replace("\"appUsageRecords\":", "\"appUsageRecord\":"),
      QByteArray(valid).replace("\"totalScreenTime\":7200.5", "\"totalScreenTime\":1e999"),
      valid.left(valid.size() - 1),
      valid + "x",
  };
  for (const QByteArray& text : summaries) expectWhatTheWalkGives(text);
  // Agreement alone would also hold if all decoders refused everything, so these two lines pin
  // down that the valid texts are read, and the list with its original values.
  ASSERT_TRUE(codec::decodeDailySummaryCheckingRecords(valid));
  EXPECT_EQ(codec::decodeRecordsSharingTexts(list), summary.appUsageRecords);

  // Every way of cutting the text short, and every byte of a record replaced by one that the
  // grammar or the form treats otherwise.
  const QByteArray small = withRecords("[" + firstRecord + "," + codec::encode(summary.appUsageRecords[3]) + "]");
  // Runs from 0, the empty text, to one byte short of the whole.
  for (qsizetype cut = 0; cut < small.size(); ++cut) expectWhatTheWalkGives(small.left(cut));
  const QByteArray replacements[] = {"\"", "\\", "}", "{", ",", ":", " ", "0", "-", ".", "e", "x", "A", "\x01", "\xFF"};
  const qsizetype recordAt = small.indexOf(firstRecord);
  for (qsizetype at = recordAt; at < recordAt + firstRecord.size(); ++at) {
    for (const QByteArray& by : replacements) {
      // A fresh copy for each replacement, because replace edits in place and the text should
      // differ from small in one byte at most.
      QByteArray text = small;
      expectWhatTheWalkGives(text.replace(at, 1, by));
    }
  }
}
