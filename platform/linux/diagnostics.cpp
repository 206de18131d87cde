#include "platform/linux/diagnostics.h"

Q_LOGGING_CATEGORY(lcTamsindorPlatform, "tamsindor.platform", QtCriticalMsg)
