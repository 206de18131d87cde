/*
 * Checks the JSON reader, the writer and the scanners for numbers and strings, then the codecs
 * that turn records, summaries, overrides and snapshots into JSON and back. The reader hands out
 * one value at a time and the writer takes one at a time; the helpers below join or wrap them so
 * that a test can compare whole texts. A reader that has met a fault fails from then on and keeps
 * its first error, so callers test it at the end of a walk. Doubles are compared by their bits
 * where the sign of zero or the last digit matters. Random inputs come from fixed seeds, so a
 * failing run repeats.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/codec.h"
#include "core/codec_user.h"
#include "core/shared_store.h"
#include "core/json.h"

using namespace tamsindor;

namespace {

// With == the values 0.0 and -0.0 are equal and NaN differs from itself. Comparing the bytes tells
// the two zeros apart.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Copies one value from the reader to the writer, whatever it is.
bool copyValue(json::Reader& in, json::Writer& out) {
  // peek leaves the value in place, so the matching read below still starts at it. It gives
  // nothing once the reader has failed.
  const std::optional<json::Type> type = in.peek();
  if (!type) return false;
  switch (*type) {
    case json::Type::object: {
      if (!in.beginObject()) return false;
      out.beginObject();
      std::string_view key;
      while (in.nextMember(key)) {
        // The key is a view that owns no bytes, so it goes to the writer before the reader moves
        // on to the value.
        out.key(key);
        if (!copyValue(in, out)) return false;
      }
      out.endObject();
      // nextMember returns false at the closing brace and on a fault alike; failed() tells which
      // of the two ended the loop. The array case below does the same for nextElement.
      return !in.failed();
    }
    case json::Type::array:
      if (!in.beginArray()) return false;
      out.beginArray();
      while (in.nextElement()) {
        if (!copyValue(in, out)) return false;
      }
      out.endArray();
      return !in.failed();
    case json::Type::string: {
      QString text;
      if (!in.readString(text)) return false;
      out.string(QStringView(text));
      return true;
    }
    case json::Type::number: {
      json::Number number;
      if (!in.readNumber(number)) return false;
      // Whole numbers beyond 2^53 keep every digit as integers; -0 keeps its sign as a double.
      if (number.integer && !(number.value == 0.0 && std::signbit(number.value))) {
        // For example, 9007199254740993 passes through unchanged here, while its nearest double
        // would be written as 9007199254740992.
        out.integer(*number.integer);
      } else {
        out.number(number.value);
      }
      return true;
    }
    case json::Type::boolean: {
      bool value = false;
      if (!in.readBool(value)) return false;
      out.boolean(value);
      return true;
    }
    case json::Type::null:
      if (!in.readNull()) return false;
      out.null();
      return true;
  }
  // Each case above returns, so this is reached only by a type outside them.
  return false;
}

// The document read and written again, compact; none when it does not read.
std::optional<QByteArray> rewrite(const QByteArray& text) {
  json::Reader in(text);
  json::Writer out;
  // copyValue stops at the end of the first value, so without finish() a text such as [1] x would
  // count as read.
  if (!copyValue(in, out) || !in.finish()) return std::nullopt;
  return out.take();
}

// Accepts a text that is one number and nothing more: 1 2 gives no result because finish() finds
// the second value. The scanner tests use this as their reference for what the reader accepts.
std::optional<json::Number> readOneNumber(const QByteArray& text) {
  json::Reader in(text);
  json::Number number;
  if (!in.readNumber(number) || !in.finish()) return std::nullopt;
  return number;
}

QByteArray written(double value) {
  json::Writer out;
  out.number(value);
  return out.take();
}

QByteArray writtenString(const QString& text) {
  json::Writer out;
  out.string(QStringView(text));
  return out.take();
}

// Gives the string with its escapes resolved, or nothing when the text is malformed or goes on
// after the closing quote.
std::optional<QString> readOneString(const QByteArray& text) {
  json::Reader in(text);
  QString value;
  if (!in.readString(value) || !in.finish()) return std::nullopt;
  return value;
}

// nested(2) is [[]], so the argument is the number of arrays open at the deepest point.
QByteArray nested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

}  // namespace

TEST(Json, ReadsTheWholeGrammarAndWritesItCompact) {
  struct Case {
    const char* text;
    const char* compact;
  };
  // Whitespace is dropped and values come out in the writer's own spelling, whatever the input
  // used: 1E2 becomes 100, 0.5e-1 becomes 0.05, and an escaped slash loses its backslash.
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "[]"},
      {" \t\r\n[ 1 , 2 ]\n", "[1,2]"},
      {"{ \"a\" : [ true , false , null ] , \"b\" : { } }", "{\"a\":[true,false,null],\"b\":{}}"},
      {"[[[[]]],{\"x\":[{}]}]", "[[[[]]],{\"x\":[{}]}]"},
      {"\"text\"", "\"text\""},
      {"0", "0"},
      {"-12", "-12"},
      {"true", "true"},
      {"null", "null"},
      {"{\"\":\"\"}", "{\"\":\"\"}"},
      // Members keep their order, duplicates included: choosing one is the caller's business.
      {"{\"b\":1,\"a\":2,\"b\":3}", "{\"b\":1,\"a\":2,\"b\":3}"},
      {"[1.0,1E2,1e+2,-0.0,0.5e-1]", "[1,100,100,-0,0.05]"},
      {"[\"\\u0041\\/\\\"\"]", "[\"A/\\\"\"]"},
      // A byte order mark before the value is passed over.
      {"\xEF\xBB\xBF[1]", "[1]"},
  };
  for (const Case& c : cases) {
    const std::optional<QByteArray> out = rewrite(c.text);
    // Stops the test here on a failed read, because the next lines dereference the result.
    ASSERT_TRUE(out.has_value()) << c.text;
    EXPECT_EQ(*out, QByteArray(c.compact)) << c.text;
    // Compact output reads back to itself.
    EXPECT_EQ(rewrite(*out), out) << c.text;
  }
  // Nesting up to the limit reads; one level more does not.
  EXPECT_TRUE(rewrite(nested(json::kMaxDepth)).has_value());
  const QByteArray tooDeep = nested(json::kMaxDepth + 1);
  json::Reader deep(tooDeep);
  // Goes to the reader directly, since rewrite reports failure without saying which error caused
  // it. Skipping a value is bound by the same depth limit as reading it.
  EXPECT_FALSE(deep.skipValue());
  EXPECT_EQ(deep.error(), json::Error::tooDeep);
}

TEST(Json, RefusesMalformedTextWithTheFault) {
  struct Case {
    // Two of the cases hold a NUL byte and pass their length explicitly. A QByteArray made from a
    // bare literal would end at the NUL, and the byte under test would be lost.
    QByteArray text;
    json::Error error;
  };
  using E = json::Error;
  // The first character decides what a token is taken for. [+1], [True] and [NaN] start like no
  // JSON value and give unexpectedCharacter, while [-a] has begun a number and [tru] a literal, so
  // they fail as those. In [01] the 0 is already a complete number and the 1 is the surprise. A
  // number too small for a double, such as 1e-400, is refused instead of becoming zero.
  const Case cases[] = {
      {"", E::unexpectedEnd},
      {"  \n", E::unexpectedEnd},
      {"[", E::unexpectedEnd},
      {"[1", E::unexpectedEnd},
      {"{\"a\"", E::unexpectedEnd},
      {"{\"a\":", E::unexpectedEnd},
      {"[\"abc", E::unexpectedEnd},
      {"[1,]", E::unexpectedCharacter},
      {"[,1]", E::unexpectedCharacter},
      {"{,}", E::unexpectedCharacter},
      {"{\"a\":1,}", E::unexpectedCharacter},
      {"{\"a\" 1}", E::unexpectedCharacter},
      {"{\"a\":1 \"b\":2}", E::unexpectedCharacter},
      {"{1:1}", E::unexpectedCharacter},
      {"{'a':1}", E::unexpectedCharacter},
      {"[1}", E::unexpectedCharacter},
      {"[01]", E::unexpectedCharacter},
      {"[.5]", E::unexpectedCharacter},
      {"[+1]", E::unexpectedCharacter},
      {"[True]", E::unexpectedCharacter},
      {"[NaN]", E::unexpectedCharacter},
      {"[Infinity]", E::unexpectedCharacter},
      {"[\f1]", E::unexpectedCharacter},
      {"[-]", E::invalidNumber},
      {"[-a]", E::invalidNumber},
      {"[1.]", E::invalidNumber},
      {"[1.e5]", E::invalidNumber},
      {"[1e]", E::invalidNumber},
      {"[1e+]", E::invalidNumber},
      {"[-Infinity]", E::invalidNumber},
      {"[1e400]", E::numberOutOfRange},
      {"[-1.8e308]", E::numberOutOfRange},
      {"[1e-400]", E::numberOutOfRange},
      {"[2e-324]", E::numberOutOfRange},
      {"[tru]", E::invalidLiteral},
      {"[nul]", E::invalidLiteral},
      {"[fals", E::invalidLiteral},
      {"[\"\\a\"]", E::invalidEscape},
      {"[\"\\U0041\"]", E::invalidEscape},
      {"[\"\\x41\"]", E::invalidEscape},
      {"[\"\\u12\"]", E::invalidEscape},
      {"[\"\\uZZZZ\"]", E::invalidEscape},
      {"[\"\\ud834\\uZZZZ\"]", E::invalidEscape},
      {"[\"\\ud800\"]", E::invalidSurrogate},
      {"[\"\\udc00\"]", E::invalidSurrogate},
      {"[\"\\ud800x\"]", E::invalidSurrogate},
      {"[\"\\ud800\\u0041\"]", E::invalidSurrogate},
      {"[\"\\ud800\\ud800\"]", E::invalidSurrogate},
      {"[\"\\udd1e\\ud834\"]", E::invalidSurrogate},
      {"[\"a\x01\"]", E::controlCharacter},
      {"[\"tab\there\"]", E::controlCharacter},
      {QByteArray("[\"\0\"]", 5), E::controlCharacter},
      {"[\"\xff\"]", E::invalidUtf8},
      {"[\"\x80\"]", E::invalidUtf8},
      {"[\"\xC0\xAF\"]", E::invalidUtf8},          // overlong '/'
      {"[\"\xE0\x80\x80\"]", E::invalidUtf8},      // overlong NUL
      {"[\"\xED\xA0\x80\"]", E::invalidUtf8},      // an encoded surrogate
      {"[\"\xF4\x90\x80\x80\"]", E::invalidUtf8},  // beyond U+10FFFF
      {"[\"\xE2\x82\"]", E::invalidUtf8},          // cut short
      {"[\"\xC3\"", E::invalidUtf8},
      {"[1] x", E::trailingInput},
      {"{}{}", E::trailingInput},
      {"1 2", E::trailingInput},
      {QByteArray("[1]\0", 4), E::trailingInput},
  };
  for (const Case& c : cases) {
    json::Reader in(c.text);
    // skipValue accepts the leading value of [1] x, and finish() then finds the rest. It is called
    // only after a good skip, so an earlier error is the one reported.
    const bool read = in.skipValue() && in.finish();
    EXPECT_FALSE(read) << c.text.constData();
    EXPECT_EQ(in.error(), c.error) << c.text.toPercentEncoding().constData() << " gave "
                                   << json::errorText(in.error()).toStdString();
    // The offset may equal the size, because a text that ends too soon fails just past its last
    // byte. For the empty text both are 0.
    EXPECT_LE(in.errorOffset(), static_cast<size_t>(c.text.size()));
  }

  // The offset points at the fault.
  const QByteArray broken = "{\"a\":[1,2,x]}";
  json::Reader in(broken);
  EXPECT_FALSE(in.skipValue());
  // Counting bytes from 0, the bracket is at 5, the 1 at 6, the 2 at 8 and the x at 10.
  EXPECT_EQ(in.errorOffset(), 10u);
}

TEST(Json, ReaderWalksObjectsAndStaysFailedAfterAFault) {
  // One key is spelled with an escape and must arrive as name. The members inside skip must not
  // show up among the outer keys.
  const QByteArray text = R"( {"id":"x","skip":{"a":[1,{"b":null}],"c":"\u00e9"},"n\u0061me":"Editor","n":-3})";
  json::Reader in(text);
  ASSERT_TRUE(in.beginObject());
  std::vector<std::string> keys;
  QString name;
  json::Number n;
  std::string_view key;
  while (in.nextMember(key)) {
    // Copied into a string because the view is given a new key on the next round.
    keys.emplace_back(key);
    if (key == "name") {
      ASSERT_TRUE(in.readString(name));
    } else if (key == "n") {
      ASSERT_TRUE(in.readNumber(n));
    } else {
      // Every branch consumes its member's value, so the next call to nextMember starts behind it.
      ASSERT_TRUE(in.skipValue());
    }
  }
  // The loop also ends on a fault, so a clean end has to be checked separately.
  EXPECT_FALSE(in.failed());
  EXPECT_TRUE(in.finish());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "skip", "name", "n"}));
  EXPECT_EQ(name, QStringLiteral("Editor"));
  EXPECT_EQ(n.integer, std::optional<int64_t>(-3));

  // Asking for a type the value does not have is a fault, and every later call fails too.
  const QByteArray mixed = R"(["text", 1])";
  json::Reader wrong(mixed);
  ASSERT_TRUE(wrong.beginArray());
  ASSERT_TRUE(wrong.nextElement());
  EXPECT_EQ(wrong.peek(), std::optional<json::Type>(json::Type::string));
  json::Number number;
  EXPECT_FALSE(wrong.readNumber(number));
  EXPECT_EQ(wrong.error(), json::Error::typeMismatch);
  // Offset 1 is the opening quote: the fault lies at the start of the value that has the wrong
  // type.
  EXPECT_EQ(wrong.errorOffset(), 1u);
  EXPECT_FALSE(wrong.peek().has_value());
  EXPECT_FALSE(wrong.nextElement());
  EXPECT_FALSE(wrong.skipValue());
  EXPECT_FALSE(wrong.finish());
  // The calls in between failed as well, yet the first error is still the one reported.
  EXPECT_EQ(wrong.error(), json::Error::typeMismatch);
}

TEST(Json, StringsUnescapeAndEscapeLikeAStandardEncoder) {
  struct Read {
    QByteArray text;
    QString value;
  };
  // Hex digits may be in either case, and two escapes that form a surrogate pair give one
  // character. The byte 0x7F may stand unescaped, although the control characters below 0x20 may
  // not.
  const Read reads[] = {
      {R"("\" \\ \/ \b \f \n \r \t")", QStringLiteral("\" \\ / \b \f \n \r \t")},
      {R"("\u00e9\u00E9")", QStringLiteral("\u00E9\u00E9")},
      {"\"\xC3\xA9\xE2\x82\xAC\"", QStringLiteral("\u00E9\u20AC")},
      {R"("\ud834\udd1e")", QString::fromUtf8("\xF0\x9D\x84\x9E")},
      {R"("\uD834\uDD1E")", QString::fromUtf8("\xF0\x9D\x84\x9E")},
      {"\"\xF0\x9F\x98\x80\"", QString::fromUtf8("\xF0\x9F\x98\x80")},
      {R"("a\u0000b")", QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
      {"\"\x7F\xEF\xBF\xBF\"", QString(QChar(0x7F)) + QChar(0xFFFF)},
      {R"("")", QString()},
  };
  for (const Read& r : reads) {
    EXPECT_EQ(readOneString(r.text), std::optional<QString>(r.value)) << r.text.constData();
    // The UTF-8 view says the same.
    json::Reader in(r.text);
    std::string_view view;
    // This overload gives UTF-8 with the escapes already resolved, unlike json::scan::string,
    // which returns the bytes as they stand between the quotes.
    ASSERT_TRUE(in.readString(view));
    // The length comes from the view because one of the values has a NUL in the middle, where a C
    // string would end.
    EXPECT_EQ(QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())), r.value);
  }

  struct Write {
    QString value;
    QByteArray text;
  };
  const Write writes[] = {
      {QStringLiteral("plain / text"), "\"plain / text\""},
      {QStringLiteral("\"quoted\" \\ back"), R"("\"quoted\" \\ back")"},
      {QStringLiteral("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
      {QString(QChar(0)) + QChar(1) + QChar(0x1F) + QChar(0x7F), QByteArray("\"\\u0000\\u0001\\u001f\x7F\"")},
      {QStringLiteral("\u00E9\u2028\u20AC"), "\"\xC3\xA9\xE2\x80\xA8\xE2\x82\xAC\""},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), "\"\xF0\x9F\x98\x80\""},
      // Half a surrogate pair is no character: it is written as U+FFFD, so it reads back.
      {QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00), "\"\xEF\xBF\xBDx\xEF\xBF\xBD\""},
  };
  for (const Write& w : writes) {
    const QByteArray text = writtenString(w.value);
    EXPECT_EQ(text, w.text) << w.value.toStdString();
    // Asks only that the text reads, because the last case comes back with U+FFFD in place of its
    // half pairs and so differs from the value written.
    EXPECT_TRUE(readOneString(text).has_value()) << text.constData();
  }

  // Keys are escaped the same way, in either form.
  json::Writer out;
  out.beginObject();
  out.key(std::string_view("a\"b"));
  out.integer(1);
  out.key(QStringView(u"\u00E9\n"));
  out.integer(2);
  out.endObject();
  EXPECT_EQ(out.take(), QByteArray("{\"a\\\"b\":1,\"\xC3\xA9\\n\":2}"));
}

TEST(Json, NumbersReadExactly) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* text;
    double value;
    std::optional<int64_t> integer;
  };
  // value is the nearest double, and integer is filled when the number is whole and fits 64 signed
  // bits. So 120e-1 has the integer 12, while 2^63 has none, being one more than the largest.
  // 0e-400 is no range error, since zero digits make zero under any exponent, unlike 1e-400.
  const Case cases[] = {
      {"0.1", 0.1, std::nullopt},
      {"1e300", 1e300, std::nullopt},
      {"-2.5E-3", -2.5e-3, std::nullopt},
      {"762019234.123456789", 762019234.123456789, std::nullopt},
      {"5e-324", 5e-324, std::nullopt},
      {"2.2250738585072014e-308", 2.2250738585072014e-308, std::nullopt},
      {"1.7976931348623157e308", std::numeric_limits<double>::max(), std::nullopt},
      {"0.30000000000000004", 0.1 + 0.2, std::nullopt},
      // Integral numbers in any spelling have their whole value.
      {"3", 3.0, 3},
      {"3.0", 3.0, 3},
      {"1.2e1", 12.0, 12},
      {"120e-1", 12.0, 12},
      {"3.5", 3.5, std::nullopt},
      // Integers keep every digit even where a double cannot.
      {"9007199254740993", 9007199254740992.0, 9007199254740993},
      {"9223372036854775807", 9223372036854775807.0, kMax},
      {"-9223372036854775808", -9223372036854775808.0, kMin},
      // Beyond the 64-bit range they are doubles; -2^63 - 1 rounds to -2^63, which is whole.
      {"9223372036854775808", 9223372036854775808.0, std::nullopt},
      {"-9223372036854775809", -9223372036854775808.0, kMin},
      {"1e19", 1e19, std::nullopt},
      {"123456789012345678901234567890", 1.2345678901234568e29, std::nullopt},
      {"0e-400", 0.0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<json::Number> n = readOneNumber(c.text);
    ASSERT_TRUE(n.has_value()) << c.text;
    EXPECT_TRUE(sameBits(n->value, c.value)) << c.text << " read as " << n->value;
    EXPECT_EQ(n->integer, c.integer) << c.text;
  }
  // Negative zero keeps its sign as a double and is 0 as an integer.
  for (const char* text : {"-0", "-0.0", "-0e5"}) {
    const std::optional<json::Number> n = readOneNumber(text);
    ASSERT_TRUE(n.has_value()) << text;
    // The -0.0 in the source is a negative zero, and a comparison with == would let a positive
    // zero pass.
    EXPECT_TRUE(sameBits(n->value, -0.0)) << text;
    EXPECT_EQ(n->integer, std::optional<int64_t>(0)) << text;
  }
}

TEST(Json, NumbersWriteShortestAndReadBackBitForBit) {
  struct Case {
    double value;
    const char* text;
  };
  // The digits are the fewest that still read back to the same double. For 0.0001 the forms take 6
  // and 5 characters, so 1e-04 is written; for 0.00012 both take 7 and fixed-point stays. 2^63
  // needs 16 digits and is filled up with zeros to 9223372036854776000, which still reads as 2^63.
  const Case cases[] = {
      {0.1, "0.1"},
      {1e300, "1e+300"},
      {-0.0, "-0"},
      {0.0, "0"},
      {3.0, "3"},
      {-3600.5, "-3600.5"},
      {86490.25, "86490.25"},
      // Fixed-point unless the exponent form is shorter; a tie goes to fixed-point.
      {0.001, "0.001"},
      {0.0001, "1e-04"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {1e-7, "1e-07"},
      {1.25e-7, "1.25e-07"},
      {100000.0, "100000"},
      {9007199254740992.0, "9007199254740992"},
      {1e16, "1e+16"},
      {123456789012345680.0, "123456789012345680"},
      {1e21, "1e+21"},
      {9223372036854775808.0, "9223372036854776000"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {762019234.123456789, "762019234.1234568"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(c.value), QByteArray(c.text)) << c.text;
  }

  json::Writer integers;
  integers.beginArray();
  // integer() writes the digits without passing through a double, which could not hold the largest
  // value and would round it up to 2^63.
  integers.integer(std::numeric_limits<int64_t>::min());
  integers.integer(std::numeric_limits<int64_t>::max());
  integers.integer(0);
  integers.endArray();
  EXPECT_EQ(integers.take(), QByteArray("[-9223372036854775808,9223372036854775807,0]"));

  // Any finite double comes back with the same bits, whatever its magnitude.
  std::mt19937_64 random(20250307);
  for (int i = 0; i < 200000; ++i) {
    double value = 0.0;
    const uint64_t bits = random();
    // Even rounds use the random bits as a double directly. That reaches the extremes of the range
    // and also gives some NaNs and infinities, which are skipped below.
    std::memcpy(&value, &bits, sizeof value);
    // Odd rounds stay closer to everyday sizes. The top 53 bits convert to a double exactly and
    // are then scaled by a power of two from -64 to 63.
    if (i % 2 == 1) value = std::ldexp(static_cast<double>(bits >> 11), static_cast<int>(bits % 128) - 64);
    // The writer refuses non-finite values, so they have no text to read back.
    if (!std::isfinite(value)) continue;
    const QByteArray text = written(value);
    const std::optional<json::Number> back = readOneNumber(text);
    ASSERT_TRUE(back.has_value()) << text.constData();
    ASSERT_TRUE(sameBits(back->value, value)) << text.constData();
  }
}

TEST(Json, WriterKeepsTheCallersOrderAndRefusesNonFiniteNumbers) {
  json::Writer out;
  out.beginObject();
  out.key("zeta");
  out.beginArray();
  out.string(std::string_view("a"));
  out.beginObject();
  out.endObject();
  out.null();
  out.endArray();
  out.key("alpha");
  out.boolean(false);
  out.key("mid");
  out.number(1.5);
  out.endObject();
  EXPECT_TRUE(out.ok());
  EXPECT_EQ(out.take(), QByteArray(R"({"zeta":["a",{},null],"alpha":false,"mid":1.5})"));

  for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}) {
    json::Writer w;
    w.beginArray();
    w.number(1.0);
    // One refused number spoils the whole document. The good values before and after it do not
    // help: ok() stays false and take() gives no bytes, so half a document cannot be mistaken for
    // a whole one.
    w.number(bad);
    w.number(2.0);
    w.endArray();
    EXPECT_FALSE(w.ok());
    EXPECT_TRUE(w.take().isEmpty());
  }

  // A large document grows its buffer and stays whole.
  json::Writer big(1);
  big.beginArray();
  for (int i = 0; i < 5000; ++i) big.string(QStringView(u"\u00E9\u00E9\u00E9 \"quoted\" text"));
  big.endArray();
  const QByteArray text = big.take();
  // Reading the text and writing it again would show a piece lost or doubled while the buffer
  // grew, either as a failed read or as different bytes.
  const std::optional<QByteArray> again = rewrite(text);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, text);
}

// The codec's rules that rest on how objects are walked.
TEST(JsonCodec, LastOfADuplicatedKeyCountsAndUnknownValuesAreCheckedInFull) {
  AppUsageRecord record;
  record.id = QUuid(QStringLiteral("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
  record.bundleIdentifier = QStringLiteral("com.example.Editor");
  record.appName = QStringLiteral("Editor");
  record.category = AppCategory::productive;
  record.startTime = Date(100.0);
  record.endTime = Date(160.5);
  record.sessionDuration = 60.5;
  const QByteArray json = codec::encode(record);
  ASSERT_TRUE(json.startsWith('{'));
  // Cuts off the opening brace and puts the new member in front of the record's own, so the
  // record's value for that key comes last and counts.
  const auto withFirst = [&](const char* member) { return QByteArray("{") + member + "," + json.mid(1); };
  // Puts the new member before the closing brace, where it comes after the record's own value and
  // overrides it.
  const auto withLast = [&](const char* member) { return json.left(json.size() - 1) + "," + member + "}"; };

  // A bad value followed by a good one reads; a good one followed by a bad one does not.
  EXPECT_EQ(codec::decodeRecord(withFirst("\"category\":\"games\"")), std::optional<AppUsageRecord>(record));
  EXPECT_EQ(codec::decodeRecord(withFirst("\"startTime\":null")), std::optional<AppUsageRecord>(record));
  EXPECT_FALSE(codec::decodeRecord(withLast("\"category\":\"games\"")).has_value());
  const std::optional<AppUsageRecord> renamed = codec::decodeRecord(withLast("\"appName\":\"Other\""));
  ASSERT_TRUE(renamed.has_value());
  EXPECT_EQ(renamed->appName, QStringLiteral("Other"));
  // A key spelled with escapes is the same key.
  EXPECT_FALSE(codec::decodeRecord(withLast("\"\\u0069d\":\"nope\"")).has_value());

  // Unknown members may hold anything well-formed, and nothing malformed.
  EXPECT_TRUE(codec::decodeRecord(withLast(R"("extra":{"deep":[[{"x":null}],-1e-5,"\ud834\udd1e"]})")).has_value());
  EXPECT_FALSE(codec::decodeRecord(withLast(R"("extra":[1,])")).has_value());
  EXPECT_FALSE(codec::decodeRecord(withLast(R"("extra":"\ud800")")).has_value());

  // A summary's list: a spoiled first list is replaced by a good later one.
  DailySummary summary = DailySummary::empty(Date(0.0));
  summary.appUsageRecords = {record};
  const QByteArray day = codec::encode(summary);
  // Neither {} nor 1 is a record. The good list follows in the encoded day, and the result must
  // equal the summary, so nothing of the first list may remain.
  const QByteArray spoiledFirst = QByteArray("{\"appUsageRecords\":[{},1]") + "," + day.mid(1);
  EXPECT_EQ(codec::decodeDailySummary(spoiledFirst), std::optional<DailySummary>(summary));
}

TEST(JsonCodec, NegativeZeroAndHalfSurrogatesSurviveASaveAndLoad) {
  AppUsageRecord record;
  // 0xD83D is the first half of a surrogate pair with no second half. UTF-8 has no form for it, so
  // it is written as U+FFFD, and the loaded name differs from the saved one in that character.
  record.appName = QStringLiteral("Cut ") + QChar(0xD83D);
  record.startTime = Date(-0.0);
  record.endTime = Date(0.0);
  record.sessionDuration = -0.0;
  const QByteArray json = codec::encode(record);
  ASSERT_FALSE(json.isEmpty());
  const std::optional<AppUsageRecord> back = codec::decodeRecord(json);
  ASSERT_TRUE(back.has_value()) << json.constData();
  // A plain comparison would also accept 0.0, so the sign of zero is checked by its bits.
  EXPECT_TRUE(sameBits(back->startTime.secondsSinceReference, -0.0));
  EXPECT_TRUE(sameBits(back->sessionDuration, -0.0));
  EXPECT_EQ(back->appName, QStringLiteral("Cut \uFFFD"));
}

TEST(JsonCodec, TextsStartingWithAByteOrderMarkSurviveEverySave) {
  // Two marks and three saves go together: if each round dropped one leading mark, both would be
  // gone after the second.
  const QString name = QStringLiteral("\uFEFF\uFEFFEditor");
  AppUsageRecord record;
  record.id = newId();
  record.appName = name;
  record.bundleIdentifier = QStringLiteral("\uFEFForg.example.editor");
  std::vector<AppUsageRecord> records{record};
  for (int save = 0; save < 3; ++save) {
    const std::optional<std::vector<AppUsageRecord>> back = codec::decodeRecords(codec::encode(records));
    ASSERT_TRUE(back.has_value());
    records = *back;
  }
  EXPECT_EQ(records.front().appName, name);
  EXPECT_EQ(records.front().bundleIdentifier, record.bundleIdentifier);
  // Escaped or not, in a value or a key.
  QString text;
  // Here the mark lies inside the quotes and is part of the string. Only one that comes before the
  // document is passed over.
  const QByteArray escapedText(R"("\ufeffA")");
  json::Reader escaped(escapedText);
  ASSERT_TRUE(escaped.readString(text));
  EXPECT_EQ(text, QStringLiteral("\uFEFFA"));
  const CategoryOverrides overrides{{QStringLiteral("\uFEFFa"), AppCategory::productive}};
  EXPECT_EQ(codec::decodeCategoryOverrides(codec::encodeCategoryOverrides(overrides)), std::optional(overrides));
  // A byte order mark before the whole document is still passed over.
  EXPECT_EQ(codec::decodeRecords("\xEF\xBB\xBF" + codec::encode(records)), std::optional(records));
}

TEST(JsonCodec, OverridesAndTheSnapshotTakeTheLastOfARepeatedKey) {
  using Overrides = std::optional<CategoryOverrides>;
  const CategoryOverrides productiveA{{QStringLiteral("a"), AppCategory::productive}};
  EXPECT_EQ(codec::decodeCategoryOverrides(R"({"a":1,"a":"Productive"})"), Overrides(productiveA));
  // The last value for a key must be a string. A number there refuses the whole map, even though a
  // good value came before it.
  EXPECT_EQ(codec::decodeCategoryOverrides(R"({"a":"Productive","a":1})"), std::nullopt);
  // A string that names no category is not a fault: the key is left out, and the earlier
  // Productive goes with it.
  EXPECT_EQ(codec::decodeCategoryOverrides(R"({"a":"Productive","a":"Games"})"), Overrides(CategoryOverrides{}));
  EXPECT_EQ(codec::decodeCategoryOverrides(R"({"\u0061":"Neutral","a":"Productive"})"), Overrides(productiveA));
  // Written sorted by key, whatever the hash order.
  const CategoryOverrides many{{QStringLiteral("b"), AppCategory::neutral},
                               {QStringLiteral("a"), AppCategory::utilities},
                               {QStringLiteral("\u00E9"), AppCategory::productive}};
  EXPECT_EQ(codec::encodeCategoryOverrides(many),
            QByteArray("{\"a\":\"Utilities\",\"b\":\"Neutral\",\"\xC3\xA9\":\"Productive\"}"));

  // Left without its closing brace so that the helper below can append members, which then come
  // after the ones given here.
  const QByteArray base =
      R"({"score":61,"scoreLabel":"Good","productiveTime":1,"contextSwitches":3,"longestStreak":60,)"
      R"("weekScores":[61],"updatedAt":0)";
  const auto snapshot = [&](const char* extra) { return codec::decodeWidgetSnapshot(base + extra + "}"); };
  // A later null clears an optional field that an earlier member had set, so both end up without a
  // value.
  const auto cleared = snapshot(R"(,"hasData":true,"weekDays":[1],"hasData":null,"weekDays":null)");
  ASSERT_TRUE(cleared.has_value());
  EXPECT_FALSE(cleared->hasData.has_value());
  EXPECT_FALSE(cleared->weekDays.has_value());
  // The text "yes" is no boolean, but the later false replaces it. The same two members in the
  // other order are refused below.
  const auto set = snapshot(R"(,"hasData":"yes","hasData":false)");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->hasData, std::optional<bool>(false));
  EXPECT_FALSE(snapshot(R"(,"hasData":false,"hasData":"yes")").has_value());
  // The added score comes after the good 61 and is not whole, so the snapshot is refused.
  EXPECT_FALSE(snapshot(R"(,"score":1.5)").has_value());
}

// Decimals read to exactly the double the standard conversion gives, bit for bit, on both sides
// of where the reader divides its digits by a power of ten instead of converting (digits that
// make a whole number up to 2^53, at most 19 of them).
TEST(JsonNumbers, DecimalsReadToTheCorrectlyRoundedDouble) {
  // 900719925474099.2 is 2^53 divided by 10. Both are exact doubles, so a single division rounds
  // once and correctly. The digits of 900719925474099.3 make 2^53 + 1, which no double holds, so
  // dividing would start from a number that is already rounded.
  std::vector<std::string> texts = {"0.5", "-0.0", "0.0", "-0.000000000000001", "0.1", "0.3", "1.7976931348623",
                                    "999999999999999.0", "99999999999999.9", "9999999999999999.9",
                                    "756123456.123456", "-756123456.1234567", "1800.25", "0.000001e0",
                                    // The digits as a whole number: 2^53 - 1, 2^53, 2^53 + 1, 2^64 - 1, 2^64.
                                    "900719925474099.1", "900719925474099.2", "900719925474099.3",
                                    "9.007199254740992", "0.9007199254740993", "1844674407370955161.5",
                                    "18446744073709551.616", "0.0000000000000000001", "762668223.4295458",
                                    "31.281357288360596", "8.33164894580841"};
  std::mt19937_64 random(20251217);
  for (int i = 0; i < 40000; ++i) {
    // One to 19 digits on each side of the point give between 2 and 38 in total, which falls on
    // both sides of the 19-digit bound.
    const int intDigits = static_cast<int>(random() % 19) + 1;
    const int fractionDigits = static_cast<int>(random() % 19) + 1;
    std::string text = random() % 4 == 0 ? "-" : "";
    // A leading zero stands alone.
    const bool zero = random() % 8 == 0;
    text += zero ? '0' : static_cast<char>('1' + random() % 9);
    for (int d = 1; d < intDigits && !zero; ++d) text += static_cast<char>('0' + random() % 10);
    text += '.';
    for (int d = 0; d < fractionDigits; ++d) text += static_cast<char>('0' + random() % 10);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const std::optional<json::Number> number = readOneNumber(QByteArray::fromStdString(text));
    ASSERT_TRUE(number) << text;
    // strtod expects the decimal point of the current C locale. This holds as long as the program
    // stays in the default "C" locale; under one that uses a comma it would stop at the point.
    const double expected = std::strtod(text.c_str(), nullptr);
    EXPECT_EQ(std::memcmp(&number->value, &expected, sizeof(double)), 0) << text << " read as " << number->value;
  }
}

// A decoder's fast path scans numbers and strings with the reader's own checks: a number is
// well-formed and within range for the scan exactly when the reader reads it, with the same
// double, though checking alone works out no value where none could be out of range.
TEST(JsonNumbers, ScanningJudgesAndReadsNumbersAsTheReaderDoes) {
  const std::string zeros(400, '0');
  // The long texts approach the range limits without an exponent. A 1 with 308 zeros is 1e308 and
  // fits, and with 309 it does not. A point, 400 zeros and a 1 make 1e-401, which is too small,
  // while the same zeros without the 1 are plain zero and read.
  std::vector<std::string> texts = {
      "0", "-0", "7", "-7", "30", "1.5", "-2.5E-3", "1e5", "1E+5", "1e-5", "762668223.4295458",
      "31.281357288360596", "9223372036854775808", "123456789012345678901234567890",
      "1e308", "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "1e400", "-1e400",
      "5e-324", "2e-324", "1e-400", "0e-400", "0e400",
      // Long texts without an exponent: in range up to hundreds of digits, then not.
      "1" + std::string(298, '0'), "1" + std::string(299, '0'), "1" + std::string(308, '0'),
      "1" + std::string(309, '0'), "0." + std::string(297, '0') + "1", "0." + std::string(298, '0') + "1",
      "0." + zeros + "1", "0." + zeros, "1" + zeros + ".5",
      // Malformed.
      "", "-", "+1", "01", "-01", "1.", ".5", "1e", "1e+", "1.e5", "--1", "0x10", "1..2", "1e5e5",
  };
  for (const std::string& text : texts) {
    // The reader: a number followed by nothing else.
    const std::optional<json::Number> read = readOneNumber(QByteArray::fromStdString(text));
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // Gives the place where the number ends, or null, and no value. The scan below does the same
    // and also fills in the double, so the two must agree on every text.
    const char* const checked = json::scan::checkNumber(begin, end);
    double value = 0.0;
    const char* const scanned = json::scan::number(begin, end, value);
    if (!read) {
      // A scan stops where the number does: a malformed tail leaves it short of the end.
      EXPECT_TRUE(checked == nullptr || checked != end) << text;
      EXPECT_TRUE(scanned == nullptr || scanned != end) << text;
      // A failed scan promises nothing about value, so it is not looked at.
      continue;
    }
    EXPECT_EQ(checked, end) << text;
    // Stops the test where the check above merely records a failure, because value means something
    // only after a complete scan.
    ASSERT_EQ(scanned, end) << text;
    EXPECT_TRUE(sameBits(value, read->value)) << text;
  }

  // Strings: the bytes between the quotes, escapes unresolved; null where the reader fails.
  const std::string strings[] = {"\"plain\"", "\"esc\\\"aped\\u00e9\"", "\"caf\xC3\xA9\"", "\"\"", "\"open",
                                 "\"bad\\q\"", "\"\x01\"", "\"\xC3\"", "\"\\ud800\"", "x"};
  for (const std::string& text : strings) {
    const std::optional<QString> read = readOneString(QByteArray::fromStdString(text));
    std::string_view raw;
    // The flags are set up anew for each text, so a result cannot carry over from the one before.
    bool escaped = false;
    bool ascii = true;
    const char* const after = json::scan::string(text.data(), text.data() + text.size(), raw, escaped, ascii);
    EXPECT_EQ(after != nullptr, read.has_value()) << text;
    if (after == nullptr) continue;
    // The returned place is just behind the closing quote, where a caller would go on scanning.
    EXPECT_EQ(after, text.data() + text.size()) << text;
    // The view leaves out the two quotes, so a pair of quotes with nothing between them gives an
    // empty one.
    EXPECT_EQ(raw, std::string_view(text).substr(1, text.size() - 2)) << text;
    EXPECT_EQ(escaped, raw.find('\\') != std::string_view::npos) << text;
    EXPECT_EQ(ascii, std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << text;
  }
}
