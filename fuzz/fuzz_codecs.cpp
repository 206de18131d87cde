// Every stored value's decoder on any bytes (the first byte picks the decoder): it never
// crashes, and a value it accepts encodes and decodes again to the same value. The decoders of
// record lists and summaries also give what walking each record's members gives.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "core/codec.h"
#include "core/codec_alerts.h"
#include "core/codec_user.h"
#include "core/shared_store.h"

namespace {

using namespace tamsindor;

// decode, then encode and decode again: the second value must be the first.
template <typename Decode, typename Encode>
void roundTrip(const QByteArray& json, Decode decode, Encode encode) {
  const auto first = decode(json);
  if (!first) return;
  const std::optional<QByteArray> encoded = encode(*first);
  // Everything a decoder accepts is finite, so it can always be written.
  if (!encoded || encoded->isEmpty()) std::abort();
  const auto second = decode(*encoded);
  if (!second || !(*second == *first)) std::abort();
}

template <typename T>
std::optional<QByteArray> plain(const T& value) {
  return codec::encode(value);
}

// The fast path for records in the written form reads and refuses exactly what the walk does.
void sameAsTheWalk(const QByteArray& json) {
  const auto list = codec::decodeRecordsMemberByMember(json);
  if (codec::decodeRecords(json) != list || codec::decodeRecordsSharingTexts(json) != list) std::abort();
  const auto day = codec::decodeDailySummaryMemberByMember(json);
  if (codec::decodeDailySummary(json) != day || codec::decodeDailySummarySharingTexts(json) != day) std::abort();
  auto checked = codec::decodeDailySummaryCheckingRecords(json);
  if (checked.has_value() != day.has_value()) std::abort();
  if (day) {
    DailySummary withoutRecords = *day;
    withoutRecords.appUsageRecords.clear();
    if (!checked->appUsageRecords.empty() || !(*checked == withoutRecords)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray json(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
  switch (data[0] % 9) {
    case 0:
      roundTrip(json, codec::decodeRecords, plain<std::vector<AppUsageRecord>>);
      sameAsTheWalk(json);
      break;
    case 1: roundTrip(json, codec::decodeRecord, plain<AppUsageRecord>); break;
    case 2:
      roundTrip(json, codec::decodeDailySummary, plain<DailySummary>);
      sameAsTheWalk(json);
      break;
    case 3: roundTrip(json, codec::decodeSwitchEvent, plain<ContextSwitchEvent>); break;
    case 4: roundTrip(json, codec::decodeCoachingTip, plain<CoachingTip>); break;
    case 5: roundTrip(json, codec::decodeWidgetSnapshot, plain<SharedStore::WidgetSnapshot>); break;
    case 6:
      roundTrip(json, codec::decodeCategoryOverrides,
                [](const CategoryOverrides& o) { return std::optional(codec::encodeCategoryOverrides(o)); });
      break;
    case 7: roundTrip(json, codec::decodeGoals, codec::encodeGoals); break;
    case 8:
      roundTrip(json, codec::decodeNotifiedIds,
                [](const QSet<QString>& ids) { return std::optional(codec::encodeNotifiedIds(ids)); });
      // The alerts' reduced reading of the goals only has to hold up.
      static_cast<void>(codec::decodeGoalInputs(json));
      break;
  }
  return 0;
}
