#pragma once
// What every benchmark registration shares: a median over repetitions, reported alone, in
// milliseconds. Use as BENCHMARK(fn)->Apply(tamsindor::bench::reportMedian).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <optional>

#include "bench/synthetic.h"
#include "core/tracker.h"
#include "platform/workspace.h"

namespace tamsindor::bench {

inline constexpr int kRepetitions = 12;

inline void reportMedian(benchmark::internal::Benchmark* b) {
  b->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->MinTime(0.2)->Unit(benchmark::kMillisecond);
}

// The CPU time of every thread of the process so far, in seconds (a load's work on the pool
// counts, where the benchmark's own CPU column sees the calling thread only).
inline double processCpuSeconds(bool systemOnly = false) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return (systemOnly ? 0.0 : seconds(usage.ru_utime)) + seconds(usage.ru_stime);
}

// Reports `cpuSeconds` of all threads spread over the iterations as the counter "all_threads_cpu_ms".
inline void reportProcessCpu(benchmark::State& state, double cpuSeconds) {
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["all_threads_cpu_ms"] = cpuSeconds * 1000.0 / iterations;
}

// The tracker the benchmarks' data stores flush, as the application's store flushes its own
// (SyntheticStore::tracker()). It reads today's stored records when made: call it once the
// benchmark's days are stored.
inline ActivityTracker& benchTracker(const SyntheticStore& store) { return store.tracker(); }

}  // namespace tamsindor::bench
