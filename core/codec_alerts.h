#pragma once
// The JSON the goal alerts read and write: the stored goal list in the alerts' reduced form,
// and the set of goal ids already alerted today.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "core/goal_alerts.h"

namespace tamsindor::codec {

// The goals stored under "tamsindor.goals.v1" read as GoalAlertEngine::GoalInput: the keys "id",
// "title", "targetHours", "category" and "isEnabled" are required, others ignored. None when
// any goal cannot be read.
std::optional<std::vector<GoalAlertEngine::GoalInput>> decodeGoalInputs(const QByteArray& json);

// A JSON array of strings, sorted so that the same set is always written the same way.
QByteArray encodeNotifiedIds(const QSet<QString>& ids);
// None unless the data is a JSON array of strings.
std::optional<QSet<QString>> decodeNotifiedIds(const QByteArray& json);

}  // namespace tamsindor::codec
