/*
 * Turns goal JSON into the alert engine's inputs, and the set of alerted ids to and from a JSON
 * array. Both decoders hand decodeWhole a list reader, which in turn takes a reader for one
 * element. Nothing is kept between calls.
 */
#include "core/codec_alerts.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <string_view>

#include "core/codec_json.h"
#include "core/json.h"

namespace tamsindor::codec {

namespace {

using namespace detail;

// A key's position here is the case number in readGoalInput, so reorder both together;
// "isEnabled", at 4, falls to the default.
constexpr std::array<std::string_view, 5> kGoalInputKeys = {"id", "title", "targetHours", "category", "isEnabled"};

Outcome readGoalInput(json::Reader& in, GoalAlertEngine::GoalInput& goal) {
  return readObject(in, kGoalInputKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, goal.id);
      case 1:
        return readText(in, goal.title);
      case 2:
        return readNumber(in, goal.targetHours);
      case 3:
        // Kept as text: a title that names no category only silences that goal.
        return readText(in, goal.categoryRaw);
      default:
        return readBool(in, goal.isEnabled);
    }
  });
}

}  // namespace

std::optional<std::vector<GoalAlertEngine::GoalInput>> decodeGoalInputs(const QByteArray& json) {
  return decodeWhole<std::vector<GoalAlertEngine::GoalInput>>(
      json, [](json::Reader& in, std::vector<GoalAlertEngine::GoalInput>& goals) {
        return readList(in, goals, readGoalInput);
      });
}

QByteArray encodeNotifiedIds(const QSet<QString>& ids) {
  QStringList sorted(ids.cbegin(), ids.cend());
  // QSet iterates in hash order, which can differ between runs for equal sets.
  std::sort(sorted.begin(), sorted.end());
  json::Writer out;
  out.beginArray();
  for (const QString& id : sorted) out.string(QStringView(id));
  out.endArray();
  return out.take();
}

std::optional<QSet<QString>> decodeNotifiedIds(const QByteArray& json) {
  const std::optional<std::vector<QString>> list = decodeWhole<std::vector<QString>>(
      json, [](json::Reader& in, std::vector<QString>& ids) { return readList(in, ids, readText); });
  if (!list) return std::nullopt;
  // Repeated ids collapse here: ["a","a"] gives a set of one.
  return QSet<QString>(list->cbegin(), list->cend());
}

}  // namespace tamsindor::codec
