#include "core/json.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace tamsindor::json {

namespace {

// The type of the value that a byte starts, if any.
constexpr std::array<std::optional<Type>, 256> kValueStart = [] {
  std::array<std::optional<Type>, 256> table{};
  table['{'] = Type::object;
  table['['] = Type::array;
  table['"'] = Type::string;
  table['t'] = Type::boolean;
  table['f'] = Type::boolean;
  table['n'] = Type::null;
  table['-'] = Type::number;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = Type::number;
  return table;
}();

constexpr bool isWhitespace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that may stand for themselves inside a string: printable ASCII except quote and
// backslash. Anything else needs a closer look.
constexpr std::array<bool, 256> kPlainStringByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[static_cast<size_t>(c)] = c != '"' && c != '\\';
  return table;
}();

// The bytes among eight that are a quote, a backslash, below 0x20 or above 0x7F, each marked
// by its top bit: the usual zero-byte tests on a whole word, so that the plain runs of a
// string are passed over eight bytes at a time. A borrow can mark a byte above a marked one,
// never below, so the lowest mark is exact.
inline uint64_t specialBytes(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighs = 0x8080808080808080;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  const uint64_t zeroIfQuote = (quote - kOnes) & ~quote;
  const uint64_t zeroIfBackslash = (backslash - kOnes) & ~backslash;
  const uint64_t belowSpace = (word - kOnes * 0x20) & ~word;
  return (zeroIfQuote | zeroIfBackslash | belowSpace | word) & kHighs;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at p (p + 4 <= end checked by the caller), or -1.
int hex4(const char* p) {
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

constexpr bool isHighSurrogate(int u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(int u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence starting at p (a byte >= 0x80), or 0. Overlong
// forms, encoded surrogates and code points beyond U+10FFFF are not well-formed.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char lead = p[0];
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (end - p < length) return 0;
  if (p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return length;
}

void appendUtf8(std::string& out, uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

// The exact whole number a double holds, when it holds one in the 64-bit range. The bounds
// are powers of two, so the comparisons themselves are exact.
std::optional<int64_t> exactInteger(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
  if (std::trunc(value) != value) return std::nullopt;
  return static_cast<int64_t>(value);
}

// Where the reader found a fault, for the scanning functions that report one.
struct Fault {
  Error error = Error::none;
  const char* at = nullptr;
  const char* set(Error e, const char* where) {
    error = e;
    at = where;
    return nullptr;
  }
};

// A number without an exponent of at most this many characters lies well within the range of a
// double (below 10^300 in magnitude and, unless zero, at least 10^-298): checking it needs no
// conversion.
constexpr std::ptrdiff_t kSurelyInRange = 300;

// The string whose opening quote is at p0: `raw` gets the bytes between the quotes; the result is
// where the string ends, or null (with the fault) when it is malformed.
const char* scanStringAt(const char* p0, const char* end, std::string_view& raw, bool& escaped, bool& ascii,
                         Fault& fault) {
  const char* const start = p0 + 1;
  const char* p = start;
  for (;;) {
    while (end - p >= 8) {
      uint64_t word = 0;
      std::memcpy(&word, p, sizeof word);
      if (const uint64_t marks = specialBytes(word)) {
        // In memory order the lowest byte comes first only on little-endian machines;
        // elsewhere the byte loop below finds it.
        if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(marks) / 8;
        break;
      }
      p += 8;
    }
    while (p != end && kPlainStringByte[static_cast<unsigned char>(*p)]) ++p;
    if (p == end) return fault.set(Error::unexpectedEnd, p);
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') break;
    if (c == '\\') {
      escaped = true;
      if (end - p < 2) return fault.set(Error::unexpectedEnd, end);
      switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          p += 2;
          continue;
        case 'u':
          break;
        default:
          return fault.set(Error::invalidEscape, p);
      }
      if (end - p < 6) return fault.set(Error::unexpectedEnd, end);
      const int unit = hex4(p + 2);
      if (unit < 0) return fault.set(Error::invalidEscape, p);
      if (isLowSurrogate(unit)) return fault.set(Error::invalidSurrogate, p);
      if (isHighSurrogate(unit)) {
        // Only a \u escape of a low surrogate may follow.
        const char* const next = p + 6;
        if (end - next < 2 || next[0] != '\\' || next[1] != 'u') return fault.set(Error::invalidSurrogate, p);
        if (end - next < 6) return fault.set(Error::unexpectedEnd, end);
        const int second = hex4(p + 8);
        if (second < 0) return fault.set(Error::invalidEscape, p + 6);
        if (!isLowSurrogate(second)) return fault.set(Error::invalidSurrogate, p);
        p += 12;
      } else {
        p += 6;
      }
      continue;
    }
    if (c < 0x20) return fault.set(Error::controlCharacter, p);
    const int length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                          reinterpret_cast<const unsigned char*>(end));
    if (length == 0) return fault.set(Error::invalidUtf8, p);
    ascii = false;
    p += length;
  }
  raw = std::string_view(start, static_cast<size_t>(p - start));
  return p + 1;
}

// The bytes of `word` that are not ASCII digits, each marked by its top bit: subtracting '0' sets
// it in a byte below '0', adding 0x46 in one above '9' (and one of the two in any byte beyond
// ASCII). A borrow or carry can mark a byte above (later in memory than) a marked one, never
// below, so the lowest mark is exact.
constexpr uint64_t nonDigits(uint64_t word) {
  return ((word + 0x4646464646464646) | (word - 0x3030303030303030)) & 0x8080808080808080;
}

// The value of eight ASCII digits, the first in memory the most significant (a little-endian
// load): pairs of digits, then pairs of pairs, combined by multiplication.
constexpr uint32_t eightDigitsValue(uint64_t word) {
  word -= 0x3030303030303030;
  word = word * 10 + (word >> 8);  // each 16-bit lane's low byte: two digits' value
  constexpr uint64_t kLanes = 0x000000FF000000FF;
  constexpr uint64_t kHundredAndMillion = 100 + (uint64_t{1000000} << 32);
  constexpr uint64_t kOneAndTenThousand = 1 + (uint64_t{10000} << 32);
  const uint64_t combined = (word & kLanes) * kHundredAndMillion + ((word >> 16) & kLanes) * kOneAndTenThousand;
  return static_cast<uint32_t>(combined >> 32);
}

// What scanNumberAt() works out besides where the number ends.
enum class Want {
  check,   // nothing: the number is only checked
  value,   // its double
  number,  // its double and its whole value, if any (Number)
};

// The number that starts at p0: what `kWant` asks for into `out`, and where it ends; null (with
// the fault) when it is malformed or beyond the range of a double.
template <Want kWant>
const char* scanNumberAt(const char* p0, const char* end, Number* out, Fault& fault) {
  constexpr bool kValue = kWant != Want::check;
  constexpr bool kInteger = kWant == Want::number;
  const char* const start = p0;
  const char* p = p0;
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // The digits before and after the point as one whole number, accumulated as they are checked;
  // it wraps beyond 19 digits, where it is not used.
  uint64_t mantissa = 0;
  // All by reference: the checking form never touches the mantissa.
  const auto digitRun = [&] {
    if constexpr (std::endian::native == std::endian::little) {
      // Eight bytes at a time; the run ends at the first byte that is no digit.
      while (end - p >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        const uint64_t others = nonDigits(word);
        if (others == 0) {
          if constexpr (kValue) mantissa = mantissa * 100000000 + eightDigitsValue(word);
          p += 8;
          continue;
        }
        const int digits = std::countr_zero(others) / 8;
        if constexpr (kValue) {
          if (digits > 0) {
            // The digits moved to the end of the word, behind zeros.
            static constexpr uint64_t kPowersOfTen[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
            const int shift = 8 * (8 - digits);
            const uint64_t zeros = 0x3030303030303030 >> (64 - shift);
            mantissa = mantissa * kPowersOfTen[digits] + eightDigitsValue(word << shift | zeros);
          }
        }
        p += digits;
        return;
      }
    }
    for (; p != end && isDigit(*p); ++p) {
      if constexpr (kValue) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
  };
  const char* const digits = p;
  if (p != end && *p == '0') {
    ++p;
  } else if (p != end && *p >= '1' && *p <= '9') {
    digitRun();
  } else {
    return fault.set(p == end ? Error::unexpectedEnd : Error::invalidNumber, p);
  }
  const auto integerDigits = p - digits;
  std::ptrdiff_t fractionDigits = 0;
  bool whole = true;
  if (p != end && *p == '.') {
    ++p;
    if (p == end || !isDigit(*p)) return fault.set(Error::invalidNumber, p);
    const char* const fraction = p;
    digitRun();
    fractionDigits = p - fraction;
    whole = false;
  }
  bool hasExponent = false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    hasExponent = true;
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !isDigit(*p)) return fault.set(Error::invalidNumber, p);
    while (p != end && isDigit(*p)) ++p;
    whole = false;
  }

  if constexpr (!kValue) {
    if (!hasExponent && p - start <= kSurelyInRange) return p;
  } else {
    if (whole && integerDigits <= 19) {
      // Up to 19 digits fit an unsigned 64-bit value; the result is exact when it is within
      // the signed range, and its double is the correctly rounded one.
      constexpr uint64_t kLimit = uint64_t{1} << 63;
      if (mantissa < kLimit || (negative && mantissa == kLimit)) {
        const int64_t value = negative ? static_cast<int64_t>(0 - mantissa) : static_cast<int64_t>(mantissa);
        if constexpr (kInteger) out->integer = value;
        out->value = negative && mantissa == 0 ? -0.0 : static_cast<double>(value);
        return p;
      }
    }

    // A decimal without an exponent whose digits, taken as a whole number, are at most 2^53
    // (every stored instant and most durations): that number and the power of ten dividing it
    // (at most 10^18 here) are both exact doubles, so one division gives the correctly rounded
    // value, as from_chars would.
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    if (!whole && !hasExponent && integerDigits + fractionDigits <= 19 && mantissa <= kExactLimit) {
      static constexpr double kPowersOfTen[19] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                                  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
      const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
      const double value = negative ? -magnitude : magnitude;
      out->value = value;
      if constexpr (kInteger) out->integer = exactInteger(value);
      return p;
    }
  }

  double value = 0.0;
  const std::from_chars_result result = std::from_chars(start, p, value);
  if (result.ec == std::errc::result_out_of_range) return fault.set(Error::numberOutOfRange, start);
  if (result.ec != std::errc() || result.ptr != p) return fault.set(Error::invalidNumber, start);
  if constexpr (kValue) {
    out->value = value;
    if constexpr (kInteger) out->integer = exactInteger(value);
  }
  return p;
}

}  // namespace

namespace scan {

const char* string(const char* p, const char* end, std::string_view& raw, bool& escaped, bool& ascii) {
  if (p == end || *p != '"') return nullptr;
  Fault fault;
  return scanStringAt(p, end, raw, escaped, ascii, fault);
}

const char* number(const char* p, const char* end, double& out) {
  Fault fault;
  Number number;
  const char* const after = scanNumberAt<Want::value>(p, end, &number, fault);
  if (after != nullptr) out = number.value;
  return after;
}

const char* checkNumber(const char* p, const char* end) {
  Fault fault;
  return scanNumberAt<Want::check>(p, end, nullptr, fault);
}

}  // namespace scan

QString errorText(Error error) {
  switch (error) {
    case Error::none:
      return QStringLiteral("no error");
    case Error::unexpectedEnd:
      return QStringLiteral("the text ends inside a value");
    case Error::unexpectedCharacter:
      return QStringLiteral("unexpected character");
    case Error::invalidLiteral:
      return QStringLiteral("not true, false or null");
    case Error::invalidNumber:
      return QStringLiteral("malformed number");
    case Error::numberOutOfRange:
      return QStringLiteral("number beyond the range of a double");
    case Error::invalidEscape:
      return QStringLiteral("invalid escape in a string");
    case Error::invalidSurrogate:
      return QStringLiteral("unpaired surrogate escape in a string");
    case Error::invalidUtf8:
      return QStringLiteral("malformed UTF-8");
    case Error::controlCharacter:
      return QStringLiteral("unescaped control character in a string");
    case Error::tooDeep:
      return QStringLiteral("nested too deeply");
    case Error::trailingInput:
      return QStringLiteral("text after the value");
    case Error::typeMismatch:
      return QStringLiteral("value of another type");
  }
  return QStringLiteral("unknown error");
}

// ---- Reader ----

Reader::Reader(std::string_view text, int maxDepth)
    : begin_(text.data()), pos_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
}

bool Reader::fail(Error error, const char* at) {
  if (error_ == Error::none) {
    error_ = error;
    errorOffset_ = static_cast<size_t>(at - begin_);
  }
  pos_ = end_;
  return false;
}

void Reader::skipWhitespace() {
  while (pos_ != end_ && isWhitespace(*pos_)) ++pos_;
}

std::string_view Reader::upcoming(int levels) {
  if (failed() || maxDepth_ - depth_ < levels) return {};
  skipWhitespace();
  return {pos_, static_cast<size_t>(end_ - pos_)};
}

void Reader::skipScanned(size_t bytes) { pos_ += std::min(bytes, static_cast<size_t>(end_ - pos_)); }

std::optional<Type> Reader::peek() {
  if (failed()) return std::nullopt;
  skipWhitespace();
  if (pos_ == end_) {
    fail(Error::unexpectedEnd, pos_);
    return std::nullopt;
  }
  const std::optional<Type> type = kValueStart[static_cast<unsigned char>(*pos_)];
  if (!type) fail(Error::unexpectedCharacter, pos_);
  return type;
}

bool Reader::expect(Type type) {
  if (error_ == Error::none) {
    skipWhitespace();
    if (pos_ != end_ && kValueStart[static_cast<unsigned char>(*pos_)] == type) return true;
  }
  const std::optional<Type> next = peek();
  if (!next) return false;
  if (*next != type) return fail(Error::typeMismatch, pos_);
  return true;
}

bool Reader::beginObject() {
  if (!expect(Type::object)) return false;
  if (depth_ >= maxDepth_) return fail(Error::tooDeep, pos_);
  ++depth_;
  ++pos_;
  first_ = true;
  return true;
}

bool Reader::beginArray() {
  if (!expect(Type::array)) return false;
  if (depth_ >= maxDepth_) return fail(Error::tooDeep, pos_);
  ++depth_;
  ++pos_;
  first_ = true;
  return true;
}

bool Reader::nextMember(std::string_view& key) {
  if (failed()) return false;
  skipWhitespace();
  if (pos_ == end_) return fail(Error::unexpectedEnd, pos_);
  if (*pos_ == '}') {
    ++pos_;
    --depth_;
    first_ = false;
    return false;
  }
  if (!first_) {
    if (*pos_ != ',') return fail(Error::unexpectedCharacter, pos_);
    ++pos_;
    skipWhitespace();
    if (pos_ == end_) return fail(Error::unexpectedEnd, pos_);
  }
  first_ = false;
  if (*pos_ != '"') return fail(Error::unexpectedCharacter, pos_);
  std::string_view raw;
  bool escaped = false;
  bool ascii = true;
  if (!scanString(raw, escaped, ascii)) return false;
  key = escaped ? unescape(raw) : raw;
  skipWhitespace();
  if (pos_ == end_) return fail(Error::unexpectedEnd, pos_);
  if (*pos_ != ':') return fail(Error::unexpectedCharacter, pos_);
  ++pos_;
  return true;
}

bool Reader::nextElement() {
  if (failed()) return false;
  skipWhitespace();
  if (pos_ == end_) return fail(Error::unexpectedEnd, pos_);
  if (*pos_ == ']') {
    ++pos_;
    --depth_;
    first_ = false;
    return false;
  }
  if (!first_) {
    if (*pos_ != ',') return fail(Error::unexpectedCharacter, pos_);
    ++pos_;
  }
  first_ = false;
  return true;
}

bool Reader::scanString(std::string_view& raw, bool& escaped, bool& ascii) {
  Fault fault;
  const char* const after = scanStringAt(pos_, end_, raw, escaped, ascii, fault);
  if (after == nullptr) return fail(fault.error, fault.at);
  pos_ = after;
  return true;
}

std::string_view Reader::unescape(std::string_view raw) {
  // The text was checked by scanString: every escape is complete and every pair whole.
  scratch_.clear();
  scratch_.reserve(raw.size());
  const char* p = raw.data();
  const char* const end = p + raw.size();
  while (p != end) {
    const char* run = p;
    while (p != end && *p != '\\') ++p;
    scratch_.append(run, static_cast<size_t>(p - run));
    if (p == end) break;
    const char kind = p[1];
    p += 2;
    switch (kind) {
      case 'b':
        scratch_.push_back('\b');
        break;
      case 'f':
        scratch_.push_back('\f');
        break;
      case 'n':
        scratch_.push_back('\n');
        break;
      case 'r':
        scratch_.push_back('\r');
        break;
      case 't':
        scratch_.push_back('\t');
        break;
      case 'u': {
        uint32_t codePoint = static_cast<uint32_t>(hex4(p));
        p += 4;
        if (isHighSurrogate(static_cast<int>(codePoint))) {
          const uint32_t low = static_cast<uint32_t>(hex4(p + 2));
          p += 6;
          codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(scratch_, codePoint);
        break;
      }
      default:  // '"', '\\', '/'
        scratch_.push_back(kind);
        break;
    }
  }
  return scratch_;
}

bool Reader::readString(std::string_view& out) {
  if (!expect(Type::string)) return false;
  std::string_view raw;
  bool escaped = false;
  bool ascii = true;
  if (!scanString(raw, escaped, ascii)) return false;
  out = escaped ? unescape(raw) : raw;
  return true;
}

QString textFromUtf8(std::string_view utf8) {
  const auto size = static_cast<qsizetype>(utf8.size());
  if (!utf8.starts_with("\xEF\xBB\xBF")) return QString::fromUtf8(utf8.data(), size);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(utf8.data(), size));
}

bool Reader::readString(QString& out) {
  if (!expect(Type::string)) return false;
  std::string_view raw;
  bool escaped = false;
  bool ascii = true;
  if (!scanString(raw, escaped, ascii)) return false;
  if (escaped) raw = unescape(raw);
  const auto size = static_cast<qsizetype>(raw.size());
  // ASCII is Latin-1 too, and that conversion is the cheapest way to a QString.
  out = ascii && !escaped ? QString::fromLatin1(raw.data(), size) : textFromUtf8(raw);
  return true;
}

bool Reader::readNumber(Number& out) {
  if (!expect(Type::number)) return false;
  Fault fault;
  const char* const after = scanNumberAt<Want::number>(pos_, end_, &out, fault);
  if (after == nullptr) return fail(fault.error, fault.at);
  pos_ = after;
  return true;
}

bool Reader::readBool(bool& out) {
  if (!expect(Type::boolean)) return false;
  const auto left = static_cast<size_t>(end_ - pos_);
  if (left >= 4 && std::memcmp(pos_, "true", 4) == 0) {
    out = true;
    pos_ += 4;
    return true;
  }
  if (left >= 5 && std::memcmp(pos_, "false", 5) == 0) {
    out = false;
    pos_ += 5;
    return true;
  }
  return fail(Error::invalidLiteral, pos_);
}

bool Reader::readNull() {
  if (!expect(Type::null)) return false;
  if (end_ - pos_ >= 4 && std::memcmp(pos_, "null", 4) == 0) {
    pos_ += 4;
    return true;
  }
  return fail(Error::invalidLiteral, pos_);
}

bool Reader::skipValue() {
  const std::optional<Type> type = peek();
  if (!type) return false;
  switch (*type) {
    case Type::object: {
      if (!beginObject()) return false;
      std::string_view key;
      while (nextMember(key)) {
        if (!skipValue()) return false;
      }
      return !failed();
    }
    case Type::array:
      if (!beginArray()) return false;
      while (nextElement()) {
        if (!skipValue()) return false;
      }
      return !failed();
    case Type::string: {
      std::string_view raw;
      bool escaped = false;
      bool ascii = true;
      return scanString(raw, escaped, ascii);
    }
    case Type::number: {
      Number number;
      return readNumber(number);
    }
    case Type::boolean: {
      bool value = false;
      return readBool(value);
    }
    case Type::null:
      return readNull();
  }
  return false;
}

bool Reader::finish() {
  if (failed()) return false;
  if (depth_ != 0) return fail(Error::unexpectedEnd, pos_);
  skipWhitespace();
  if (pos_ != end_) return fail(Error::trailingInput, pos_);
  return true;
}

// ---- Writer ----

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Escapes for the ASCII range: 0 writes the byte itself, a letter writes backslash and the
// letter, 'u' writes \u00XX.
constexpr std::array<char, 128> kEscape = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 0x20; ++c) table[static_cast<size_t>(c)] = 'u';
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

