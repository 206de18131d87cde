#include "core/codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/codec_json.h"
#include "core/json.h"

namespace tamsindor::codec {

namespace {

using namespace detail;

// ---- Writing ----
//
// Members are written in the order the stored values have always had (by name), doubles in
// their shortest text that reads back to the same bits, so a stored instant survives any
// number of save and load cycles unchanged. JSON has no form for NaN or the infinities: a
// value holding one cannot be written, and the writer then hands out empty data.

void writeRecord(json::Writer& out, const AppUsageRecord& r) {
  out.beginObject();
  out.key("appName");
  out.string(r.appName);
  out.key("bundleIdentifier");
  out.string(r.bundleIdentifier);
  out.key("category");
  out.string(categoryTitle(r.category));
  out.key("endTime");
  out.number(r.endTime.secondsSinceReference);
  out.key("id");
  writeUuid(out, r.id);
  out.key("sessionDuration");
  out.number(r.sessionDuration);
  out.key("startTime");
  out.number(r.startTime.secondsSinceReference);
  out.endObject();
}

void writeRecords(json::Writer& out, const std::vector<AppUsageRecord>& list) {
  out.beginArray();
  for (const AppUsageRecord& r : list) {
    writeRecord(out, r);
    if (!out.ok()) break;
  }
  out.endArray();
}

// Roughly what a record takes, so that a list is written into one allocation.
constexpr qsizetype kRecordSizeHint = 256;
// What a stored record of a desktop application takes in the written form, about: its keys, an
// identifier, three numbers of up to 17 digits, a name and a desktop-entry id.
constexpr qsizetype kWrittenRecordBytes = 200;

qsizetype sizeHint(const std::vector<AppUsageRecord>& list) {
  return 64 + static_cast<qsizetype>(list.size()) * kRecordSizeHint;
}

// ---- Reading ----
//
// The rules are those of codec_json.h: every known key required with its type, unknown keys
// passed over, the last of a repeated key counts.

constexpr std::array<std::string_view, 7> kRecordKeys = {
    "id", "bundleIdentifier", "appName", "category", "startTime", "endTime", "sessionDuration"};

// `text(in, out)` reads the record's two texts (as one of the text readers below does).
template <typename ReadRecordText>
Outcome readRecordWith(json::Reader& in, AppUsageRecord& r, ReadRecordText&& text) {
  return readObject(in, kRecordKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, r.id);
      case 1:
        return text(in, r.bundleIdentifier);
      case 2:
        return text(in, r.appName);
      case 3:
        return readCategory(in, r.category);
      case 4:
        return readDate(in, r.startTime);
      case 5:
        return readDate(in, r.endTime);
      default:
        return readNumber(in, r.sessionDuration);
    }
  });
}

// How the records' texts are read: in full (readText), shared between records (TextPool), or
// only checked. `read` is the member-by-member walk's form; `fromPlain` the fast path's, given a
// string's bytes without escapes.
struct Texts {
  static constexpr bool kBuild = true;
  Outcome read(json::Reader& in, QString& out) { return readText(in, out); }
  void fromPlain(std::string_view utf8, bool ascii, QString& out) {
    const auto size = static_cast<qsizetype>(utf8.size());
    // As Reader::readString() builds it.
    out = ascii ? QString::fromLatin1(utf8.data(), size) : json::textFromUtf8(utf8);
  }
};

// The texts of the decodes on one thread, each built once: a day's thousands of records name a
// few hundred applications, nearly the same ones day after day, and a QString shared between
// records costs no allocation. The values are those readText() gives. Found by their bytes (a
// copy of their own) in a table whose hash reads eight bytes at a time: most texts are found
// there, few are new. Kept from one decode to the next, up to a bound.
class TextPool {
 public:
  static constexpr bool kBuild = true;
  Outcome read(json::Reader& in, QString& out) {
    if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
    std::string_view utf8;
    if (!in.readString(utf8)) return Outcome::malformed;
    // The view may lie in the reader's scratch space, which the next read reuses.
    share(text(utf8), out);
    return Outcome::ok;
  }
  void fromPlain(std::string_view utf8, bool, QString& out) { share(text(utf8), out); }

