#include "core/goals.h"

#include "core/codec_user.h"
#include "platform/defaults.h"

namespace tamsindor {

std::vector<Goal> loadGoals(const Defaults& store) {
  const std::optional<QByteArray> data = store.dataValue(QString(kGoalsKey));
  if (!data) return {};
  return codec::decodeGoals(*data).value_or(std::vector<Goal>{});
}

bool saveGoals(Defaults& store, const std::vector<Goal>& goals) {
  const std::optional<QByteArray> data = codec::encodeGoals(goals);
  if (!data) return false;
  // One unreadable goal makes the whole stored list read as empty; replacing it outright would
  // then lose every goal the user had, so the unreadable bytes are set aside first.
  return store.setDataKeepingUnreadable(
      QString(kGoalsKey), *data,
      [](const QByteArray& stored) { return codec::decodeGoals(stored).has_value(); });
}

}  // namespace tamsindor