char* writeEscapedAscii(char* p, char c) {
  const char kind = kEscape[static_cast<unsigned char>(c)];
  if (kind == 0) {
    *p++ = c;
  } else if (kind == 'u') {
    std::memcpy(p, "\\u00", 4);
    p[4] = kHexDigits[(c >> 4) & 0xF];
    p[5] = kHexDigits[c & 0xF];
    p += 6;
  } else {
    p[0] = '\\';
    p[1] = kind;
    p += 2;
  }
  return p;
}

// A finite double in the shortest text that reads back to it. The digits come from
// std::to_chars; their layout is fixed-point unless the exponent form is shorter, counting a
// two-digit exponent at least ("1e+21", "1e-07").
char* writeDouble(char* p, double value) {
  // Whole numbers a double holds exactly are written as integers.
  constexpr double kExactLimit = 9007199254740992.0;  // 2^53
  if (value >= -kExactLimit && value <= kExactLimit && std::trunc(value) == value) {
    if (value == 0.0 && std::signbit(value)) {
      std::memcpy(p, "-0", 2);
      return p + 2;
    }
    return std::to_chars(p, p + 24, static_cast<int64_t>(value)).ptr;
  }

  char buffer[40];
  const char* const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const char* q = buffer;
  if (*q == '-') {
    *p++ = '-';
    ++q;
  }
  // Shortest scientific form: d[.ddd]e[+-]XX
  char digits[20];
  int digitCount = 0;
  for (; *q != 'e'; ++q) {
    if (*q != '.') digits[digitCount++] = *q;
  }
  ++q;
  const bool negativeExponent = *q == '-';
  ++q;
  int exponent = 0;
  for (; q != end; ++q) exponent = exponent * 10 + (*q - '0');
  if (negativeExponent) exponent = -exponent;

  const int point = exponent + 1;  // digits before the decimal point in fixed-point form
  // What the exponent form costs over the fixed-point one: "e", sign and two digits, less
  // the decimal point that only one of the forms needs.
  int bias = 4;
  if (digitCount <= point && digitCount > 1) {
    ++bias;
  } else if (digitCount == 1 && point <= 0) {
    --bias;
  }
  const bool fixed = point <= 0 ? 1 - point <= bias : point <= digitCount ? true : point <= digitCount + bias;

  if (fixed) {
    if (point <= 0) {
      *p++ = '0';
      *p++ = '.';
      for (int i = 0; i < -point; ++i) *p++ = '0';
      std::memcpy(p, digits, static_cast<size_t>(digitCount));
      p += digitCount;
    } else if (point >= digitCount) {
      std::memcpy(p, digits, static_cast<size_t>(digitCount));
      p += digitCount;
      for (int i = digitCount; i < point; ++i) *p++ = '0';
    } else {
      std::memcpy(p, digits, static_cast<size_t>(point));
      p += point;
      *p++ = '.';
      std::memcpy(p, digits + point, static_cast<size_t>(digitCount - point));
      p += digitCount - point;
    }
    return p;
  }
  *p++ = digits[0];
  if (digitCount > 1) {
    *p++ = '.';
    std::memcpy(p, digits + 1, static_cast<size_t>(digitCount - 1));
    p += digitCount - 1;
  }
  *p++ = 'e';
  *p++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) *p++ = '0';
  return std::to_chars(p, p + 4, magnitude).ptr;
}

}  // namespace

