/*
 * Parses hex colour text into QColor values and hands out the palette and gradient as shared
 * constants. colorFromHex trims the text, gathers its hex digits into one integer, then lets the
 * trimmed length decide how that integer splits into channels. Each Theme accessor builds its
 * object on the first call and returns a reference to that same object from then on, so callers
 * never depend on the initialisation order of other source files.
 */
#include "core/theme.h"

#include <QTextBoundaryFinder>
#include <cstdint>
#include <limits>

namespace tamsindor {

namespace {

// Letters, marks and numbers of any script count as alphanumeric; the trim stops at them.
bool isAlphanumeric(char32_t codePoint) {
  if (QChar::isLetterOrNumber(codePoint)) return true;
  switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

// Gives -1 for a character that is no hex digit, which ends the scan in colorFromHex.
int hexDigit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// The number of user-perceived characters (grapheme clusters) of `text`.
qsizetype characterCount(const QString& text) {
  if (text.isEmpty()) return 0;
  // The finder starts at position 0, so each boundary it reaches closes one cluster.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype count = 0;
  while (finder.toNextBoundary() != -1) ++count;
  return count;
}

QColor themeColor(const char* hex) { return colorFromHex(QString::fromLatin1(hex)); }

}  // namespace

QColor colorFromHex(QStringView text) {
  // Working on code points keeps the trim from splitting a surrogate pair.
  const QList<uint> codePoints = text.toUcs4();
  qsizetype begin = 0;
  qsizetype end = codePoints.size();
  while (begin < end && !isAlphanumeric(codePoints.at(begin))) ++begin;
  while (end > begin && !isAlphanumeric(codePoints.at(end - 1))) --end;

  // Hexadecimal scan from the start, stopping at the first other character; a value too
  // large for 64 bits saturates (such text has the wrong length for a colour anyway).
  uint64_t value = 0;
  for (qsizetype i = begin; i < end; ++i) {
    const int digit = hexDigit(codePoints.at(i));
    if (digit < 0) break;
    // Above this limit the next shift by four bits would push set bits off the top.
    if (value > (std::numeric_limits<uint64_t>::max() >> 4)) {
      value = std::numeric_limits<uint64_t>::max();
      break;
    }
    value = (value << 4) | static_cast<uint64_t>(digit);
  }

  const QString trimmed = QString::fromUcs4(
      reinterpret_cast<const char32_t*>(codePoints.constData()) + begin, end - begin);
  int alpha = 255;
  int red = 0;
  int green = 0;
  int blue = 0;
  // "#34D399" trims to six characters with value 0x34D399, giving red 52, green 211 and blue 153.
  // Text with nothing alphanumeric trims to length 0 and takes the default.
  switch (characterCount(trimmed)) {
    case 8:
      // Alpha comes first: "80FF0000" is red at alpha 128.
      alpha = static_cast<int>((value >> 24) & 0xFF);
      red = static_cast<int>((value >> 16) & 0xFF);
      green = static_cast<int>((value >> 8) & 0xFF);
      blue = static_cast<int>(value & 0xFF);
      break;
    case 6:
      red = static_cast<int>((value >> 16) & 0xFF);
      green = static_cast<int>((value >> 8) & 0xFF);
      blue = static_cast<int>(value & 0xFF);
      break;
    default:
      break;  // opaque black
  }
  return QColor::fromRgb(red, green, blue, alpha);
}

namespace Theme {

// The function-local static is initialised once, even when threads race to the first call.
#define TAMSINDOR_THEME_COLOR(name, hex)       \
  const QColor& name() {                       \
    static const QColor color = themeColor(hex); \
    return color;                              \
  }

TAMSINDOR_THEME_COLOR(green, "#34D399")
TAMSINDOR_THEME_COLOR(blue, "#60A5FA")
TAMSINDOR_THEME_COLOR(red, "#F87171")
TAMSINDOR_THEME_COLOR(amber, "#FBBF24")
TAMSINDOR_THEME_COLOR(orange, "#FB923C")
TAMSINDOR_THEME_COLOR(violet, "#A78BFA")
TAMSINDOR_THEME_COLOR(teal, "#2DD4BF")
TAMSINDOR_THEME_COLOR(background, "#0F1117")
TAMSINDOR_THEME_COLOR(surface, "#1A1D27")
TAMSINDOR_THEME_COLOR(surfaceRaised, "#222636")
TAMSINDOR_THEME_COLOR(surfaceAlt, "#1E2133")
TAMSINDOR_THEME_COLOR(textPrimary, "#F0F2FF")
TAMSINDOR_THEME_COLOR(textSecondary, "#A8ADC4")
TAMSINDOR_THEME_COLOR(textTertiary, "#9599B3")
TAMSINDOR_THEME_COLOR(border, "#2A2D3E")
TAMSINDOR_THEME_COLOR(textMuted, "#6B7089")

#undef TAMSINDOR_THEME_COLOR

const QLinearGradient& focusGradient() {
  static const QLinearGradient gradient = [] {
    // Top-leading to bottom-trailing of whatever shape it fills.
    QLinearGradient g(QPointF(0.0, 0.0), QPointF(1.0, 1.0));
    // In this mode the points are fractions of the filled shape's bounding box; otherwise the
    // gradient would span a single unit.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0.0, green());
    g.setColorAt(1.0, teal());
    return g;
  }();
  return gradient;
}

}  // namespace Theme

}  // namespace tamsindor
