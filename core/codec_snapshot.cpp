// The JSON form of the widget snapshot, shared by the application (writer) and the desktop
// widget (reader).
#include <array>
#include <string_view>

#include "core/codec_json.h"
#include "core/json.h"
#include "core/shared_store.h"

namespace tamsindor::codec {

namespace {

using namespace detail;

constexpr std::array<std::string_view, 9> kSnapshotKeys = {
    "score",     "scoreLabel", "productiveTime", "contextSwitches", "longestStreak",
    "weekScores", "updatedAt", "weekDays",       "hasData"};
// weekDays and hasData may be absent.
constexpr uint32_t kOptionalKeys = 1u << 7 | 1u << 8;

// Optional keys: null means "not given" just as absence does; a value of the wrong type
// does not.
template <typename T, typename Read>
Outcome readOptional(json::Reader& in, std::optional<T>& out, Read&& read) {
  const std::optional<json::Type> type = in.peek();
  if (!type) return Outcome::malformed;
  if (*type == json::Type::null) {
    if (!in.readNull()) return Outcome::malformed;
    out.reset();
    return Outcome::ok;
  }
  T value{};
  const Outcome outcome = read(in, value);
  if (outcome == Outcome::ok) out = std::move(value);
  return outcome;
}

Outcome readSnapshot(json::Reader& in, SharedStore::WidgetSnapshot& s) {
  return readObject(
      in, kSnapshotKeys,
      [&](size_t field) {
        switch (field) {
          case 0:
            return readInteger(in, s.score);
          case 1:
            return readText(in, s.scoreLabel);
          case 2:
            return readNumber(in, s.productiveTime);
          case 3:
            return readInteger(in, s.contextSwitches);
          case 4:
            return readNumber(in, s.longestStreak);
          case 5:
            return readList(in, s.weekScores, readInteger);
          case 6:
            return readDate(in, s.updatedAt);
          case 7:
            return readOptional(in, s.weekDays,
                                [](json::Reader& r, std::vector<Date>& days) { return readList(r, days, readDate); });
          default:
            return readOptional(in, s.hasData, readBool);
        }
      },
      kOptionalKeys);
}

}  // namespace

QByteArray encode(const SharedStore::WidgetSnapshot& s) {
  // A number JSON cannot express (NaN, an infinity) fails the writer: the result is then
  // empty rather than a value no reader accepts.
  json::Writer out;
  out.beginObject();
  out.key("contextSwitches");
  out.integer(s.contextSwitches);
  if (s.hasData) {
    out.key("hasData");
    out.boolean(*s.hasData);
  }
  out.key("longestStreak");
  out.number(s.longestStreak);
  out.key("productiveTime");
  out.number(s.productiveTime);
  out.key("score");
  out.integer(s.score);
  out.key("scoreLabel");
  out.string(QStringView(s.scoreLabel));
  out.key("updatedAt");
  out.number(s.updatedAt.secondsSinceReference);
  if (s.weekDays) {
    out.key("weekDays");
    out.beginArray();
    for (const Date& day : *s.weekDays) out.number(day.secondsSinceReference);
    out.endArray();
  }
  out.key("weekScores");
  out.beginArray();
  for (const int64_t score : s.weekScores) out.integer(score);
  out.endArray();
  out.endObject();
  return out.take();
}

std::optional<SharedStore::WidgetSnapshot> decodeWidgetSnapshot(const QByteArray& json) {
  return decodeWhole<SharedStore::WidgetSnapshot>(json, readSnapshot);
}

}  // namespace tamsindor::codec
