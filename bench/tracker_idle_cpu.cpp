// The tracker's CPU time over a quiet stretch: a heavy day stored, one application in front, no
// switches, the event loop idle with the tracker's flush and idle-check timers running. Prints
// the process CPU seconds of the stretch (60 s unless a number of seconds is given).
//
//   tracker_idle_cpu [seconds]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/tracker.h"
#include "platform/workspace.h"

namespace {

using namespace tamsindor;

class QuietDesktop final : public WorkspaceEvents {
 public:
  std::optional<RunningApplication> frontmostApplication() const override {
    return RunningApplication{QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal")};
  }
};

class NoInput final : public IdleClock {
 public:
  double secondsSinceLastInput() const override { return 0.0; }
};

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  QCoreApplication app(argc, argv);
  int seconds = 60;
  if (argc > 1) {
    seconds = std::atoi(argv[1]);
    if (seconds <= 0 || seconds > 3600) {
      std::fprintf(stderr, "usage: %s [seconds, 1-3600]\n", argv[0]);
      return 2;
    }
  }
  try {
    bench::pinBenchEnvironment();
    bench::SyntheticStore store;
    store.writeOverrides();
    store.writeHeavyDays(clock::now(), 1, 0x1D1E);
    // From here the clock runs on from the pinned instant, so the running session grows as it
    // would.
    const Date start = clock::now();
    QElapsedTimer elapsed;
    elapsed.start();
    clock::setNowProviderForTesting([start, elapsed] { return start + elapsed.elapsed() / 1000.0; });

    QuietDesktop desktop;
    NoInput idle;
    ActivityTracker tracker(desktop, idle, store.pastDays());
    int flushes = 0;
    QObject::connect(&tracker, &ActivityTracker::didFlush, [&flushes] { ++flushes; });

    const double before = processCpuSeconds();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = processCpuSeconds() - before;
    std::printf("tracker idle for %d s on a heavy day: %.3f s CPU (%d flushes)\n", seconds, cpu, flushes);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tracker_idle_cpu: %s\n", error.what());
    return 1;
  }
  return 0;
}
