#include "core/format.h"

#include <QCalendar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/calendar.h"
#include "core/preferences.h"
#include "core/theme.h"
#include "platform/defaults.h"

namespace tamsindor {

// ---- Score bands ----

QString scoreLabel(int64_t score) {
  if (score >= 85) return QStringLiteral("Excellent");
  if (score >= 70) return QStringLiteral("Great");
  if (score >= 55) return QStringLiteral("Good");
  if (score >= 40) return QStringLiteral("Fair");
  return QStringLiteral("Needs Work");
}

QColor scoreColor(int64_t score) {
  if (score >= 85) return Theme::green();
  if (score >= 70) return Theme::teal();
  if (score >= 55) return Theme::blue();
  if (score >= 40) return Theme::amber();
  return Theme::red();
}

// ---- Whole numbers from doubles ----

int64_t wholePart(double value) {
  // 2^63 is exactly representable; every double below it and at or above -2^63 converts
  // without overflow.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (std::isnan(value)) return 0;
  if (value >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  if (value < -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int64_t roundHalfAway(double value) { return wholePart(std::round(value)); }

namespace {
int64_t truncatedPercent(double percent) {
  if (!std::isfinite(percent)) return wholePart(percent);
  // A few units in the last place of the product, never as much as a real hundredth of a percent.
  const double nearest = std::round(percent);
  if (std::fabs(percent - nearest) <= 1e-9 * std::max(1.0, std::fabs(percent))) return wholePart(nearest);
  return wholePart(percent);
}
}  // namespace

int64_t wholePercent(double share) { return truncatedPercent(share * 100.0); }

int64_t wholePercent(double part, double whole) {
  if (!(whole > 0.0)) return 0;
  // Multiplying first keeps whole-number inputs exact (29 * 100 / 50 is exactly 58).
  return truncatedPercent(part * 100.0 / whole);
}

// ---- Durations ----

namespace {

// Whole seconds of a duration. Durations are never negative; a negative or NaN input reads as
// no time at all rather than as a text with a minus sign in one of its parts.
int64_t durationSeconds(double seconds) {
  const int64_t s = wholePart(seconds);
  return s < 0 ? 0 : s;
}

}  // namespace

QString formatDuration(double seconds) {
  const int64_t s = durationSeconds(seconds);
  const int64_t r = s % 3600;
  if (s >= 3600) {
    const QString minutes = QString::number(r / 60);
    return QString::number(s / 3600) + QStringLiteral("h ") +
           (r < 600 ? QStringLiteral("0") : QString()) + minutes + QStringLiteral("m");
  }
  if (r >= 60) return QString::number(r / 60) + QStringLiteral("m");
  return QString::number(s % 60) + QStringLiteral("s");
}

QString formatDurationDetailed(double seconds) {
  const int64_t s = durationSeconds(seconds);
  const int64_t r = s % 3600;
  if (s >= 3600) {
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(r / 60) + QStringLiteral("m");
  }
  if (r >= 60) {
    const int64_t rest = s % 60;
    if (rest == 0) return QString::number(r / 60) + QStringLiteral("m");
    return QString::number(r / 60) + QStringLiteral("m ") + QString::number(rest) + QStringLiteral("s");
  }
  return QString::number(s % 60) + QStringLiteral("s");
}

// ---- Week ----

Date startOfWeek(Date date, Defaults& store) {
  if (!std::isfinite(date.secondsSinceReference)) return date;
  // Only a stored Boolean false means Sunday; anything else (absent, true, another type)
  // keeps Monday. Read at every call so a changed preference applies at the next load.
  const bool mondayFirst = Preferences(store).weekStartsMonday();

  const int weekday = calendar::localDate(date).dayOfWeek();  // 1 = Monday ... 7 = Sunday
  const int daysBack = mondayFirst ? weekday - 1 : weekday % 7;
  const std::optional<Date> firstDay = calendar::addDays(calendar::startOfDay(date), -daysBack);
  if (!firstDay) return date;
  return calendar::startOfDay(*firstDay);
}

// ---- Date formatters ----

namespace {

// Turns a Unicode date pattern into QLocale's format language. The two agree on quoting
// ('text', '' for a quote) and on most letters; the rest map to the nearest Qt field.
// Letters Qt has no field for are left out. Literal letters are quoted so that Qt does not
// read them as fields.
QString qtPatternFor(const QString& pattern) {
  QString out;
  QString literal;
  const auto flushLiteral = [&] {
    if (literal.isEmpty()) return;
    QString escaped = literal;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    out += QLatin1Char('\'') + escaped + QLatin1Char('\'');
    literal.clear();
  };
  const auto repeat = [](char letter, qsizetype count) { return QString(count, QLatin1Char(letter)); };

  const qsizetype n = pattern.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('\'')) {
      if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('\'')) {
        literal += QLatin1Char('\'');
        i += 2;
        continue;
      }
      // A quoted run up to the closing quote ('' inside stands for one quote).
      ++i;
      while (i < n) {
        if (pattern.at(i) == QLatin1Char('\'')) {
          if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('\'')) {
            literal += QLatin1Char('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal += pattern.at(i);
        ++i;
      }
      continue;
    }
    const bool isPatternLetter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                                 (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    if (!isPatternLetter) {
      literal += c;
      ++i;
      continue;
    }
    qsizetype count = 1;
    while (i + count < n && pattern.at(i + count) == c) ++count;
    i += count;

    QString field;
    switch (c.toLatin1()) {
      case 'y':
      case 'Y':
      case 'u':
        field = count == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        break;
      case 'M':
      case 'L':
        field = repeat('M', count >= 5 ? 3 : count);
        break;
      case 'd':
        field = repeat('d', count >= 2 ? 2 : 1);
        break;
      case 'E':
      case 'e':
      case 'c':
        field = count == 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        break;
      case 'H':
      case 'k':
        field = repeat('H', count >= 2 ? 2 : 1);
        break;
      case 'h':
      case 'K':
        field = repeat('h', count >= 2 ? 2 : 1);
        break;
      case 'm':
        field = repeat('m', count >= 2 ? 2 : 1);
        break;
      case 's':
        field = repeat('s', count >= 2 ? 2 : 1);
        break;
      case 'S':
        field = QStringLiteral("zzz");
        break;
      case 'a':
        field = QStringLiteral("AP");
        break;
      case 'z':
      case 'Z':
      case 'v':
      case 'V':
      case 'O':
      case 'x':
      case 'X':
        field = QStringLiteral("t");
        break;
      default:
        break;  // no Qt field: left out
    }
    if (!field.isEmpty()) {
      flushLiteral();
      out += field;
    }
  }
  flushLiteral();
  return out;
}

}  // namespace

DateFormatter::DateFormatter(QString pattern, QLocale locale, bool posix)
    : pattern_(std::move(pattern)),
      qtPattern_(qtPatternFor(pattern_)),
      locale_(posix ? QLocale::c() : std::move(locale)),
      posix_(posix) {}

QString DateFormatter::string(Date date) const {
  // The local time zone is looked up at every call, so a change of zone shows at once. Both
  // kinds write the Gregorian calendar; the POSIX kind also fixes ASCII digits and English
  // names through the C locale.
  return locale_.toString(calendar::localDateTime(date), qtPattern_, QCalendar());
}

DateFormatter posixDateFormatter(const QString& pattern) {
  return DateFormatter(pattern, QLocale::c(), true);
}

const DateFormatter& shortWeekdayFormatter() {
  static const DateFormatter formatter(QStringLiteral("EEE"), QLocale::system(), false);
  return formatter;
}

const DateFormatter& monthDayFormatter() {
  static const DateFormatter formatter(QStringLiteral("MMM d"), QLocale::system(), false);
  return formatter;
}

const DateFormatter& isoDayFormatter() {
  static const DateFormatter formatter = posixDateFormatter(QStringLiteral("yyyy-MM-dd"));
  return formatter;
}

const DateFormatter& isoTimestampFormatter() {
  static const DateFormatter formatter = posixDateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return formatter;
}

}  // namespace tamsindor