  // Past its bound (texts of records the user no longer keeps, or a value of countless distinct
  // texts) the pool starts afresh.
  bool full() const { return entries_.size() > kMostKept; }

 private:
  struct Entry {
    std::string_view bytes;  // in `copy`
    QByteArray copy;         // its buffer stays put when the entry moves
    QString text;
    uint64_t hash = 0;
  };

  // Copy-constructed and swapped in: cheaper than an assignment, which is not inline.
  static void share(const QString& text, QString& out) {
    QString shared(text);
    out.swap(shared);
  }

  static uint64_t hashOf(std::string_view bytes) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
    uint64_t h = bytes.size() * kMultiplier;
    const char* p = bytes.data();
    size_t left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) {
      uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      h = std::rotl((h ^ word) * kMultiplier, 29);
    }
    if (left > 0) {
      // The last bytes in whole loads, never byte by byte: a word put together in memory from
      // single bytes is read back only after a stall.
      uint64_t word = 0;
      if (bytes.size() >= 8) {
        std::memcpy(&word, bytes.data() + bytes.size() - 8, sizeof word);
        word >>= 8 * (8 - left);
      } else if (left >= 4) {
        uint32_t first = 0;
        uint32_t last = 0;
        std::memcpy(&first, p, sizeof first);
        std::memcpy(&last, p + left - 4, sizeof last);
        word = first | uint64_t{last} << 32;
      } else {
        word = uint64_t{static_cast<unsigned char>(p[0])} | uint64_t{static_cast<unsigned char>(p[left / 2])} << 8 |
               uint64_t{static_cast<unsigned char>(p[left - 1])} << 16;
      }
      h = std::rotl((h ^ word) * kMultiplier, 29);
    }
    return h ^ (h >> 32);
  }

  // The slot of `bytes`: it holds their entry's index + 1, or 0 where they would go.
  uint32_t& slotOf(std::string_view bytes, uint64_t hash) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      uint32_t& slot = slots_[i];
      if (slot == 0) return slot;
      const Entry& entry = entries_[slot - 1];
      if (entry.hash == hash && entry.bytes == bytes) return slot;
    }
  }

  // The text of `utf8`.
  const QString& text(std::string_view utf8) {
    const uint64_t hash = hashOf(utf8);
    uint32_t* slot = &slotOf(utf8, hash);
    if (*slot != 0) return entries_[*slot - 1].text;
    // At most half full, so that a search ends soon.
    if (2 * (entries_.size() + 1) > slots_.size()) {
      slots_.assign(slots_.size() * 2, 0);
      for (size_t i = 0; i < entries_.size(); ++i) {
        slotOf(entries_[i].bytes, entries_[i].hash) = static_cast<uint32_t>(i + 1);
      }
      slot = &slotOf(utf8, hash);
    }
    Entry& entry = entries_.emplace_back();
    entry.copy = QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size()));
    entry.bytes = std::string_view(entry.copy.constData(), utf8.size());
    entry.text = json::textFromUtf8(utf8);
    entry.hash = hash;
    *slot = static_cast<uint32_t>(entries_.size());
    return entry.text;
  }

  static constexpr size_t kMostKept = 4096;
  // Room for the few hundred texts of a day without growing.
  std::vector<uint32_t> slots_ = std::vector<uint32_t>(1024, 0);
  // Found through slots_; moved when the vector grows, so only indices are kept.
  std::vector<Entry> entries_;
};

// This thread's pool, listed so that the texts every thread keeps can be given back from any
// thread when the program falls quiet (releaseKeptTexts()). Its lock is held while the thread
// decodes with it, and while it is emptied.
struct ThreadTexts {
  std::mutex mutex;
  TextPool pool;

