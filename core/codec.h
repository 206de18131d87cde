#pragma once
// The JSON form of the stored and coded types. All JSON of the core is read and written
// through core/codec*.cpp, so the parser can change in one place.
//
// Dates are numbers of seconds since 2001-01-01T00:00:00Z (with fraction), UUIDs 36-character
// hyphenated text (upper-case when written, either case read), categories their raw titles.
// Decoding is strict: every known key must be present with a value of the right type; unknown
// keys are ignored, whatever well-formed JSON they hold; when a key comes more than once, the
// last one counts; one bad element makes a whole list undecodable (none). Text that is not
// well-formed JSON (core/json.h says how strict that is) is never a value.
//
// Encoding fails for a value that holds a number JSON cannot express (NaN, an infinity): the
// result is then empty data, never valid JSON, and callers write nothing.
#include <QByteArray>
#include <optional>
#include <vector>

#include "core/model.h"

namespace tamsindor::codec {

QByteArray encode(const AppUsageRecord& record);
QByteArray encode(const std::vector<AppUsageRecord>& records);
QByteArray encode(const DailySummary& summary);
QByteArray encode(const ContextSwitchEvent& event);
QByteArray encode(const CoachingTip& tip);

std::optional<AppUsageRecord> decodeRecord(const QByteArray& json);
std::optional<std::vector<AppUsageRecord>> decodeRecords(const QByteArray& json);
std::optional<DailySummary> decodeDailySummary(const QByteArray& json);
std::optional<ContextSwitchEvent> decodeSwitchEvent(const QByteArray& json);
std::optional<CoachingTip> decodeCoachingTip(const QByteArray& json);

// For reading many stored days at once. The same value as decodeRecords(), its records sharing
// one QString for each distinct text (a day names a few hundred applications in thousands of
// records): equal values, without an allocation per record.
std::optional<std::vector<AppUsageRecord>> decodeRecordsSharingTexts(const QByteArray& json);
// The same value as decodeDailySummary(), its records sharing texts as above.
std::optional<DailySummary> decodeDailySummarySharingTexts(const QByteArray& json);
// The texts the decodes above keep on each thread for the next one are given back (any thread;
// a thread decoding at that moment keeps its own).
void releaseKeptTexts();
// Valid exactly when decodeDailySummary() is, with the same values, except that the record list
// is only checked (every record in full), not built: appUsageRecords comes back empty. For a
// reader that takes the day's records from their own key.
std::optional<DailySummary> decodeDailySummaryCheckingRecords(const QByteArray& json);

// The decoders above read a record in the form encode() writes by a fast path, and any other by
// walking its members one by one. These read every record by that walk: what the fast path must
// agree with, value for value and verdict for verdict (the tests and the fuzzer compare them).
std::optional<std::vector<AppUsageRecord>> decodeRecordsMemberByMember(const QByteArray& json);
std::optional<DailySummary> decodeDailySummaryMemberByMember(const QByteArray& json);

}  // namespace tamsindor::codec
