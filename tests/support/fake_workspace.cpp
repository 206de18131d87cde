/*
 * Switches the test's desktop from one application to another and builds their descriptions.
 */
#include "tests/support/fake_workspace.h"

namespace tamsindor::testing {

void FakeWorkspace::activate(const RunningApplication& app) {
  // Stored before the signal, so a directly connected slot calling frontmostApplication() already
  // gets `app`.
  front_ = app;
  Q_EMIT applicationActivated(app);
}

RunningApplication runningApp(const QString& bundleIdentifier, const QString& name) {
  return RunningApplication{bundleIdentifier, name};
}

}  // namespace tamsindor::testing
