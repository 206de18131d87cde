// The JSON reader on any bytes: it never crashes, and whatever it accepts it hands to the writer
// as a document that reads back to the same values (written once more, the bytes stay the same).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json.h"

namespace {

using namespace tamsindor::json;

// Copies the next value from `in` to `out`; false when the reader refused it.
bool copyValue(Reader& in, Writer& out) {
  const auto type = in.peek();
  if (!type) return false;
  switch (*type) {
    case Type::null:
      if (!in.readNull()) return false;
      out.null();
      return true;
    case Type::boolean: {
      bool b = false;
      if (!in.readBool(b)) return false;
      out.boolean(b);
      return true;
    }
    case Type::number: {
      Number n;
      if (!in.readNumber(n)) return false;
      out.number(n.value);
      return true;
    }
    case Type::string: {
      std::string_view s;
      if (!in.readString(s)) return false;
      out.string(s);
      return true;
    }
    case Type::array:
      if (!in.beginArray()) return false;
      out.beginArray();
      while (in.nextElement()) {
        if (!copyValue(in, out)) return false;
      }
      out.endArray();
      return !in.failed();
    case Type::object: {
      if (!in.beginObject()) return false;
      out.beginObject();
      std::string_view key;
      while (in.nextMember(key)) {
        out.key(key);
        if (!copyValue(in, out)) return false;
      }
      out.endObject();
      return !in.failed();
    }
  }
  return false;
}

// The document as the writer writes it; empty when the reader refuses it.
QByteArray rewrite(std::string_view text) {
  Reader in(text);
  Writer out;
  if (!copyValue(in, out) || !in.finish()) return {};
  return out.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    Reader checked(text);
    const bool valid = checked.skipValue() && checked.finish();
    const QByteArray once = rewrite(text);
    // skipValue checks exactly what a full read checks.
    if (valid != !once.isEmpty()) std::abort();
    if (once.isEmpty()) return 0;
    const QByteArray twice = rewrite(std::string_view(once.constData(), static_cast<size_t>(once.size())));
    if (twice != once) std::abort();
    // The string forms agree on every text, a leading U+FEFF included.
    Reader asText(once);
    if (asText.peek() == Type::string) {
      QString q;
      if (!asText.readString(q)) std::abort();
      Reader asView(once);
      std::string_view v;
      if (!asView.readString(v) || q != textFromUtf8(v)) std::abort();
    }
  }
  return 0;
}
