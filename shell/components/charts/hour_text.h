#pragma once
// Clock hours as the charts and the analytics screen write them: "12am", "3pm".
#include <QString>

namespace tamsindor::charts {

// The number of an hour on a 12-hour clock: the hour modulo 12, 12 when that is 0.
int twelveHourNumber(int hour);
// "am" below 12, "pm" from 12 on.
QString meridiemSuffix(int hour);
// The hour 0 to 23 on a 12-hour clock: 0 gives "12am", 12 gives "12pm", 15 gives "3pm". Hours
// outside 0...23 are read modulo 24.
QString shortHourText(int hour);

}  // namespace tamsindor::charts
