// The desktop widget reads the snapshot without ever writing: it opens the store read-only,
// afresh at every read, so a store that the application replaced, or one that was locked or
// broken a moment ago, is seen as it is now. A value far larger than any snapshot is not read
// at all: the widget runs all day and trusts no writer with its memory.
#include "core/shared_store.h"
#include "platform/defaults.h"

namespace tamsindor {

std::optional<SharedStore::WidgetSnapshot> SharedStore::loadSnapshot() {
  // The application falls back to the standard defaults when it cannot open the suite, so the
  // reader looks there in the same case.
  Defaults suite(Defaults::appGroupPath(), /*readOnly=*/true);
  std::optional<QByteArray> data;
  if (suite.isOpen()) {
    data = suite.dataValue(kSnapshotKey, kMaxSnapshotBytes);
  } else {
    const Defaults standard(Defaults::standardPath(), /*readOnly=*/true);
    data = standard.dataValue(kSnapshotKey, kMaxSnapshotBytes);
  }
  if (!data) return std::nullopt;
  return codec::decodeWidgetSnapshot(*data);
}

}  // namespace tamsindor
