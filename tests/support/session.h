#pragma once
// End-to-end tests need the throwaway desktop session that scripts/test.sh starts (an X display
// with a window manager, a private session bus, an unlocked keyring). Run by hand outside it,
// such a test skips; inside it, or under CI, a missing piece of the session is a failure, so a
// broken session can never pass as a row of skipped tests.
#include <gtest/gtest.h>

#include <QtGlobal>

namespace tamsindor::testing {

// Inside the session of scripts/test.sh (which exports its log folder), or on a CI machine.
inline bool sessionIsRequired() {
  return qEnvironmentVariableIsSet("TAMSINDOR_SESSION_LOG") || qEnvironmentVariableIsSet("CI");
}

}  // namespace tamsindor::testing

// Ends the current test (or SetUp) when `available` is false: a skip outside the session, a
// failure inside it.
#define TAMSINDOR_NEEDS_SESSION(available, message)                                          \
  do {                                                                                       \
    if (!(available)) {                                                                      \
      if (::tamsindor::testing::sessionIsRequired()) GTEST_FAIL() << "the test session lacks it: " << message; \
      GTEST_SKIP() << message;                                                               \
    }                                                                                        \
  } while (false)
