#include "core/codec.h"

#include <QHash>
#include <array>
#include <string_view>

#include "core/codec_json.h"
#include "core/json.h"

namespace tamsindor::codec {

namespace {

using namespace detail;

// ---- Writing ----
//
// Members are written in the order the stored values have always had (by name), doubles in
// their shortest text that reads back to the same bits, so a stored instant survives any
// number of save and load cycles unchanged. JSON has no form for NaN or the infinities: a
// value holding one cannot be written, and the writer then hands out empty data.

void writeRecord(json::Writer& out, const AppUsageRecord& r) {
  out.beginObject();
  out.key("appName");
  out.string(r.appName);
  out.key("bundleIdentifier");
  out.string(r.bundleIdentifier);
  out.key("category");
  out.string(categoryTitle(r.category));
  out.key("endTime");
  out.number(r.endTime.secondsSinceReference);
  out.key("id");
  writeUuid(out, r.id);
  out.key("sessionDuration");
  out.number(r.sessionDuration);
  out.key("startTime");
  out.number(r.startTime.secondsSinceReference);
  out.endObject();
}

void writeRecords(json::Writer& out, const std::vector<AppUsageRecord>& list) {
  out.beginArray();
  for (const AppUsageRecord& r : list) {
    writeRecord(out, r);
    if (!out.ok()) break;
  }
  out.endArray();
}

// Roughly what a record takes, so that a list is written into one allocation.
constexpr qsizetype kRecordSizeHint = 256;

qsizetype sizeHint(const std::vector<AppUsageRecord>& list) {
  return 64 + static_cast<qsizetype>(list.size()) * kRecordSizeHint;
}

// ---- Reading ----
//
// The rules are those of codec_json.h: every known key required with its type, unknown keys
// passed over, the last of a repeated key counts.

constexpr std::array<std::string_view, 7> kRecordKeys = {
    "id", "bundleIdentifier", "appName", "category", "startTime", "endTime", "sessionDuration"};

// `text(in, out)` reads the record's two texts (readText, or a TextPool's or checkText's form).
template <typename ReadRecordText>
Outcome readRecordWith(json::Reader& in, AppUsageRecord& r, ReadRecordText&& text) {
  return readObject(in, kRecordKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, r.id);
      case 1:
        return text(in, r.bundleIdentifier);
      case 2:
        return text(in, r.appName);
      case 3:
        return readCategory(in, r.category);
      case 4:
        return readDate(in, r.startTime);
      case 5:
        return readDate(in, r.endTime);
      default:
        return readNumber(in, r.sessionDuration);
    }
  });
}

Outcome readRecord(json::Reader& in, AppUsageRecord& r) { return readRecordWith(in, r, readText); }

Outcome readRecordList(json::Reader& in, std::vector<AppUsageRecord>& list) {
  return readList(in, list, readRecord);
}

// The texts of one decode, each built once: a day's thousands of records name a few hundred
// applications, and a QString shared between records costs no allocation. The values are those
// readText() gives.
class TextPool {
 public:
  Outcome read(json::Reader& in, QString& out) {
    if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
    std::string_view utf8;
    if (!in.readString(utf8)) return Outcome::malformed;
    // The view is valid until the next read: looked up without a copy, copied when kept.
    const auto size = static_cast<qsizetype>(utf8.size());
    auto found = texts_.constFind(QByteArray::fromRawData(utf8.data(), size));
    if (found == texts_.constEnd()) found = texts_.insert(QByteArray(utf8.data(), size), json::textFromUtf8(utf8));
    out = found.value();
    return Outcome::ok;
  }

 private:
  QHash<QByteArray, QString> texts_;
};

// A text checked as readText() checks it, and not kept.
Outcome checkText(json::Reader& in, QString&) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  std::string_view utf8;
  return in.readString(utf8) ? Outcome::ok : Outcome::malformed;
}

Outcome checkRecord(json::Reader& in, AppUsageRecord& r) { return readRecordWith(in, r, checkText); }

constexpr std::array<std::string_view, 10> kSummaryKeys = {
    "id",          "date",           "totalScreenTime",    "productiveTime", "distractingTime",
    "neutralTime", "contextSwitches", "longestFocusStreak", "focusScore",     "appUsageRecords"};

