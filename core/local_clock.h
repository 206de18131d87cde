#pragma once
// Local clock readings (date, hour, minute, second) of many instants, fast: days that run 24
// hours under one UTC offset are answered with integer arithmetic from the calendar's cache of
// such days; days with a clock change are read from the zone. Readings are the same as
// calendar::localDateTime's.
#include <QDate>
#include <QString>
#include <cstdint>

#include "platform/date.h"

namespace tamsindor::calendar {

class LocalReader {
 public:
  struct Reading {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
  };

  Reading read(Date date);
  // The local clock hour, 0-23.
  int hour(Date date) { return read(date).hour; }
  // "yyyy-MM-dd HH:mm:ss" as isoTimestampFormatter writes it.
  QString timestampText(Date date);
};

}  // namespace tamsindor::calendar