  struct List {
    std::mutex mutex;
    std::vector<ThreadTexts*> all;
  };
  static List& list() {
    static List* const kept = new List;  // never destroyed: threads may end after main
    return *kept;
  }
  ThreadTexts() {
    std::lock_guard lock(list().mutex);
    list().all.push_back(this);
  }
  ~ThreadTexts() {
    std::lock_guard lock(list().mutex);
    std::erase(list().all, this);
  }
  ThreadTexts(const ThreadTexts&) = delete;
  ThreadTexts& operator=(const ThreadTexts&) = delete;

  static ThreadTexts& ofThisThread() {
    thread_local ThreadTexts texts;
    return texts;
  }
};

// This thread's pool, held for one decode.
class HeldPool {
 public:
  HeldPool() : texts_(ThreadTexts::ofThisThread()), lock_(texts_.mutex) {
    if (texts_.pool.full()) texts_.pool = TextPool();
  }
  TextPool& pool() { return texts_.pool; }

 private:
  ThreadTexts& texts_;
  std::lock_guard<std::mutex> lock_;
};

// Texts checked as readText() checks them, and not kept.
struct CheckedTexts {
  static constexpr bool kBuild = false;
  Outcome read(json::Reader& in, QString&) {
    if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
    std::string_view utf8;
    return in.readString(utf8) ? Outcome::ok : Outcome::malformed;
  }
  void fromPlain(std::string_view, bool, QString&) {}
};

