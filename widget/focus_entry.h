#pragma once
// One state of the desktop widget: today's numbers as the application last stored them, or the
// no-data state.
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/date.h"

namespace tamsindor {

struct FocusEntry {
  Date date;                      // the moment the entry stands for
  int64_t score = 0;              // 0...100
  QString scoreLabel;             // the rating word the application stored
  double productiveTime = 0.0;    // seconds, shown as deep work
  int64_t contextSwitches = 0;
  double longestStreak = 0.0;     // seconds
  std::vector<int64_t> weekScores;  // oldest first
  std::vector<Date> weekDays;     // the day of each week score; may be shorter or empty
  bool hasData = false;           // whether today has any screen time

  // What a widget shows before it has read anything: score 76, "Great", 3h 45m of deep work,
  // 34 switches, a 1h 30m streak and seven week scores without days. Made once.
  static const FocusEntry& sampleEntry();
  // Nothing to show, dated `date`: score 0, "No data", no week.
  static FocusEntry fallback(Date date);

  bool operator==(const FocusEntry&) const = default;
};

}  // namespace tamsindor
