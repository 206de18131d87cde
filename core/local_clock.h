#pragma once
// Local clock readings of many instants, fast. Reading the local time zone for every instant
// (what calendar::localDateTime does) costs a zone lookup each time; a long run of records
// mostly falls on a few days, each under one UTC offset, so a reader keeps the stretch of the
// last day it read and answers instants inside it with integer arithmetic. Readings are the
// same as calendar::localDateTime's; days with a clock change are read from the zone every
// time. One reader per thread.
#include <QDate>
#include <QString>
#include <cstdint>

#include "core/date.h"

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

 private:
  // The stretch [spanStart_, spanEnd_) (milliseconds since 1970) of one local day under one
  // UTC offset; empty while none is known.
  int64_t spanStart_ = 1;
  int64_t spanEnd_ = 0;
  int64_t offset_ = 0;       // milliseconds east of UTC in the stretch
  int64_t dayReading_ = 0;   // the local midnight's reading, as milliseconds of a UTC clock
  QDate day_;
};

}  // namespace tamsindor::calendar
