// The main of every test program. Qt runs offscreen unless the caller picked a platform, so
// that tests (and gtest's discovery run) never need a display; the e2e programs are started
// by the test session with a real DISPLAY and set QT_QPA_PLATFORM themselves when they need xcb.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/work_pools.h"

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // A test program must never start a stray session bus on its own.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  const int status = RUN_ALL_TESTS();
  // Nothing a test left running may outlive the stores and the application it reads.
  tamsindor::work::waitForIdle(QDeadlineTimer(60000));
  return status;
}
