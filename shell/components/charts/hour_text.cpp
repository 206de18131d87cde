/*
 * Builds 12-hour clock texts from hours first wrapped into 0 to 23.
 */
#include "shell/components/charts/hour_text.h"

namespace tamsindor::charts {

namespace {

// The remainder of -1 is -1; adding 24 and reducing again gives 23.
int dayHour(int hour) { return ((hour % 24) + 24) % 24; }

}  // namespace

int twelveHourNumber(int hour) {
  const int h = dayHour(hour) % 12;
  return h == 0 ? 12 : h;
}

QString meridiemSuffix(int hour) { return dayHour(hour) < 12 ? QStringLiteral("am") : QStringLiteral("pm"); }

QString shortHourText(int hour) { return QString::number(twelveHourNumber(hour)) + meridiemSuffix(hour); }

}  // namespace tamsindor::charts
