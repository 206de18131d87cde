// The JSON form of the widget snapshot, shared by the application (writer) and the desktop
// widget (reader).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

#include "core/shared_store.h"

namespace tamsindor::codec {

namespace {

const QString kScore = QStringLiteral("score");
const QString kScoreLabel = QStringLiteral("scoreLabel");
const QString kProductiveTime = QStringLiteral("productiveTime");
const QString kContextSwitches = QStringLiteral("contextSwitches");
const QString kLongestStreak = QStringLiteral("longestStreak");
const QString kWeekScores = QStringLiteral("weekScores");
const QString kWeekDays = QStringLiteral("weekDays");
const QString kHasData = QStringLiteral("hasData");
const QString kUpdatedAt = QStringLiteral("updatedAt");

// A JSON number that is a whole number within the 64-bit range ("3.5" is not an integer).
std::optional<int64_t> integerOf(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  // toInteger() answers the default for numbers that are not exactly an int64; two different
  // defaults tell "not an integer" from an integer that happens to equal one of them.
  const qint64 a = value.toInteger(0);
  const qint64 b = value.toInteger(1);
  if (a != b) return std::nullopt;
  return a;
}

std::optional<double> numberOf(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double d = value.toDouble();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

QByteArray encode(const SharedStore::WidgetSnapshot& s) {
  // JSON has no form for NaN or infinity: refuse rather than write a value no reader accepts.
  if (!std::isfinite(s.productiveTime) || !std::isfinite(s.longestStreak) ||
      !std::isfinite(s.updatedAt.secondsSinceReference)) {
    return {};
  }
  QJsonObject o;
  o.insert(kScore, QJsonValue(static_cast<qint64>(s.score)));
  o.insert(kScoreLabel, s.scoreLabel);
  o.insert(kProductiveTime, s.productiveTime);
  o.insert(kContextSwitches, QJsonValue(static_cast<qint64>(s.contextSwitches)));
  o.insert(kLongestStreak, s.longestStreak);
  QJsonArray scores;
  for (int64_t score : s.weekScores) scores.append(QJsonValue(static_cast<qint64>(score)));
  o.insert(kWeekScores, scores);
  if (s.weekDays) {
    QJsonArray days;
    for (const Date& day : *s.weekDays) {
      if (!std::isfinite(day.secondsSinceReference)) return {};
      days.append(day.secondsSinceReference);
    }
    o.insert(kWeekDays, days);
  }
  if (s.hasData) o.insert(kHasData, *s.hasData);
  o.insert(kUpdatedAt, s.updatedAt.secondsSinceReference);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<SharedStore::WidgetSnapshot> decodeWidgetSnapshot(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();

  SharedStore::WidgetSnapshot s;
  const auto score = integerOf(o.value(kScore));
  const QJsonValue label = o.value(kScoreLabel);
  const auto productive = numberOf(o.value(kProductiveTime));
  const auto switches = integerOf(o.value(kContextSwitches));
  const auto streak = numberOf(o.value(kLongestStreak));
  const QJsonValue scores = o.value(kWeekScores);
  const auto updated = numberOf(o.value(kUpdatedAt));
  if (!score || !label.isString() || !productive || !switches || !streak || !scores.isArray() ||
      !updated) {
    return std::nullopt;
  }
  s.score = *score;
  s.scoreLabel = label.toString();
  s.productiveTime = *productive;
  s.contextSwitches = *switches;
  s.longestStreak = *streak;
  for (const QJsonValue& element : scores.toArray()) {
    const auto value = integerOf(element);
    if (!value) return std::nullopt;
    s.weekScores.push_back(*value);
  }
  s.updatedAt = Date(*updated);

  // Optional keys: absent and null both mean "not given"; a value of the wrong type does not.
  const QJsonValue days = o.value(kWeekDays);
  if (!days.isUndefined() && !days.isNull()) {
    if (!days.isArray()) return std::nullopt;
    std::vector<Date> list;
    for (const QJsonValue& element : days.toArray()) {
      const auto value = numberOf(element);
      if (!value) return std::nullopt;
      list.emplace_back(*value);
    }
    s.weekDays = std::move(list);
  }
  const QJsonValue hasData = o.value(kHasData);
  if (!hasData.isUndefined() && !hasData.isNull()) {
    if (!hasData.isBool()) return std::nullopt;
    s.hasData = hasData.toBool();
  }
  return s;
}

}  // namespace tamsindor::codec
