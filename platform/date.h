#pragma once
// An absolute instant, held exactly as it is stored: seconds since 2001-01-01T00:00:00Z as a
// double. Keeping the stored number itself (rather than converting to milliseconds) is what
// lets a stored value round-trip bit for bit.
#include <QDateTime>
#include <compare>
#include <limits>

namespace tamsindor {

struct Date {
  // Seconds between 1970-01-01T00:00:00Z and 2001-01-01T00:00:00Z.
  static constexpr double kReferenceToUnix = 978307200.0;

  double secondsSinceReference = 0.0;

  constexpr Date() = default;
  constexpr explicit Date(double seconds) : secondsSinceReference(seconds) {}

  static constexpr Date fromUnixSeconds(double unix) { return Date(unix - kReferenceToUnix); }
  constexpr double unixSeconds() const { return secondsSinceReference + kReferenceToUnix; }

  static Date fromQDateTime(const QDateTime& dt) {
    return fromUnixSeconds(static_cast<double>(dt.toMSecsSinceEpoch()) / 1000.0);
  }
  // Local time of the current time zone; sub-millisecond fractions are dropped.
  QDateTime toQDateTime() const;

  // The earliest instant the system uses ("the distant past").
  static constexpr Date distantPast() { return Date(-63114076800.0); }

  // Seconds from `other` to this instant.
  constexpr double operator-(Date other) const {
    return secondsSinceReference - other.secondsSinceReference;
  }
  constexpr Date operator+(double seconds) const { return Date(secondsSinceReference + seconds); }
  constexpr Date operator-(double seconds) const { return Date(secondsSinceReference - seconds); }

  constexpr auto operator<=>(const Date&) const = default;
  constexpr bool operator==(const Date&) const = default;
};

}  // namespace tamsindor
