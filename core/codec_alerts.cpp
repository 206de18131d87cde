#include "core/codec_alerts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>
#include <algorithm>

namespace tamsindor::codec {

namespace {

std::optional<QJsonDocument> parse(const QByteArray& json) {
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || document.isNull()) return std::nullopt;
  return document;
}

// Only the 36-character hyphenated form, hexadecimal digits of either case.
std::optional<QUuid> parseUuid(const QString& text) {
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text.at(i).unicode();
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != u'-') return std::nullopt;
      continue;
    }
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return std::nullopt;
  }
  const QUuid id = QUuid::fromString(text);
  if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;
  return id;
}

std::optional<GoalAlertEngine::GoalInput> decodeGoalInput(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  const QJsonValue id = object.value(QLatin1String("id"));
  const QJsonValue title = object.value(QLatin1String("title"));
  const QJsonValue targetHours = object.value(QLatin1String("targetHours"));
  const QJsonValue category = object.value(QLatin1String("category"));
  const QJsonValue isEnabled = object.value(QLatin1String("isEnabled"));
  if (!id.isString() || !title.isString() || !targetHours.isDouble() || !category.isString() ||
      !isEnabled.isBool()) {
    return std::nullopt;
  }
  const std::optional<QUuid> uuid = parseUuid(id.toString());
  if (!uuid) return std::nullopt;
  GoalAlertEngine::GoalInput goal;
  goal.id = *uuid;
  goal.title = title.toString();
  goal.targetHours = targetHours.toDouble();
  // Kept as text: a title that names no category only silences that goal.
  goal.categoryRaw = category.toString();
  goal.isEnabled = isEnabled.toBool();
  return goal;
}

}  // namespace

std::optional<std::vector<GoalAlertEngine::GoalInput>> decodeGoalInputs(const QByteArray& json) {
  const std::optional<QJsonDocument> document = parse(json);
  if (!document || !document->isArray()) return std::nullopt;
  const QJsonArray array = document->array();
  std::vector<GoalAlertEngine::GoalInput> goals;
  goals.reserve(static_cast<size_t>(array.size()));
  for (const QJsonValue& value : array) {
    std::optional<GoalAlertEngine::GoalInput> goal = decodeGoalInput(value);
    if (!goal) return std::nullopt;
    goals.push_back(std::move(*goal));
  }
  return goals;
}

QByteArray encodeNotifiedIds(const QSet<QString>& ids) {
  QStringList sorted(ids.cbegin(), ids.cend());
  std::sort(sorted.begin(), sorted.end());
  return QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact);
}

std::optional<QSet<QString>> decodeNotifiedIds(const QByteArray& json) {
  const std::optional<QJsonDocument> document = parse(json);
  if (!document || !document->isArray()) return std::nullopt;
  QSet<QString> ids;
  for (const QJsonValue& value : document->array()) {
    if (!value.isString()) return std::nullopt;
    ids.insert(value.toString());
  }
  return ids;
}

}  // namespace tamsindor::codec
