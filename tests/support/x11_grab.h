#pragma once
// A window's content as the X server's screen shows it (the part that lies on the screen), for
// end-to-end tests that look at what a program drew. A null image when it cannot be read.
#include <QImage>
#include <cstdint>

namespace tamsindor::testing {

QImage grabWindow(uint32_t window);

}  // namespace tamsindor::testing