// `records(in, list)` reads the record list (readRecordList, or a form that only checks it).
template <typename ReadRecords>
Outcome readSummaryWith(json::Reader& in, DailySummary& s, ReadRecords&& records) {
  return readObject(in, kSummaryKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, s.id);
      case 1:
        return readDate(in, s.date);
      case 2:
        return readNumber(in, s.totalScreenTime);
      case 3:
        return readNumber(in, s.productiveTime);
      case 4:
        return readNumber(in, s.distractingTime);
      case 5:
        return readNumber(in, s.neutralTime);
      case 6:
        return readInteger(in, s.contextSwitches);
      case 7:
        return readNumber(in, s.longestFocusStreak);
      case 8:
        return readInteger(in, s.focusScore);
      default:
        return records(in, s.appUsageRecords);
    }
  });
}

Outcome readSummary(json::Reader& in, DailySummary& s) { return readSummaryWith(in, s, readRecordList); }

constexpr std::array<std::string_view, 9> kSwitchEventKeys = {
    "id", "fromApp", "fromBundleID", "toApp", "toBundleID", "fromCategory", "toCategory", "timestamp",
    "timeSinceLastSwitch"};

Outcome readSwitchEvent(json::Reader& in, ContextSwitchEvent& e) {
  return readObject(in, kSwitchEventKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, e.id);
      case 1:
        return readText(in, e.fromApp);
      case 2:
        return readText(in, e.fromBundleID);
      case 3:
        return readText(in, e.toApp);
      case 4:
        return readText(in, e.toBundleID);
      case 5:
        return readCategory(in, e.fromCategory);
      case 6:
        return readCategory(in, e.toCategory);
      case 7:
        return readDate(in, e.timestamp);
      default:
        return readNumber(in, e.timeSinceLastSwitch);
    }
  });
}

constexpr std::array<std::string_view, 5> kTipKeys = {"id", "title", "body", "icon", "priority"};

Outcome readTip(json::Reader& in, CoachingTip& t) {
  return readObject(in, kTipKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, t.id);
      case 1:
        return readText(in, t.title);
      case 2:
        return readText(in, t.body);
      case 3:
        return readText(in, t.icon);
      default:
        return readInteger(in, t.priority);
    }
  });
}

}  // namespace

QByteArray encode(const AppUsageRecord& record) {
  json::Writer out(kRecordSizeHint);
  writeRecord(out, record);
  return out.take();
}

QByteArray encode(const std::vector<AppUsageRecord>& records) {
  json::Writer out(sizeHint(records));
  writeRecords(out, records);
  return out.take();
}

QByteArray encode(const DailySummary& s) {
  json::Writer out(512 + sizeHint(s.appUsageRecords));
  out.beginObject();
  out.key("appUsageRecords");
  writeRecords(out, s.appUsageRecords);
  out.key("contextSwitches");
  out.integer(s.contextSwitches);
  out.key("date");
  out.number(s.date.secondsSinceReference);
  out.key("distractingTime");
  out.number(s.distractingTime);
  out.key("focusScore");
  out.integer(s.focusScore);
  out.key("id");
  writeUuid(out, s.id);
  out.key("longestFocusStreak");
  out.number(s.longestFocusStreak);
  out.key("neutralTime");
  out.number(s.neutralTime);
  out.key("productiveTime");
  out.number(s.productiveTime);
  out.key("totalScreenTime");
  out.number(s.totalScreenTime);
  out.endObject();
  return out.take();
}

QByteArray encode(const ContextSwitchEvent& e) {
  json::Writer out;
  out.beginObject();
  out.key("fromApp");
  out.string(e.fromApp);
  out.key("fromBundleID");
  out.string(e.fromBundleID);
  out.key("fromCategory");
  out.string(categoryTitle(e.fromCategory));
  out.key("id");
  writeUuid(out, e.id);
  out.key("timeSinceLastSwitch");
  out.number(e.timeSinceLastSwitch);
  out.key("timestamp");
  out.number(e.timestamp.secondsSinceReference);
  out.key("toApp");
  out.string(e.toApp);
  out.key("toBundleID");
  out.string(e.toBundleID);
  out.key("toCategory");
  out.string(categoryTitle(e.toCategory));
  out.endObject();
  return out.take();
}

