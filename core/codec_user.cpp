#include "core/codec_user.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <cmath>

namespace tamsindor::codec {

namespace {

std::optional<QJsonDocument> parse(const QByteArray& json) {
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || document.isNull()) return std::nullopt;
  return document;
}

bool isHexDigit(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Only the 36-character hyphenated form, in either case. QUuid alone would also take braces
// and other spellings that no writer of ours produces.
std::optional<QUuid> parseUuid(const QString& text) {
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? text[i] != QLatin1Char('-') : !isHexDigit(text[i])) return std::nullopt;
  }
  const QUuid id = QUuid::fromString(text);
  if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) {
    return std::nullopt;
  }
  return id;
}

std::optional<Goal> decodeGoal(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue id = object.value(QLatin1String("id"));
  const QJsonValue title = object.value(QLatin1String("title"));
  const QJsonValue targetHours = object.value(QLatin1String("targetHours"));
  const QJsonValue category = object.value(QLatin1String("category"));
  const QJsonValue isEnabled = object.value(QLatin1String("isEnabled"));
  const QJsonValue icon = object.value(QLatin1String("icon"));
  if (!id.isString() || !title.isString() || !targetHours.isDouble() || !category.isString() ||
      !isEnabled.isBool() || !icon.isString()) {
    return std::nullopt;
  }
  const std::optional<QUuid> uuid = parseUuid(id.toString());
  const std::optional<AppCategory> appCategory = appCategoryFromRaw(category.toString());
  if (!uuid || !appCategory) return std::nullopt;
  Goal goal;
  goal.id = *uuid;
  goal.title = title.toString();
  goal.targetHours = targetHours.toDouble();
  goal.category = *appCategory;
  goal.isEnabled = isEnabled.toBool();
  goal.icon = icon.toString();
  goal.currentHours = 0.0;
  return goal;
}

}  // namespace

QByteArray encodeCategoryOverrides(const CategoryOverrides& overrides) {
  QJsonObject object;
  for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
    object.insert(it.key(), rawValue(it.value()));
  }
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CategoryOverrides> decodeCategoryOverrides(const QByteArray& json) {
  const std::optional<QJsonDocument> document = parse(json);
  if (!document || !document->isObject()) return std::nullopt;
  const QJsonObject object = document->object();
  CategoryOverrides overrides;
  overrides.reserve(object.size());
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    // Every value must be text for the object to be read at all; text that names no category
    // only drops that one member.
    if (!it.value().isString()) return std::nullopt;
    if (const std::optional<AppCategory> category = appCategoryFromRaw(it.value().toString())) {
      overrides.insert(it.key(), *category);
    }
  }
  return overrides;
}

std::optional<QByteArray> encodeGoals(const std::vector<Goal>& goals) {
  QJsonArray array;
  for (const Goal& goal : goals) {
    // JSON has no NaN or infinity; writing one as null would make the whole list unreadable.
    if (!std::isfinite(goal.targetHours)) return std::nullopt;
    QJsonObject object;
    object.insert(QLatin1String("id"), uuidText(goal.id));
    object.insert(QLatin1String("title"), goal.title);
    object.insert(QLatin1String("targetHours"), goal.targetHours);
    object.insert(QLatin1String("category"), rawValue(goal.category));
    object.insert(QLatin1String("isEnabled"), goal.isEnabled);
    object.insert(QLatin1String("icon"), goal.icon);
    array.append(object);
  }
  return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<std::vector<Goal>> decodeGoals(const QByteArray& json) {
  const std::optional<QJsonDocument> document = parse(json);
  if (!document || !document->isArray()) return std::nullopt;
  const QJsonArray array = document->array();
  std::vector<Goal> goals;
  goals.reserve(static_cast<size_t>(array.size()));
  for (const QJsonValue& value : array) {
    std::optional<Goal> goal = decodeGoal(value);
    if (!goal) return std::nullopt;
    goals.push_back(std::move(*goal));
  }
  return goals;
}

}  // namespace tamsindor::codec
