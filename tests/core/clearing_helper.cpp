// "Clear All Data" from another desktop session: a process of its own, on the data folder of
// whoever starts it (XDG_DATA_HOME), with a tracker that only watches, as that session has.
//   clearing_helper [--stop-after-standard]
// --stop-after-standard ends the process the moment the standard defaults' part of the
// clearing is committed, before the suite's, as a session that stops half-way would.
// Exit status: 0 cleared (or stopped as asked), 1 a store refused, 3 bad arguments.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "core/past_days.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "platform/defaults.h"
#include "platform/workspace.h"

namespace {

class NoWorkspace final : public tamsindor::WorkspaceEvents {
 public:
  std::optional<tamsindor::RunningApplication> frontmostApplication() const override { return std::nullopt; }
};

class NoIdleClock final : public tamsindor::IdleClock {
 public:
  double secondsSinceLastInput() const override { return 0.0; }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace tamsindor;
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  const bool stopHalfWay = args == QStringList{QStringLiteral("--stop-after-standard")};
  if (!args.isEmpty() && !stopHalfWay) {
    std::fprintf(stderr, "usage: %s [--stop-after-standard]\n", argv[0]);
    return 3;
  }
  // The stores as the program opens them.
  Defaults standard(Defaults::standardPath());
  Defaults suite(Defaults::appGroupPath());
  PastDays pastDays(Stores(standard, suite));
  if (stopHalfWay) {
    // Emitted on this thread right after the standard defaults' transaction commits.
    QObject::connect(&standard, &Defaults::valueChanged, [](const QString& key) {
      if (key == SharedStore::kClearGenerationKey) std::_Exit(0);
    });
  }
  NoWorkspace workspace;
  NoIdleClock idle;
  ActivityTracker tracker(workspace, idle, pastDays, ActivityTracker::Mode::watching);
  return usage::clearAllData(pastDays, tracker) ? 0 : 1;
}
