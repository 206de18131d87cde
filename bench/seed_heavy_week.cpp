// Stores a heavy week ending today in the stores of the current XDG_DATA_HOME, with the
// synthetic category overrides, the onboarding done and the one-time clean-up marked as run:
// what a long-time heavy user's store holds. For runs of the real program (scripts/bench-desktop.sh);
// it refuses to write where stored days exist already.
//
//   seed_heavy_week [days, default 7]
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/shared_store.h"
#include "platform/defaults.h"

int main(int argc, char** argv) {
  using namespace tamsindor;
  QCoreApplication app(argc, argv);
  const int days = argc > 1 ? std::atoi(argv[1]) : 7;
  if (days < 1 || days > 400) {
    std::fprintf(stderr, "usage: %s [days, 1-400]\n", argv[0]);
    return 2;
  }
  try {
    // The stores of the current data folder, as the program opens them.
    Defaults standard(Defaults::standardPath());
    Defaults suite(Defaults::appGroupPath());
    const Stores stores(standard, suite);
    if (!standard.keys(QStringLiteral("macTracker_")).isEmpty()) {
      std::fprintf(stderr, "seed_heavy_week: %s holds recorded days already; nothing written\n",
                   qPrintable(standard.path()));
      return 1;
    }
    bench::SyntheticStore::writeOverridesInto(stores);
    const Date first = calendar::addDays(clock::now(), 1 - days).value_or(clock::now());
    bench::writeHeavyDaysInto(stores, first, days, 0x5EED0011);
    standard.set(QStringLiteral("hasCompletedOnboarding"), true);
    standard.set(SharedStore::kPurgedKey, true);
    std::printf("stored %d heavy days under %s\n", days, qPrintable(standard.path()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "seed_heavy_week: %s\n", error.what());
    return 1;
  }
  return 0;
}