QByteArray encode(const CoachingTip& t) {
  json::Writer out;
  out.beginObject();
  out.key("body");
  out.string(t.body);
  out.key("icon");
  out.string(t.icon);
  out.key("id");
  writeUuid(out, t.id);
  out.key("priority");
  out.integer(t.priority);
  out.key("title");
  out.string(t.title);
  out.endObject();
  return out.take();
}

std::optional<AppUsageRecord> decodeRecord(const QByteArray& json) {
  return decodeWhole<AppUsageRecord>(json, readRecord);
}

std::optional<std::vector<AppUsageRecord>> decodeRecords(const QByteArray& json) {
  return decodeWhole<std::vector<AppUsageRecord>>(json, readRecordList);
}

std::optional<DailySummary> decodeDailySummary(const QByteArray& json) {
  return decodeWhole<DailySummary>(json, readSummary);
}

std::optional<std::vector<AppUsageRecord>> decodeRecordsSharingTexts(const QByteArray& json) {
  TextPool pool;
  return decodeWhole<std::vector<AppUsageRecord>>(json, [&pool](json::Reader& in, std::vector<AppUsageRecord>& list) {
    return readList(in, list, [&pool](json::Reader& r, AppUsageRecord& record) {
      return readRecordWith(r, record, [&pool](json::Reader& t, QString& out) { return pool.read(t, out); });
    });
  });
}

std::optional<DailySummary> decodeDailySummarySharingTexts(const QByteArray& json) {
  TextPool pool;
  return decodeWhole<DailySummary>(json, [&pool](json::Reader& in, DailySummary& s) {
    return readSummaryWith(in, s, [&pool](json::Reader& r, std::vector<AppUsageRecord>& list) {
      return readList(r, list, [&pool](json::Reader& t, AppUsageRecord& record) {
        return readRecordWith(t, record, [&pool](json::Reader& u, QString& out) { return pool.read(u, out); });
      });
    });
  });
}

std::optional<DailySummary> decodeDailySummaryCheckingRecords(const QByteArray& json) {
  return decodeWhole<DailySummary>(json, [](json::Reader& in, DailySummary& s) {
    return readSummaryWith(in, s, [](json::Reader& r, std::vector<AppUsageRecord>&) {
      CheckedList<AppUsageRecord> checked;
      return readList(r, checked, checkRecord);
    });
  });
}

std::optional<ContextSwitchEvent> decodeSwitchEvent(const QByteArray& json) {
  return decodeWhole<ContextSwitchEvent>(json, readSwitchEvent);
}

std::optional<CoachingTip> decodeCoachingTip(const QByteArray& json) {
  return decodeWhole<CoachingTip>(json, readTip);
}

// ---- Shared by the codec's source files ----

namespace detail {

namespace {

// The raw titles as UTF-8, made once from rawValue().
const std::array<QByteArray, kAllCategories.size()>& categoryTitles() {
  static const std::array<QByteArray, kAllCategories.size()> titles = [] {
    std::array<QByteArray, kAllCategories.size()> made;
    for (size_t i = 0; i < kAllCategories.size(); ++i) made[i] = rawValue(kAllCategories[i]).toUtf8();
    return made;
  }();
  return titles;
}

// The value of each hexadecimal digit, either case; -1 for any other byte.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int c = 0; c < 10; ++c) table[static_cast<size_t>('0' + c)] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table[static_cast<size_t>('a' + c)] = static_cast<int8_t>(10 + c);
    table[static_cast<size_t>('A' + c)] = static_cast<int8_t>(10 + c);
  }
  return table;
}();

}  // namespace

std::string_view categoryTitle(AppCategory category) {
  const auto index = static_cast<size_t>(category);
  if (index >= kAllCategories.size()) return {};
  const QByteArray& title = categoryTitles()[index];
  return {title.constData(), static_cast<size_t>(title.size())};
}

