/*
 * Gives the usage records their derived values: the text, colour and symbol of a category, fresh
 * ids, score labels, averages and the paths of switch chains. The category functions are plain
 * mappings that share one fallback, neutral. Summaries and chains compute their answers from their
 * own fields on each call and cache nothing, and hasData() decides whether a day's score counts at
 * all. DayList wraps each day in a shared pointer to const, so its copies share the days
 * themselves.
 */
#include "core/model.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <random>
#include <stdexcept>

#include "core/format.h"
#include "core/theme.h"

namespace tamsindor {

QString rawValue(AppCategory category) {
  switch (category) {
    case AppCategory::productive:
      return QStringLiteral("Productive");
    case AppCategory::neutral:
      return QStringLiteral("Neutral");
    case AppCategory::distracting:
      return QStringLiteral("Distracting");
    case AppCategory::communication:
      return QStringLiteral("Communication");
    case AppCategory::entertainment:
      return QStringLiteral("Entertainment");
    case AppCategory::utilities:
      return QStringLiteral("Utilities");
  }
  // Reached only by a value outside the six enumerators, such as one cast from an integer; color()
  // and icon() fall back to neutral's look too.
  return QStringLiteral("Neutral");
}

// Searches by way of rawValue(), so changing a title there also changes which stored text is
// recognised here.
std::optional<AppCategory> appCategoryFromRaw(QStringView text) {
  for (const AppCategory category : kAllCategories) {
    if (text == rawValue(category)) return category;
  }
  return std::nullopt;
}

QColor color(AppCategory category) {
  switch (category) {
    case AppCategory::productive:
      return Theme::green();
    case AppCategory::neutral:
      return Theme::blue();
    case AppCategory::distracting:
      return Theme::red();
    case AppCategory::communication:
      return Theme::amber();
    case AppCategory::entertainment:
      return Theme::orange();
    case AppCategory::utilities:
      return Theme::violet();
  }
  return Theme::blue();
}

QString icon(AppCategory category) {
  switch (category) {
    case AppCategory::productive:
      return QStringLiteral("checkmark.circle.fill");
    case AppCategory::neutral:
      return QStringLiteral("minus.circle.fill");
    case AppCategory::distracting:
      return QStringLiteral("xmark.circle.fill");
    case AppCategory::communication:
      return QStringLiteral("bubble.left.fill");
    case AppCategory::entertainment:
      return QStringLiteral("play.circle.fill");
    case AppCategory::utilities:
      return QStringLiteral("wrench.fill");
  }
  return QStringLiteral("minus.circle.fill");
}

QUuid newId() {
  // A random (version 4) UUID from a generator of the thread's own, seeded once from the
  // system's: asking the system for every id costs a slow hardware instruction each time, and a
  // day's rebuild makes thousands of ids (one per switch).
  thread_local std::mt19937_64 generator = [] {
    // Eight 32-bit words give 256 bits of seed, which seed_seq spreads over the generator's much
    // larger state.
    std::array<quint32, 8> seed{};
    QRandomGenerator::system()->fillRange(seed.data(), static_cast<qsizetype>(seed.size()));
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937_64(sequence);
  }();
  const quint64 high = generator();
  const quint64 low = generator();
  // Counts bytes from the top: byte(0) shifts by 56, byte(7) by 0, and the cast keeps the lowest
  // eight bits.
  const auto byte = [low](int index) { return static_cast<uchar>(low >> (56 - 8 * index)); };
  // Six bits are fixed and 122 stay random. For example, low bits 0xABCD of `high` become 0x4BCD,
  // and a byte(0) of 0xFF becomes 0xBF.
  return QUuid(static_cast<uint>(high >> 32), static_cast<ushort>(high >> 16),
               static_cast<ushort>((high & 0x0FFFu) | 0x4000u),  // version 4
               static_cast<uchar>((byte(0) & 0x3Fu) | 0x80u),     // the RFC 4122 variant
               byte(1), byte(2), byte(3), byte(4), byte(5), byte(6), byte(7));
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

DailySummary DailySummary::empty(Date date) {
  DailySummary summary;
  summary.id = newId();
  summary.date = date;
  return summary;
}

QString DailySummary::scoreLabel() const {
  if (!hasData()) return QStringLiteral("No data yet");
  // Qualified because the bare name would find this member, which takes no argument.
  return tamsindor::scoreLabel(focusScore);
}

QColor DailySummary::scoreColor() const {
  if (!hasData()) return Theme::textTertiary();
  return tamsindor::scoreColor(focusScore);
}

DayList::DayList(std::vector<DailySummary> days) {
  days_.reserve(days.size());
  for (DailySummary& day : days) days_.push_back(std::make_shared<const DailySummary>(std::move(day)));
}

DayList::DayList(std::initializer_list<DailySummary> days) {
  days_.reserve(days.size());
  // Elements of an initializer_list are const, so each day is copied here, not moved.
  for (const DailySummary& day : days) days_.push_back(std::make_shared<const DailySummary>(day));
}

void DayList::push_back(Shared day) {
  // Refused before the list changes, since the iterators and operator[] dereference without a
  // check.
  if (day == nullptr) throw std::invalid_argument("DayList::push_back: no day");
  days_.push_back(std::move(day));
}

void DayList::push_back(DailySummary day) { days_.push_back(std::make_shared<const DailySummary>(std::move(day))); }

// Compares lengths and then the days by value, ids and records included, not the pointers; a NaN
// total makes a day unequal even to itself.
bool operator==(const DayList& a, const DayList& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

QString WeeklySummary::scoreText() const {
  for (const DailySummary& day : days) {
    if (day.hasData()) return QString::number(weeklyFocusScore);
  }
  return QStringLiteral("\u2014");
}

double WeeklySummary::averageDailyScore() const {
  // Summed wide so that no stored score, however far out of range, can overflow the total.
  __extension__ typedef __int128 WideSum;
  WideSum sum = 0;
  int64_t count = 0;
  for (const DailySummary& day : days) {
    // Skipped days enter neither sum nor count: scores 80 and 71 beside a day without data give
    // 151 / 2 = 75.5.
    if (!day.hasData()) continue;
    sum += day.focusScore;
    ++count;
  }
  if (count == 0) return 0.0;
  return static_cast<double>(sum) / static_cast<double>(count);
}

std::vector<QString> SwitchChain::appPath() const {
  std::vector<QString> path;
  if (events.empty()) return path;
  path.reserve(events.size() + 1);
  path.push_back(events.front().fromApp);
  // Only the first event's source is read, so each event is taken to start where the previous one
  // ended: A to B, B to C gives A, B, C.
  for (const ContextSwitchEvent& event : events) path.push_back(event.toApp);
  return path;
}

// Built in step with appPath(), so the same index in both names the same stop.
std::vector<AppCategory> SwitchChain::categoryPath() const {
  std::vector<AppCategory> path;
  if (events.empty()) return path;
  path.reserve(events.size() + 1);
  path.push_back(events.front().fromCategory);
  for (const ContextSwitchEvent& event : events) path.push_back(event.toCategory);
  return path;
}

}  // namespace tamsindor
