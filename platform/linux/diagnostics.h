#pragma once
// Messages about the desktop services the program found missing. The program keeps no log of
// its own: this category is silent unless the user turns it on through Qt's standard logging
// rules (QT_LOGGING_RULES="tamsindor.platform.info=true").
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcTamsindorPlatform)