// Whether the text at p starts with `expected` (no terminator), compared eight bytes at a time:
// its length is known when compiling, and so are the words it is compared with.
template <size_t N>
bool sameBytes(const char* p, const char (&expected)[N]) {
  constexpr size_t kLength = N - 1;
  const auto word = [](const char* at) {
    uint64_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  if constexpr (kLength < 8) {
    return std::memcmp(p, expected, kLength) == 0;
  } else {
    for (size_t i = 0; i + 8 <= kLength; i += 8) {
      if (word(p + i) != word(expected + i)) return false;
    }
    // The last eight bytes, overlapping the words before when the length is no multiple of eight.
    return kLength % 8 == 0 || word(p + kLength - 8) == word(expected + kLength - 8);
  }
}

// The fast path for a record in the form encode() writes it, which is how every stored record
// is: the keys in that order, nothing between the tokens, no escapes in its texts. Each value is
// checked (and read, unless the texts are only checked) with the reader's own scanning, so a
// record read here is what the member-by-member walk reads. False, with nothing consumed, for a
// record in any other form, which that walk then reads and judges: what this left in `r` is
// overwritten there, or the record is not read at all.
template <typename TextsOfRecord>
bool readRecordInWrittenForm(json::Reader& in, AppUsageRecord& r, TextsOfRecord& texts) {
  constexpr bool kBuild = TextsOfRecord::kBuild;
  const std::string_view text = in.upcoming(1);
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto literal = [&p, end]<size_t N>(const char (&expected)[N]) {
    constexpr size_t kLength = N - 1;
    if (static_cast<size_t>(end - p) < kLength || !sameBytes(p, expected)) return false;
    p += kLength;
    return true;
  };
  std::string_view raw;
  bool ascii = true;
  // A string without escapes; `raw` and `ascii` get its bytes.
  const auto plain = [&p, end, &raw, &ascii] {
    bool escaped = false;
    ascii = true;
    const char* const after = json::scan::string(p, end, raw, escaped, ascii);
    if (after == nullptr || escaped) return false;
    p = after;
    return true;
  };
  // A UUID in quotes: its 36 characters are hexadecimal digits and hyphens, so the string holds
  // them alone, without escapes.
  const auto quotedUuid = [&p, end](QUuid& out) {
    constexpr size_t kLength = 36;
    if (static_cast<size_t>(end - p) < kLength + 2 || p[0] != '"' || p[kLength + 1] != '"') return false;
    const std::optional<QUuid> id = parseUuid(std::string_view(p + 1, kLength));
    if (!id) return false;
    out = *id;
    p += kLength + 2;
    return true;
  };
  // One of the raw titles in quotes: they are plain letters, so the string holds them alone.
  const auto quotedCategory = [&p, end](AppCategory& out) {
    if (end - p < 2 || p[0] != '"') return false;
    const auto& titles = categoryTitleViews();
    for (size_t i = 0; i < titles.size(); ++i) {
      const std::string_view title = titles[i];
      if (title.empty() || p[1] != title.front() || static_cast<size_t>(end - p) < title.size() + 2 ||
          p[title.size() + 1] != '"' || std::memcmp(p + 1, title.data(), title.size()) != 0) {
        continue;
      }
      out = kAllCategories[i];
      p += title.size() + 2;
      return true;
    }
    return false;
  };
  const auto number = [&p, end](double& out) {
    const char* after = nullptr;
    if constexpr (kBuild) {
      after = json::scan::number(p, end, out);
    } else {
      after = json::scan::checkNumber(p, end);
    }
    if (after == nullptr) return false;
    p = after;
    return true;
  };

  if (!literal("{\"appName\":") || !plain()) return false;
  if constexpr (kBuild) texts.fromPlain(raw, ascii, r.appName);
  if (!literal(",\"bundleIdentifier\":") || !plain()) return false;
  if constexpr (kBuild) texts.fromPlain(raw, ascii, r.bundleIdentifier);
  if (!literal(",\"category\":") || !quotedCategory(r.category)) return false;
  if (!literal(",\"endTime\":") || !number(r.endTime.secondsSinceReference)) return false;
  if (!literal(",\"id\":") || !quotedUuid(r.id)) return false;
  if (!literal(",\"sessionDuration\":") || !number(r.sessionDuration)) return false;
  if (!literal(",\"startTime\":") || !number(r.startTime.secondsSinceReference)) return false;
  if (!literal("}")) return false;
  in.skipScanned(static_cast<size_t>(p - text.data()));
  return true;
}

template <typename TextsOfRecord>
Outcome readRecordIn(json::Reader& in, AppUsageRecord& r, TextsOfRecord& texts) {
  if (readRecordInWrittenForm(in, r, texts)) return Outcome::ok;
  return readRecordWith(in, r, [&texts](json::Reader& t, QString& out) { return texts.read(t, out); });
}

Outcome readRecordMemberByMember(json::Reader& in, AppUsageRecord& r) { return readRecordWith(in, r, readText); }

Outcome readRecord(json::Reader& in, AppUsageRecord& r) {
  Texts texts;
  return readRecordIn(in, r, texts);
}

Outcome readRecordList(json::Reader& in, std::vector<AppUsageRecord>& list) {
  return readList(in, list, readRecord);
}

Outcome checkRecord(json::Reader& in, AppUsageRecord& r) {
  CheckedTexts texts;
  return readRecordIn(in, r, texts);
}

constexpr std::array<std::string_view, 10> kSummaryKeys = {
    "id",          "date",           "totalScreenTime",    "productiveTime", "distractingTime",
    "neutralTime", "contextSwitches", "longestFocusStreak", "focusScore",     "appUsageRecords"};

// `records(in, list)` reads the record list (readRecordList, or a form that only checks it).
template <typename ReadRecords>
Outcome readSummaryWith(json::Reader& in, DailySummary& s, ReadRecords&& records) {
  return readObject(in, kSummaryKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, s.id);
      case 1:
        return readDate(in, s.date);
      case 2:
        return readNumber(in, s.totalScreenTime);
      case 3:
        return readNumber(in, s.productiveTime);
      case 4:
        return readNumber(in, s.distractingTime);
      case 5:
        return readNumber(in, s.neutralTime);
      case 6:
        return readInteger(in, s.contextSwitches);
      case 7:
        return readNumber(in, s.longestFocusStreak);
      case 8:
        return readInteger(in, s.focusScore);
      default:
        return records(in, s.appUsageRecords);
    }
  });
}

Outcome readSummary(json::Reader& in, DailySummary& s) { return readSummaryWith(in, s, readRecordList); }

constexpr std::array<std::string_view, 9> kSwitchEventKeys = {
    "id", "fromApp", "fromBundleID", "toApp", "toBundleID", "fromCategory", "toCategory", "timestamp",
    "timeSinceLastSwitch"};

