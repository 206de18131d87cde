// The main of every benchmark program: a fixed time zone and clock, a Qt core application, the
// benchmark week in a throwaway store (made before anything reads stored values, so that no
// benchmark ever touches the user's own data), then the benchmarks.
#include "platform/allocator.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#ifdef TAMSINDOR_BENCH_GUI
#include <QApplication>
#endif
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/synthetic.h"

int main(int argc, char** argv) {
  tamsindor::tuneAllocator();
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifdef TAMSINDOR_BENCH_GUI
  // Benchmarks that draw text need fonts, which a GUI application provides.
  QApplication app(argc, argv);
#else
  QCoreApplication app(argc, argv);
#endif
  int status = 0;
  try {
    tamsindor::bench::pinBenchEnvironment();
    tamsindor::bench::benchWeek();
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", error.what());
    status = 1;
  }
  tamsindor::bench::releaseBenchWeek();
  benchmark::Shutdown();
  return status;
}
