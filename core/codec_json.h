#pragma once
// What the codec's source files share for reading and writing the stored JSON forms: the
// rules for UUIDs, categories and whole numbers, and the member-by-member walk of an object.
// Only core/codec*.cpp include this.
//
// Reading walks each object once. Every known key must be there with a value of its type;
// unknown keys are passed over, whatever well-formed JSON they hold. When a key comes more
// than once, the last one counts. Malformed text anywhere makes the whole value unreadable.
#include <QByteArray>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/model.h"

namespace tamsindor::codec::detail {

enum class Outcome {
  ok,         // read, and of the right type
  invalid,    // passed over: well-formed, but of the wrong type or content
  malformed,  // the text is broken; stop
};

// Reads and drops the next value: invalid when it is well-formed.
Outcome passOver(json::Reader& in);
// Whether the next value has the type; a value of another type is passed over.
Outcome expect(json::Reader& in, json::Type type);

Outcome readText(json::Reader& in, QString& out);
Outcome readNumber(json::Reader& in, double& out);
Outcome readDate(json::Reader& in, Date& out);
// A whole number within the 64-bit range; 3.0 reads as 3, 3.5 does not read.
Outcome readInteger(json::Reader& in, int64_t& out);
Outcome readBool(json::Reader& in, bool& out);
// Exactly the 36-character hyphenated form, hexadecimal digits of either case.
Outcome readUuid(json::Reader& in, QUuid& out);
// Exactly one of the six raw titles, case-sensitive.
Outcome readCategory(json::Reader& in, AppCategory& out);

std::optional<QUuid> parseUuid(std::string_view text);
std::optional<AppCategory> categoryFromTitle(std::string_view text);
// The raw title as UTF-8.
std::string_view categoryTitle(AppCategory category);
// Every category's raw title as UTF-8, in the order of kAllCategories.
const std::array<std::string_view, kAllCategories.size()>& categoryTitleViews();
// Upper-case hyphenated text, as uuidText() gives it.
void writeUuid(json::Writer& out, const QUuid& id);

// The keys of one object type and which of them have been read well so far.
template <size_t N>
class Fields {
  static_assert(N < 32);

 public:
  // `optional`: the bits of keys that may be absent.
  Fields(const std::array<std::string_view, N>& names, uint32_t optional) : names_(names), good_(optional) {}

  // The index of a known key, or N.
  size_t find(std::string_view key) const {
    for (size_t i = 0; i < N; ++i) {
      if (key == names_[i]) return i;
    }
    return N;
  }

  // Records how a key's value was read; false when the text is malformed.
  bool note(size_t field, Outcome outcome) {
    if (outcome == Outcome::malformed) return false;
    const uint32_t bit = uint32_t{1} << field;
    if (outcome == Outcome::ok) {
      good_ |= bit;
    } else {
      good_ &= ~bit;
    }
    return true;
  }

  bool complete() const { return good_ == (uint32_t{1} << N) - 1; }

 private:
  const std::array<std::string_view, N>& names_;
  uint32_t good_;
};

// Walks the members of the object that is next, calling `read(index)` for each known key
// (which reads its value) and passing over the rest.
template <size_t N, typename ReadField>
Outcome readObject(json::Reader& in, const std::array<std::string_view, N>& names, ReadField&& read,
                   uint32_t optional = 0) {
  if (const Outcome o = expect(in, json::Type::object); o != Outcome::ok) return o;
  if (!in.beginObject()) return Outcome::malformed;
  Fields<N> fields(names, optional);
  std::string_view key;
  while (in.nextMember(key)) {
    const size_t field = fields.find(key);
    if (field == N) {
      if (!in.skipValue()) return Outcome::malformed;
      continue;
    }
    if (!fields.note(field, read(field))) return Outcome::malformed;
  }
  if (in.failed()) return Outcome::malformed;
  return fields.complete() ? Outcome::ok : Outcome::invalid;
}

// An array whose every element `read(in, element)` reads; one that it cannot read spoils the
// list. The rest of the list is still walked, so that the text after it can be read. `list` is
// a std::vector, or any type with its value_type, clear() and push_back() (CheckedList).
template <typename List, typename ReadElement>
Outcome readList(json::Reader& in, List& list, ReadElement&& read) {
  using T = typename List::value_type;
  list.clear();
  if (const Outcome o = expect(in, json::Type::array); o != Outcome::ok) return o;
  if (!in.beginArray()) return Outcome::malformed;
  Outcome outcome = Outcome::ok;
  while (in.nextElement()) {
    if (outcome != Outcome::ok) {
      if (!in.skipValue()) return Outcome::malformed;
      continue;
    }
    T element{};
    outcome = read(in, element);
    if (outcome == Outcome::malformed) return outcome;
    if (outcome == Outcome::ok) list.push_back(std::move(element));
  }
  if (in.failed()) return Outcome::malformed;
  return outcome;
}

// A list that is read and checked element by element, as a std::vector would be, without
// keeping anything: for a value whose validity matters but whose elements come from elsewhere.
template <typename T>
struct CheckedList {
  using value_type = T;
  void clear() {}
  void push_back(T&&) {}
};

// The whole text is one value that `read(in, value)` reads, and nothing follows it.
template <typename T, typename Read>
std::optional<T> decodeWhole(const QByteArray& json, Read&& read) {
  json::Reader in(json);
  T value{};
  if (read(in, value) != Outcome::ok || !in.finish()) return std::nullopt;
  return value;
}

}  // namespace tamsindor::codec::detail