Outcome readSwitchEvent(json::Reader& in, ContextSwitchEvent& e) {
  return readObject(in, kSwitchEventKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, e.id);
      case 1:
        return readText(in, e.fromApp);
      case 2:
        return readText(in, e.fromBundleID);
      case 3:
        return readText(in, e.toApp);
      case 4:
        return readText(in, e.toBundleID);
      case 5:
        return readCategory(in, e.fromCategory);
      case 6:
        return readCategory(in, e.toCategory);
      case 7:
        return readDate(in, e.timestamp);
      default:
        return readNumber(in, e.timeSinceLastSwitch);
    }
  });
}

constexpr std::array<std::string_view, 5> kTipKeys = {"id", "title", "body", "icon", "priority"};

Outcome readTip(json::Reader& in, CoachingTip& t) {
  return readObject(in, kTipKeys, [&](size_t field) {
    switch (field) {
      case 0:
        return readUuid(in, t.id);
      case 1:
        return readText(in, t.title);
      case 2:
        return readText(in, t.body);
      case 3:
        return readText(in, t.icon);
      default:
        return readInteger(in, t.priority);
    }
  });
}

}  // namespace

QByteArray encode(const AppUsageRecord& record) {
  json::Writer out(kRecordSizeHint);
  writeRecord(out, record);
  return out.take();
}

QByteArray encode(const std::vector<AppUsageRecord>& records) {
  json::Writer out(sizeHint(records));
  writeRecords(out, records);
  return out.take();
}

QByteArray encode(const DailySummary& s) {
  json::Writer out(512 + sizeHint(s.appUsageRecords));
  out.beginObject();
  out.key("appUsageRecords");
  writeRecords(out, s.appUsageRecords);
  out.key("contextSwitches");
  out.integer(s.contextSwitches);
  out.key("date");
  out.number(s.date.secondsSinceReference);
  out.key("distractingTime");
  out.number(s.distractingTime);
  out.key("focusScore");
  out.integer(s.focusScore);
  out.key("id");
  writeUuid(out, s.id);
  out.key("longestFocusStreak");
  out.number(s.longestFocusStreak);
  out.key("neutralTime");
  out.number(s.neutralTime);
  out.key("productiveTime");
  out.number(s.productiveTime);
  out.key("totalScreenTime");
  out.number(s.totalScreenTime);
  out.endObject();
  return out.take();
}

QByteArray encode(const ContextSwitchEvent& e) {
  json::Writer out;
  out.beginObject();
  out.key("fromApp");
  out.string(e.fromApp);
  out.key("fromBundleID");
  out.string(e.fromBundleID);
  out.key("fromCategory");
  out.string(categoryTitle(e.fromCategory));
  out.key("id");
  writeUuid(out, e.id);
  out.key("timeSinceLastSwitch");
  out.number(e.timeSinceLastSwitch);
  out.key("timestamp");
  out.number(e.timestamp.secondsSinceReference);
  out.key("toApp");
  out.string(e.toApp);
  out.key("toBundleID");
  out.string(e.toBundleID);
  out.key("toCategory");
  out.string(categoryTitle(e.toCategory));
  out.endObject();
  return out.take();
}

QByteArray encode(const CoachingTip& t) {
  json::Writer out;
  out.beginObject();
  out.key("body");
  out.string(t.body);
  out.key("icon");
  out.string(t.icon);
  out.key("id");
  writeUuid(out, t.id);
  out.key("priority");
  out.integer(t.priority);
  out.key("title");
  out.string(t.title);
  out.endObject();
  return out.take();
}

std::optional<AppUsageRecord> decodeRecord(const QByteArray& json) {
  return decodeWhole<AppUsageRecord>(json, readRecord);
}

std::optional<std::vector<AppUsageRecord>> decodeRecords(const QByteArray& json) {
  return decodeWhole<std::vector<AppUsageRecord>>(json, readRecordList);
}

std::optional<DailySummary> decodeDailySummary(const QByteArray& json) {
  return decodeWhole<DailySummary>(json, readSummary);
}