Writer::Writer(qsizetype expectedSize) { out_.resize(std::max<qsizetype>(expectedSize, 64)); }

char* Writer::room(qsizetype bytes) {
  if (out_.size() - size_ < bytes) out_.resize(std::max(out_.size() * 2, size_ + bytes));
  return out_.data() + size_;
}

void Writer::put(char c) {
  *room(1) = c;
  ++size_;
}

void Writer::separate() {
  if (comma_) put(',');
  comma_ = false;
}

void Writer::beginObject() {
  separate();
  put('{');
}

void Writer::endObject() {
  put('}');
  comma_ = true;
}

void Writer::beginArray() {
  separate();
  put('[');
}

void Writer::endArray() {
  put(']');
  comma_ = true;
}

void Writer::key(std::string_view utf8) {
  separate();
  putUtf8String(utf8);
  put(':');
}

void Writer::key(QStringView text) {
  string(text);
  put(':');
  comma_ = false;
}

void Writer::putUtf8String(std::string_view utf8) {
  char* const start = room(static_cast<qsizetype>(utf8.size()) * 6 + 2);
  char* p = start;
  *p++ = '"';
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      *p++ = c;
    } else {
      p = writeEscapedAscii(p, c);
    }
  }
  *p++ = '"';
  size_ += p - start;
}

