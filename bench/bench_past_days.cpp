// One stored past day read and rebuilt (what a cold range load does for each of its days), and
// each step of it on its own: fetching the two stored values, checking the summary, decoding
// the record list, re-filing and rebuilding.
#include <QByteArray>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/codec.h"
#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "platform/defaults.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

// A weekday of the benchmark week, not the clock's day: a past day.
const StoredDay& pastDay() { return benchWeek().days[2]; }

QByteArray storedSummary() {
  return benchWeek().store.suite().dataValue(calendar::dailySummaryKey(pastDay().dayStart)).value_or(QByteArray());
}
QByteArray storedRecords() {
  return benchWeek().store.standard().dataValue(calendar::trackerDayKey(pastDay().dayStart)).value_or(QByteArray());
}

void BM_PastDayRead_HeavyDay(benchmark::State& state) {
  const StoredDay& day = pastDay();
  if (!benchWeek().store.pastDays().read(day.dayStart).summary.hasData()) {
    state.SkipWithError("the stored day did not read back");
    return;
  }
  for (auto _ : state) {
    PastDay read = benchWeek().store.pastDays().read(day.dayStart);
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_PastDayRead_HeavyDay)->Apply(reportMedian);

// Both stored values as bytes, as the read gets them.
void BM_PastDayFetch_HeavyDay(benchmark::State& state) {
  const StoredDay& day = pastDay();
  const QString summaryKey = calendar::dailySummaryKey(day.dayStart);
  const QString recordsKey = calendar::trackerDayKey(day.dayStart);
  size_t bytes = 0;
  for (auto _ : state) {
    std::optional<QByteArray> summary = benchWeek().store.suite().dataValue(summaryKey);
    std::optional<QByteArray> records = benchWeek().store.standard().dataValue(recordsKey);
    bytes = static_cast<size_t>(summary.value_or(QByteArray()).size() + records.value_or(QByteArray()).size());
    benchmark::DoNotOptimize(summary);
    benchmark::DoNotOptimize(records);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PastDayFetch_HeavyDay)->Apply(reportMedian);

// The stored summary checked in full, its records not built.
void BM_PastDayCheckSummary_HeavyDay(benchmark::State& state) {
  const QByteArray json = storedSummary();
  if (!codec::decodeDailySummaryCheckingRecords(json)) {
    state.SkipWithError("the stored summary does not decode");
    return;
  }
  for (auto _ : state) {
    auto checked = codec::decodeDailySummaryCheckingRecords(json);
    benchmark::DoNotOptimize(checked);
  }
  state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_PastDayCheckSummary_HeavyDay)->Apply(reportMedian);

void BM_PastDayDecodeRecords_HeavyDay(benchmark::State& state) {
  const QByteArray json = storedRecords();
  if (!codec::decodeRecordsSharingTexts(json)) {
    state.SkipWithError("the stored record list does not decode");
    return;
  }
  for (auto _ : state) {
    auto decoded = codec::decodeRecordsSharingTexts(json);
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_PastDayDecodeRecords_HeavyDay)->Apply(reportMedian);

// The decoded records re-filed and the day built from them.
void BM_PastDayRebuild_HeavyDay(benchmark::State& state) {
  const std::vector<AppUsageRecord> decoded = codec::decodeRecordsSharingTexts(storedRecords()).value_or(
      std::vector<AppUsageRecord>());
  for (auto _ : state) {
    std::vector<AppUsageRecord> records = decoded;
    FocusScoreBreakdown parts;
    DailySummary built =
        SummaryBuilder::buildDailySummary(Categorizer::recategorize(std::move(records), benchWeek().store.standard()), pastDay().dayStart, benchWeek().store.standard(), parts);
    benchmark::DoNotOptimize(built);
  }
  state.counters["records"] = static_cast<double>(decoded.size());
}
BENCHMARK(BM_PastDayRebuild_HeavyDay)->Apply(reportMedian);

}  // namespace