std::optional<std::vector<AppUsageRecord>> decodeRecordsSharingTexts(const QByteArray& json) {
  HeldPool held;
  TextPool& pool = held.pool();
  using Records = std::vector<AppUsageRecord>;
  return decodeWhole<Records>(json, [&pool, &json](json::Reader& in, Records& list) {
    // Room for the records a list of this size holds in the written form, so that a day's
    // thousands are not moved again and again as the list grows (bounded: the text may be
    // anything).
    constexpr qsizetype kMostReserved = 65536;
    list.reserve(static_cast<size_t>(std::min(json.size() / kWrittenRecordBytes, kMostReserved)));
    return readList(in, list,
                    [&pool](json::Reader& r, AppUsageRecord& record) { return readRecordIn(r, record, pool); });
  });
}

std::optional<DailySummary> decodeDailySummarySharingTexts(const QByteArray& json) {
  HeldPool held;
  TextPool& pool = held.pool();
  return decodeWhole<DailySummary>(json, [&pool](json::Reader& in, DailySummary& s) {
    return readSummaryWith(in, s, [&pool](json::Reader& r, std::vector<AppUsageRecord>& list) {
      return readList(r, list,
                      [&pool](json::Reader& t, AppUsageRecord& record) { return readRecordIn(t, record, pool); });
    });
  });
}

void releaseKeptTexts() {
  std::lock_guard lock(ThreadTexts::list().mutex);
  for (ThreadTexts* texts : ThreadTexts::list().all) {
    // A pool in use right now is left to its thread: the caller (the main thread, when the
    // program falls quiet) never waits for a decode.
    std::unique_lock held(texts->mutex, std::try_to_lock);
    if (held.owns_lock()) texts->pool = TextPool();
  }
}

std::optional<DailySummary> decodeDailySummaryCheckingRecords(const QByteArray& json) {
  return decodeWhole<DailySummary>(json, [](json::Reader& in, DailySummary& s) {
    return readSummaryWith(in, s, [](json::Reader& r, std::vector<AppUsageRecord>&) {
      CheckedList<AppUsageRecord> checked;
      return readList(r, checked, checkRecord);
    });
  });
}

std::optional<std::vector<AppUsageRecord>> decodeRecordsMemberByMember(const QByteArray& json) {
  return decodeWhole<std::vector<AppUsageRecord>>(json, [](json::Reader& in, std::vector<AppUsageRecord>& list) {
    return readList(in, list, readRecordMemberByMember);
  });
}

std::optional<DailySummary> decodeDailySummaryMemberByMember(const QByteArray& json) {
  return decodeWhole<DailySummary>(json, [](json::Reader& in, DailySummary& s) {
    return readSummaryWith(in, s, [](json::Reader& r, std::vector<AppUsageRecord>& list) {
      return readList(r, list, readRecordMemberByMember);
    });
  });
}

std::optional<ContextSwitchEvent> decodeSwitchEvent(const QByteArray& json) {
  return decodeWhole<ContextSwitchEvent>(json, readSwitchEvent);
}

std::optional<CoachingTip> decodeCoachingTip(const QByteArray& json) {
  return decodeWhole<CoachingTip>(json, readTip);
}

// ---- Shared by the codec's source files ----

namespace detail {

namespace {

// The raw titles as UTF-8, made once from rawValue().
const std::array<QByteArray, kAllCategories.size()>& categoryTitles() {
  static const std::array<QByteArray, kAllCategories.size()> titles = [] {
    std::array<QByteArray, kAllCategories.size()> made;
    for (size_t i = 0; i < kAllCategories.size(); ++i) made[i] = rawValue(kAllCategories[i]).toUtf8();
    return made;
  }();
  return titles;
}

// The value of each hexadecimal digit, either case; -1 for any other byte.
constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int c = 0; c < 10; ++c) table[static_cast<size_t>('0' + c)] = static_cast<int8_t>(c);
  for (int c = 0; c < 6; ++c) {
    table[static_cast<size_t>('a' + c)] = static_cast<int8_t>(10 + c);
    table[static_cast<size_t>('A' + c)] = static_cast<int8_t>(10 + c);
  }
  return table;
}();

