#pragma once
// The JSON form of what the user sets: the category overrides and the goals.
//
// Overrides: one object, member names the keys as given, values category raw titles. Decoding
// needs an object of strings; members whose value is not one of the six titles are skipped.
// Goals: an array of objects with exactly "id" (upper-case UUID text), "title", "targetHours",
// "category", "isEnabled" and "icon"; "currentHours" is never written and starts at 0 when read.
// Every key is required, unknown keys are ignored, and one bad goal makes the list undecodable.
#include <QByteArray>
#include <optional>
#include <vector>

#include "core/categorizer.h"
#include "core/goals.h"

namespace tamsindor::codec {

QByteArray encodeCategoryOverrides(const CategoryOverrides& overrides);
std::optional<CategoryOverrides> decodeCategoryOverrides(const QByteArray& json);

// None when a goal holds a number that JSON cannot carry (NaN or an infinity).
std::optional<QByteArray> encodeGoals(const std::vector<Goal>& goals);
std::optional<std::vector<Goal>> decodeGoals(const QByteArray& json);

}  // namespace tamsindor::codec
