#pragma once
// What a system call's error number means, in words for the user.
#include <QString>

namespace tamsindor {

// The cause that the error number `error` stands for, in English like every other text of the
// program, whatever the locale's messages: "No space left on the device", "Read-only file
// system", "Permission denied", ...; "Error N" for a number the system does not know.
QString describeSystemError(int error);

}  // namespace tamsindor
