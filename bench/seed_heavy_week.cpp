// Writes seven heavy days, the last one today, into the stored values under $XDG_DATA_HOME, with
// the synthetic category overrides and onboarding marked done: a full week to look at the
// screens by hand. Point XDG_DATA_HOME at a throwaway folder first; it replaces stored days.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "platform/defaults.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace tamsindor;
  if (std::getenv("XDG_DATA_HOME") == nullptr) {
    std::fprintf(stderr, "seed_heavy_week: set XDG_DATA_HOME to a throwaway folder first\n");
    return 2;
  }
  try {
    Defaults& standard = Defaults::standard();
    Defaults& suite = Defaults::appGroup();
    MacOSActivityTracker::saveCategoryOverrides(bench::syntheticOverrides());
    const Date today = calendar::startOfDay(clock::now());
    for (int i = 0; i < 7; ++i) {
      const Date day = calendar::startOfDay(calendar::addDays(today, i - 6).value());
      const auto records = MacOSActivityTracker::recategorize(bench::heavyDay(day, bench::daySeed(0x5EED, i)));
      const DailySummary summary = MacOSActivityTracker::buildDailySummary(records, day);
      if (!standard.set(calendar::trackerDayKey(day), codec::encode(records)) ||
          !suite.set(calendar::dailySummaryKey(day), codec::encode(summary))) {
        std::fprintf(stderr, "seed_heavy_week: a day could not be written\n");
        return 1;
      }
    }
    standard.set(SharedStore::kPurgedKey, true);
    standard.set(QStringLiteral("hasCompletedOnboarding"), true);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "seed_heavy_week: %s\n", error.what());
    return 1;
  }
  return 0;
}