void Writer::string(std::string_view utf8) {
  separate();
  putUtf8String(utf8);
  comma_ = true;
}

void Writer::string(QStringView text) {
  separate();
  // At most 6 bytes per UTF-16 unit: "\u001f", or 3 bytes of UTF-8.
  char* const start = room(text.size() * 6 + 2);
  char* p = start;
  *p++ = '"';
  const char16_t* u = text.utf16();
  const char16_t* const end = u + text.size();
  while (u != end) {
    const char16_t c = *u++;
    if (c < 0x80) {
      p = writeEscapedAscii(p, static_cast<char>(c));
    } else if (c < 0x800) {
      *p++ = static_cast<char>(0xC0 | (c >> 6));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (isHighSurrogate(c) && u != end && isLowSurrogate(*u)) {
      const uint32_t codePoint = 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (*u++ - 0xDC00u);
      *p++ = static_cast<char>(0xF0 | (codePoint >> 18));
      *p++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
      *p++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
      // Half a pair is no character: it becomes U+FFFD, as in any UTF-8 conversion, so
      // that what is written can always be read.
      std::memcpy(p, "\xEF\xBF\xBD", 3);
      p += 3;
    } else {
      *p++ = static_cast<char>(0xE0 | (c >> 12));
      *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  *p++ = '"';
  size_ += p - start;
  comma_ = true;
}

void Writer::number(double value) {
  separate();
  comma_ = true;
  if (!std::isfinite(value)) {
    ok_ = false;
    return;
  }
  char* const start = room(48);
  size_ += writeDouble(start, value) - start;
}

void Writer::integer(int64_t value) {
  separate();
  char* const start = room(24);
  size_ += std::to_chars(start, start + 24, value).ptr - start;
  comma_ = true;
}

void Writer::boolean(bool value) {
  separate();
  const std::string_view text = value ? "true" : "false";
  std::memcpy(room(static_cast<qsizetype>(text.size())), text.data(), text.size());
  size_ += static_cast<qsizetype>(text.size());
  comma_ = true;
}

void Writer::null() {
  separate();
  std::memcpy(room(4), "null", 4);
  size_ += 4;
  comma_ = true;
}

QByteArray Writer::take() {
  if (!ok_) {
    out_.clear();
    return {};
  }
  out_.resize(size_);
  QByteArray result = std::move(out_);
  out_ = QByteArray();
  size_ = 0;
  return result;
}

}  // namespace tamsindor::json
