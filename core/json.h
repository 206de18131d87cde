#pragma once
// A small, strict JSON reader and writer for the stored values.
//
// Reader: a pull parser over UTF-8 text. It checks the whole grammar as it goes: no comments,
// no trailing commas, no leading '+', '.' or zeros in numbers, no raw control characters in
// strings, no unknown escapes, no unpaired UTF-16 surrogates, well-formed UTF-8 only. Nesting
// is limited (kMaxDepth) and numbers beyond the range of a double are refused, never read as
// an infinity or as 0. A leading UTF-8 byte order mark is passed over. Callers walk an object
// member by member, so a decoder looks at each key once and builds each string straight from
// the input.
//
// The reader fails at the first fault and stays failed: every later call answers false (or
// none), and error() / errorOffset() say what was wrong and where.
//
// Writer: compact JSON (no spaces, no line breaks), members in exactly the order the caller
// writes them. A whole number of magnitude up to 2^53 is written as an integer ("3", not
// "3.0"); any other double in the shortest text that reads back to the same bits, as
// fixed-point or with an exponent ("1e+21", "1e-07"), whichever is shorter; negative zero as
// "-0". Strings are escaped as a standard encoder does: quote, backslash and the control
// characters; everything else is written as UTF-8. A NaN or an infinity cannot be written:
// the writer then reports failure and hands out empty data, never a document with a hole.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsindor::json {

// Deeper documents are refused rather than risk the reader's stack.
inline constexpr int kMaxDepth = 1024;

enum class Type { null, boolean, number, string, array, object };

enum class Error {
  none,
  unexpectedEnd,        // the text stops inside a value
  unexpectedCharacter,  // a byte where the grammar allows none of its kind
  invalidLiteral,       // t..., f..., n... that is not true, false or null
  invalidNumber,        // a number outside the grammar ("01", "1.", ".5", "+1", "1e")
  numberOutOfRange,     // a number beyond the double range, either way (1e400, 1e-400)
  invalidEscape,        // an escape other than \" \\ \/ \b \f \n \r \t \uXXXX
  invalidSurrogate,     // a \u escape that is half of a surrogate pair, alone
  invalidUtf8,          // bytes that are not well-formed UTF-8
  controlCharacter,     // a raw byte below 0x20 inside a string
  tooDeep,              // more than kMaxDepth nested arrays and objects
  trailingInput,        // anything but whitespace after the value
  typeMismatch,         // the caller asked for a value of another type
};

// A short English description of an error, for logs.
QString errorText(Error error);

// UTF-8 as text, exactly: a leading U+FEFF stays a character of the text (QString::fromUtf8
// would pass over it as a byte order mark).
QString textFromUtf8(std::string_view utf8);

// A number as read: the nearest double, and the exact whole number when there is one within
// the 64-bit range ("3", "3.0" and "3e0" are 3; "3.5" and "1e19" have none).
struct Number {
  double value = 0.0;
  std::optional<int64_t> integer;
};

// The text must outlive the reader.
class Reader {
 public:
  explicit Reader(std::string_view text, int maxDepth = kMaxDepth);
  explicit Reader(const QByteArray& text, int maxDepth = kMaxDepth)
      : Reader(std::string_view(text.constData(), static_cast<size_t>(text.size())), maxDepth) {}
  // The reader points into the text: a temporary would be gone before the first read.
  explicit Reader(QByteArray&& text, int maxDepth = kMaxDepth) = delete;

  // The type of the next value, after any whitespace; none (and failed) at the end of the
  // text or at a byte that starts no value. Consumes nothing.
  std::optional<Type> peek();

  // Enter an object or array; false (failed) when the next value is not one.
  bool beginObject();
  bool beginArray();
  // The next member of the object just entered: true with its key (escapes resolved), and the
  // caller then reads or skips exactly one value. False after the closing brace, which it
  // consumes, or when the text is malformed (then failed() is true).
  bool nextMember(std::string_view& key);
  // The same for an array: true when an element follows and must be read or skipped.
  bool nextElement();

  // The next string value. The view form holds UTF-8 with escapes resolved; it points into
  // the text or into the reader, and stays valid until the next call on the reader.
  bool readString(QString& out);
  bool readString(std::string_view& out);
  bool readNumber(Number& out);
  bool readBool(bool& out);
  bool readNull();
  // Reads the next value of whatever type, checking it in full, and drops it.
  bool skipValue();
  // After the top-level value: true when only whitespace is left.
  bool finish();

  // For a decoder's fast path over text in the one form it expects (what Writer writes): the
  // text from the next value on, which the caller checks with the scan functions below, and then
  // moves past with skipScanned(). Empty when the reader has failed or when a value there could
  // not hold `levels` more levels of nesting (the reader would refuse it as too deep). Where the
  // text is not in the expected form, the caller skips nothing and reads it with the calls above.
  std::string_view upcoming(int levels = 0);
  // Moves past `bytes` of upcoming(), which the caller found to be whole values and separators
  // as the reader would read them.
  void skipScanned(size_t bytes);

  bool failed() const { return error_ != Error::none; }
  Error error() const { return error_; }
  // Byte offset into the text at which the fault was found.
  size_t errorOffset() const { return errorOffset_; }

 private:
  bool fail(Error error, const char* at);
  bool expect(Type type);
  void skipWhitespace();
  // Checks the string at pos_ and moves past it: `raw` gets the bytes between the quotes.
  bool scanString(std::string_view& raw, bool& escaped, bool& ascii);
  // Resolves the escapes of a checked string into scratch_.
  std::string_view unescape(std::string_view raw);

  const char* begin_;
  const char* pos_;
  const char* end_;
  int maxDepth_;
  int depth_ = 0;
  bool first_ = false;  // no member or element of the container just entered has been read
  Error error_ = Error::none;
  size_t errorOffset_ = 0;
  std::string scratch_;
};

// The checks the reader is made of, for a decoder's fast path: each looks at the value that
// starts at p (no whitespace before it) exactly as the reader does, and returns where it ends, or
// null where the reader would fail.
namespace scan {
// A string (p at its opening quote): `raw` gets the bytes between the quotes, escapes unresolved;
// `escaped` and `ascii` say whether it holds escapes and bytes beyond ASCII.
const char* string(const char* p, const char* end, std::string_view& raw, bool& escaped, bool& ascii);
// A number, with the double Reader::readNumber() gives it.
const char* number(const char* p, const char* end, double& out);
// A number checked as Reader::readNumber() checks it (well-formed, within the range of a
// double), its value not worked out where nothing hangs on it.
const char* checkNumber(const char* p, const char* end);
}  // namespace scan

class Writer {
 public:
  // `expectedSize` is a hint for the first allocation.
  explicit Writer(qsizetype expectedSize = 256);

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // A member name; its value follows with the next call.
  void key(std::string_view utf8);
  void key(QStringView text);

  void string(QStringView text);
  // UTF-8 text, written as given apart from escapes.
  void string(std::string_view utf8);
  // Fails the writer for NaN and the infinities.
  void number(double value);
  void integer(int64_t value);
  void boolean(bool value);
  void null();

  bool ok() const { return ok_; }
  // The document; empty when a value could not be written. The writer is spent afterwards.
  QByteArray take();

 private:
  char* room(qsizetype bytes);
  void separate();
  void put(char c);
  void putUtf8String(std::string_view utf8);

  QByteArray out_;
  qsizetype size_ = 0;
  bool comma_ = false;  // a value has been written at this level and another may follow
  bool ok_ = true;
};

}  // namespace tamsindor::json
