#pragma once
// Session records for tests.
#include <QString>
#include <ostream>
#include <vector>

#include "core/categorizer.h"
#include "core/model.h"
#include "platform/workspace.h"

namespace tamsindor::testing {

// A new id, the bundle id "com.example." + lowercased name, and the duration from the two instants.
inline AppUsageRecord sessionRecord(const QString& name, AppCategory category, Date start, Date end) {
  return {newId(), QStringLiteral("com.example.") + name.toLower(), name, category, start, end, end - start};
}

// A session of `seconds` from `start`, filed under the category the tracker gives it (the
// overrides in `store` included), as the tracker would store it.
inline AppUsageRecord trackedSession(Defaults& store, const QString& bundle, const QString& name, Date start,
                                     double seconds) {
  return {newId(), bundle, name, Categorizer::resolveCategory(bundle, name, store), start, start + seconds, seconds};
}

// What a stored record says (which application, from when to when), in a form that compares
// and prints well.
struct Span {
  QString bundle;
  Date start;
  Date end;
  bool operator==(const Span&) const = default;
};

inline void PrintTo(const Span& s, std::ostream* os) {
  const auto text = [](Date d) { return d.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); };
  *os << s.bundle.toStdString() << " " << text(s.start) << " - " << text(s.end);
}

inline Span span(const RunningApplication& app, Date start, Date end) { return {*app.bundleIdentifier, start, end}; }

inline std::vector<Span> spans(const std::vector<AppUsageRecord>& records) {
  std::vector<Span> result;
  for (const AppUsageRecord& r : records) result.push_back({r.bundleIdentifier, r.startTime, r.endTime});
  return result;
}

}  // namespace tamsindor::testing
