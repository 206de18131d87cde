#include "core/codec_user.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <string_view>

#include "core/codec_json.h"
#include "core/json.h"

namespace tamsindor::codec {

namespace {

using namespace detail;

constexpr std::array<std::string_view, 6> kGoalKeys = {"id", "title", "targetHours", "category", "isEnabled", "icon"};

Outcome readGoal(json::Reader& in, Goal& goal) {
  goal.currentHours = 0.0;
  return readObject(in, kGoalKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, goal.id);
      case 1:
        return readText(in, goal.title);
      case 2:
        return readNumber(in, goal.targetHours);
      case 3:
        return readCategory(in, goal.category);
      case 4:
        return readBool(in, goal.isEnabled);
      default:
        return readText(in, goal.icon);
    }
  });
}

// How the last value of one override key read.
enum class OverrideValue { category, otherText, notText };

}  // namespace

QByteArray encodeCategoryOverrides(const CategoryOverrides& overrides) {
  // Sorted, so that the same overrides are always written the same way.
  QStringList keys = overrides.keys();
  std::sort(keys.begin(), keys.end());
  json::Writer out;
  out.beginObject();
  for (const QString& key : keys) {
    out.key(QStringView(key));
    out.string(categoryTitle(overrides.value(key)));
  }
  out.endObject();
  return out.take();
}

std::optional<CategoryOverrides> decodeCategoryOverrides(const QByteArray& json) {
  json::Reader in(json);
  if (!in.beginObject()) return std::nullopt;
  // Every value must be text for the object to be read at all; text that names no category
  // only drops that one member. Of a repeated key, the last value counts.
  QHash<QString, std::pair<OverrideValue, AppCategory>> members;
  std::string_view keyText;
  while (in.nextMember(keyText)) {
    const QString key = json::textFromUtf8(keyText);
    const std::optional<json::Type> type = in.peek();
    if (!type) return std::nullopt;
    if (*type != json::Type::string) {
      if (!in.skipValue()) return std::nullopt;
      members.insert(key, {OverrideValue::notText, AppCategory::neutral});
      continue;
    }
    std::string_view title;
    if (!in.readString(title)) return std::nullopt;
    const std::optional<AppCategory> category = categoryFromTitle(title);
    members.insert(key, {category ? OverrideValue::category : OverrideValue::otherText,
                         category.value_or(AppCategory::neutral)});
  }
  if (!in.finish()) return std::nullopt;
  CategoryOverrides overrides;
  overrides.reserve(members.size());
  for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
    if (it->first == OverrideValue::notText) return std::nullopt;
    if (it->first == OverrideValue::category) overrides.insert(it.key(), it->second);
  }
  return overrides;
}

std::optional<QByteArray> encodeGoals(const std::vector<Goal>& goals) {
  json::Writer out;
  out.beginArray();
  for (const Goal& goal : goals) {
    out.beginObject();
    out.key("category");
    out.string(categoryTitle(goal.category));
    out.key("icon");
    out.string(QStringView(goal.icon));
    out.key("id");
    writeUuid(out, goal.id);
    out.key("isEnabled");
    out.boolean(goal.isEnabled);
    out.key("targetHours");
    // JSON has no NaN or infinity: the writer then fails, and nothing is written in place
    // of the list.
    out.number(goal.targetHours);
    out.key("title");
    out.string(QStringView(goal.title));
    out.endObject();
    if (!out.ok()) return std::nullopt;
  }
  out.endArray();
  return out.take();
}

std::optional<std::vector<Goal>> decodeGoals(const QByteArray& json) {
  return decodeWhole<std::vector<Goal>>(
      json, [](json::Reader& in, std::vector<Goal>& goals) { return readList(in, goals, readGoal); });
}

}  // namespace tamsindor::codec