// Eight hexadecimal digits of either case as their value, the first in memory the most
// significant (a little-endian load). Any byte that is not one sets bits of `bad`. Each test below
// leaves a byte's top bit set where it holds; no sum carries into the next byte but from a byte
// beyond ASCII, which is bad anyway.
inline uint32_t eightHexDigits(uint64_t word, uint64_t& bad) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  const uint64_t ascii = ~word & kHighs;
  const uint64_t lower = word | kOnes * 0x20;  // 'A'-'F' as 'a'-'f'; no other byte becomes one
  const uint64_t digit = (word + kOnes * (0x80 - '0')) & ~(word + kOnes * (0x80 - '9' - 1)) & kHighs;
  const uint64_t letter = (lower + kOnes * (0x80 - 'a')) & ~(lower + kOnes * (0x80 - 'f' - 1)) & kHighs;
  bad |= ((digit | letter) & ascii) ^ kHighs;
  // A digit's low four bits are its value; a letter's are its value less nine.
  uint64_t nibbles = (word & kOnes * 0x0F) + (letter >> 7) * 9;
  // Pairs of nibbles into bytes, pairs of bytes into 16 bits, then the two halves.
  nibbles = ((nibbles & 0x000F000F000F000F) << 4) | ((nibbles >> 8) & 0x000F000F000F000F);
  nibbles = ((nibbles & 0x000000FF000000FF) << 8) | ((nibbles >> 16) & 0x000000FF000000FF);
  return static_cast<uint32_t>(((nibbles & 0xFFFF) << 16) | (nibbles >> 32));
}

}  // namespace

std::string_view categoryTitle(AppCategory category) {
  const auto index = static_cast<size_t>(category);
  if (index >= kAllCategories.size()) return {};
  const QByteArray& title = categoryTitles()[index];
  return {title.constData(), static_cast<size_t>(title.size())};
}

const std::array<std::string_view, kAllCategories.size()>& categoryTitleViews() {
  static const std::array<std::string_view, kAllCategories.size()> titles = [] {
    std::array<std::string_view, kAllCategories.size()> made;
    for (size_t i = 0; i < kAllCategories.size(); ++i) made[i] = categoryTitle(kAllCategories[i]);
    return made;
  }();
  return titles;
}

std::optional<AppCategory> categoryFromTitle(std::string_view text) {
  const auto& titles = categoryTitleViews();
  for (size_t i = 0; i < titles.size(); ++i) {
    if (text == titles[i]) return kAllCategories[i];
  }
  return std::nullopt;
}

void writeUuid(json::Writer& out, const QUuid& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char text[36];
  char* p = text;
  const auto byte = [&p](unsigned value) {
    *p++ = kHex[(value >> 4) & 0xF];
    *p++ = kHex[value & 0xF];
  };
  for (int shift = 24; shift >= 0; shift -= 8) byte(id.data1 >> shift);
  *p++ = '-';
  byte(id.data2 >> 8u);
  byte(id.data2);
  *p++ = '-';
  byte(id.data3 >> 8u);
  byte(id.data3);
  *p++ = '-';
  byte(id.data4[0]);
  byte(id.data4[1]);
  *p++ = '-';
  for (int i = 2; i < 8; ++i) byte(id.data4[i]);
  out.string(std::string_view(text, sizeof text));
}

Outcome passOver(json::Reader& in) { return in.skipValue() ? Outcome::invalid : Outcome::malformed; }

Outcome expect(json::Reader& in, json::Type type) {
  const std::optional<json::Type> next = in.peek();
  if (!next) return Outcome::malformed;
  if (*next != type) return passOver(in);
  return Outcome::ok;
}

Outcome readText(json::Reader& in, QString& out) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  return in.readString(out) ? Outcome::ok : Outcome::malformed;
}

