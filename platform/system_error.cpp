/*
 * Turns an errno value into English text, whatever the locale.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace tamsindor {

QString describeSystemError(int error) {
  if (error == ENOSPC) return QStringLiteral("No space left on the device");
  // Null for an unknown number, so 9999 becomes "Error 9999" below.
  if (const char* text = ::strerrordesc_np(error)) return QString::fromUtf8(text);
  return QStringLiteral("Error %1").arg(error);
}

}  // namespace tamsindor
