#pragma once
// Putting a finished export where the user asked for it. The file is copied into a temporary
// file beside the destination and renamed over it only once it is whole, so an existing file of
// that name is replaced in one step and stays as it was when anything fails on the way. Written
// on the system calls themselves, so that a failure is told by its own cause.
#include <QString>
#include <optional>

namespace tamsindor::reports {

// Places the file at `source` at `destination`, replacing a file already there, and then removes
// `source`. Returns the description of what went wrong, naming its cause ("Could not save the
// file: No space left on the device."), with nothing changed at the destination and `source`
// left in place.
std::optional<QString> deliverFile(const QString& source, const QString& destination);

}  // namespace tamsindor::reports
