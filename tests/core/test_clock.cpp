/*
 * Checks that a test provider pins the clock until an empty one replaces it, and that Date counts
 * seconds from a reference instant.
 */
#include <gtest/gtest.h>

#include "core/clock.h"

using namespace tamsindor;

TEST(Clock, TestProviderPinsNowAndCanBeRemoved) {
  clock::setNowProviderForTesting([] { return Date(86400.0); });
  EXPECT_EQ(clock::now(), Date(86400.0));
  clock::setNowProviderForTesting({});
  // 2020-01-01 is 599,616,000 s after the reference instant; the real clock is later.
  EXPECT_GT(clock::now().secondsSinceReference, 599616000.0);
}

TEST(Date, ReferenceInstantAndUnixConversion) {
  // Unix second 978307200 is 2001-01-01 00:00 UTC.
  EXPECT_EQ(Date::fromUnixSeconds(978307200.0), Date(0.0));
  EXPECT_DOUBLE_EQ(Date(86400.0).unixSeconds(), 978393600.0);
  EXPECT_EQ(Date(10.0) - Date(4.5), 5.5);
}