std::optional<AppCategory> categoryFromTitle(std::string_view text) {
  for (const AppCategory category : kAllCategories) {
    if (text == categoryTitle(category)) return category;
  }
  return std::nullopt;
}

void writeUuid(json::Writer& out, const QUuid& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char text[36];
  char* p = text;
  const auto byte = [&p](unsigned value) {
    *p++ = kHex[(value >> 4) & 0xF];
    *p++ = kHex[value & 0xF];
  };
  for (int shift = 24; shift >= 0; shift -= 8) byte(id.data1 >> shift);
  *p++ = '-';
  byte(id.data2 >> 8u);
  byte(id.data2);
  *p++ = '-';
  byte(id.data3 >> 8u);
  byte(id.data3);
  *p++ = '-';
  byte(id.data4[0]);
  byte(id.data4[1]);
  *p++ = '-';
  for (int i = 2; i < 8; ++i) byte(id.data4[i]);
  out.string(std::string_view(text, sizeof text));
}

Outcome passOver(json::Reader& in) { return in.skipValue() ? Outcome::invalid : Outcome::malformed; }

Outcome expect(json::Reader& in, json::Type type) {
  const std::optional<json::Type> next = in.peek();
  if (!next) return Outcome::malformed;
  if (*next != type) return passOver(in);
  return Outcome::ok;
}

Outcome readText(json::Reader& in, QString& out) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  return in.readString(out) ? Outcome::ok : Outcome::malformed;
}

Outcome readNumber(json::Reader& in, double& out) {
  if (const Outcome o = expect(in, json::Type::number); o != Outcome::ok) return o;
  json::Number number;
  if (!in.readNumber(number)) return Outcome::malformed;
  out = number.value;
  return Outcome::ok;
}

Outcome readDate(json::Reader& in, Date& out) { return readNumber(in, out.secondsSinceReference); }

Outcome readInteger(json::Reader& in, int64_t& out) {
  if (const Outcome o = expect(in, json::Type::number); o != Outcome::ok) return o;
  json::Number number;
  if (!in.readNumber(number)) return Outcome::malformed;
  if (!number.integer) return Outcome::invalid;
  out = *number.integer;
  return Outcome::ok;
}

Outcome readBool(json::Reader& in, bool& out) {
  if (const Outcome o = expect(in, json::Type::boolean); o != Outcome::ok) return o;
  return in.readBool(out) ? Outcome::ok : Outcome::malformed;
}

std::optional<QUuid> parseUuid(std::string_view s) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  // Where each of the 16 bytes starts in the text.
  static constexpr uint8_t kOffsets[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  uint8_t bytes[16];
  int invalid = 0;
  for (size_t i = 0; i < 16; ++i) {
    const int high = kHexValue[static_cast<unsigned char>(s[kOffsets[i]])];
    const int low = kHexValue[static_cast<unsigned char>(s[kOffsets[i] + 1u])];
    invalid |= high | low;  // negative once any digit is not one
    bytes[i] = static_cast<uint8_t>((high & 0xF) << 4 | (low & 0xF));
  }
  if (invalid < 0) return std::nullopt;
  // The nil UUID is a valid text like any other.
  return QUuid(static_cast<uint>(bytes[0]) << 24 | static_cast<uint>(bytes[1]) << 16 |
                   static_cast<uint>(bytes[2]) << 8 | bytes[3],
               static_cast<ushort>(bytes[4] << 8 | bytes[5]), static_cast<ushort>(bytes[6] << 8 | bytes[7]),
               bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

Outcome readUuid(json::Reader& in, QUuid& out) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  std::string_view text;
  if (!in.readString(text)) return Outcome::malformed;
  const std::optional<QUuid> id = parseUuid(text);
  if (!id) return Outcome::invalid;
  out = *id;
  return Outcome::ok;
}

Outcome readCategory(json::Reader& in, AppCategory& out) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  std::string_view text;
  if (!in.readString(text)) return Outcome::malformed;
  const std::optional<AppCategory> category = categoryFromTitle(text);
  if (!category) return Outcome::invalid;
  out = *category;
  return Outcome::ok;
}

}  // namespace detail

}  // namespace tamsindor::codec
