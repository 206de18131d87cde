// The JSON form of a heavy day's record list: what every flush writes and every load reads.
#include <QByteArray>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/codec.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;

void BM_EncodeRecords_HeavyDay(benchmark::State& state) {
  const auto& records = benchWeek().days.front().records;
  size_t bytes = 0;
  for (auto _ : state) {
    // Encoding starts from the same records each round, so the byte count kept from the last round
    // holds for all of them.
    QByteArray json = codec::encode(records);
    bytes = static_cast<size_t>(json.size());
    benchmark::DoNotOptimize(json);
  }
  state.counters["records"] = static_cast<double>(records.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeRecords_HeavyDay)->Apply(reportMedian);

void BM_DecodeRecords_HeavyDay(benchmark::State& state) {
  const auto& records = benchWeek().days.front().records;
  // Encoded once, outside the timed loop, so that only decoding is measured.
  const QByteArray json = codec::encode(records);
  {
    const auto decoded = codec::decodeRecords(json);
    // An empty result is tested before it is dereferenced. On a mismatch the benchmark reports an
    // error and returns before its loop, so no time is given for a decoder that loses data. The
    // inner scope frees this copy before timing starts.
    if (!decoded || *decoded != records) {
      state.SkipWithError("a heavy day's records do not survive encoding and decoding");
      return;
    }
  }
  for (auto _ : state) {
    auto decoded = codec::decodeRecords(json);
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["records"] = static_cast<double>(records.size());
  state.counters["bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_DecodeRecords_HeavyDay)->Apply(reportMedian);

}  // namespace
