#pragma once
// The one source of "now" for the core, so that tests can pin time.
#include <functional>

#include "platform/date.h"

namespace tamsindor::clock {

// The current instant (the test override when one is set).
Date now();

// Replaces the source of now for the whole process; an empty function restores the system clock.
void setNowProviderForTesting(std::function<Date()> provider);

}  // namespace tamsindor::clock