Outcome readNumber(json::Reader& in, double& out) {
  if (const Outcome o = expect(in, json::Type::number); o != Outcome::ok) return o;
  json::Number number;
  if (!in.readNumber(number)) return Outcome::malformed;
  out = number.value;
  return Outcome::ok;
}

Outcome readDate(json::Reader& in, Date& out) { return readNumber(in, out.secondsSinceReference); }

Outcome readInteger(json::Reader& in, int64_t& out) {
  if (const Outcome o = expect(in, json::Type::number); o != Outcome::ok) return o;
  json::Number number;
  if (!in.readNumber(number)) return Outcome::malformed;
  if (!number.integer) return Outcome::invalid;
  out = *number.integer;
  return Outcome::ok;
}

Outcome readBool(json::Reader& in, bool& out) {
  if (const Outcome o = expect(in, json::Type::boolean); o != Outcome::ok) return o;
  return in.readBool(out) ? Outcome::ok : Outcome::malformed;
}

std::optional<QUuid> parseUuid(std::string_view s) {
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
  if constexpr (std::endian::native == std::endian::little) {
    // The 32 digits eight at a time: 8, 4 + 4, 4 + 4 and 8 of the five groups.
    const auto load8 = [&s](size_t at) {
      uint64_t word = 0;
      std::memcpy(&word, s.data() + at, sizeof word);
      return word;
    };
    const auto load4 = [&s](size_t at) {
      uint32_t half = 0;
      std::memcpy(&half, s.data() + at, sizeof half);
      return uint64_t{half};
    };
    uint64_t bad = 0;
    const uint32_t w0 = eightHexDigits(load8(0), bad);
    const uint32_t w1 = eightHexDigits(load4(9) | load4(14) << 32, bad);
    const uint32_t w2 = eightHexDigits(load4(19) | load4(24) << 32, bad);
    const uint32_t w3 = eightHexDigits(load8(28), bad);
    if (bad != 0) return std::nullopt;
    const auto byte = [](uint32_t value, int index) { return static_cast<uchar>(value >> (24 - 8 * index)); };
    return QUuid(w0, static_cast<ushort>(w1 >> 16), static_cast<ushort>(w1), byte(w2, 0), byte(w2, 1), byte(w2, 2),
                 byte(w2, 3), byte(w3, 0), byte(w3, 1), byte(w3, 2), byte(w3, 3));
  }
  // Where each of the 16 bytes starts in the text.
  static constexpr uint8_t kOffsets[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
  uint8_t bytes[16];
  int invalid = 0;
  for (size_t i = 0; i < 16; ++i) {
    const int high = kHexValue[static_cast<unsigned char>(s[kOffsets[i]])];
    const int low = kHexValue[static_cast<unsigned char>(s[kOffsets[i] + 1u])];
    invalid |= high | low;  // negative once any digit is not one
    bytes[i] = static_cast<uint8_t>((high & 0xF) << 4 | (low & 0xF));
  }
  if (invalid < 0) return std::nullopt;
  // The nil UUID is a valid text like any other.
  return QUuid(static_cast<uint>(bytes[0]) << 24 | static_cast<uint>(bytes[1]) << 16 |
                   static_cast<uint>(bytes[2]) << 8 | bytes[3],
               static_cast<ushort>(bytes[4] << 8 | bytes[5]), static_cast<ushort>(bytes[6] << 8 | bytes[7]),
               bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
}

Outcome readUuid(json::Reader& in, QUuid& out) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  std::string_view text;
  if (!in.readString(text)) return Outcome::malformed;
  const std::optional<QUuid> id = parseUuid(text);
  if (!id) return Outcome::invalid;
  out = *id;
  return Outcome::ok;
}

Outcome readCategory(json::Reader& in, AppCategory& out) {
  if (const Outcome o = expect(in, json::Type::string); o != Outcome::ok) return o;
  std::string_view text;
  if (!in.readString(text)) return Outcome::malformed;
  const std::optional<AppCategory> category = categoryFromTitle(text);
  if (!category) return Outcome::invalid;
  out = *category;
  return Outcome::ok;
}

}  // namespace detail

}  // namespace tamsindor::codec
