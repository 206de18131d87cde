#include "core/model.h"

#include <QRandomGenerator>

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
  return QStringLiteral("Neutral");
}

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

QUuid newId() { return QUuid::createUuid(); }

QUuid transientId() {
  // A random 64-bit half per thread and a counter run through a bijective mixer for the other:
  // distinct ids on one thread, and across threads only as alike as two random draws.
  struct Generator {
    quint64 high = QRandomGenerator::system()->generate64();
    quint64 seed = QRandomGenerator::system()->generate64();
    quint64 count = 0;
  };
  thread_local Generator generator;
  quint64 low = generator.seed + ++generator.count * 0x9E3779B97F4A7C15ULL;
  low = (low ^ (low >> 30)) * 0xBF58476D1CE4E5B9ULL;
  low = (low ^ (low >> 27)) * 0x94D049BB133111EBULL;
  low ^= low >> 31;
  const quint64 high = generator.high;
  // Version 4 in the time-high field, the RFC 4122 variant in the clock-sequence field.
  const auto data1 = static_cast<uint>(high >> 32);
  const auto data2 = static_cast<ushort>(high >> 16);
  const auto data3 = static_cast<ushort>((high & 0x0FFF) | 0x4000);
  const auto byte = [low](int i) { return static_cast<uchar>(low >> (56 - 8 * i)); };
  return QUuid(data1, data2, data3, static_cast<uchar>((byte(0) & 0x3F) | 0x80), byte(1), byte(2), byte(3), byte(4),
               byte(5), byte(6), byte(7));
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
  return tamsindor::scoreLabel(focusScore);
}

QColor DailySummary::scoreColor() const {
  if (!hasData()) return Theme::textTertiary();
  return tamsindor::scoreColor(focusScore);
}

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
  for (const ContextSwitchEvent& event : events) path.push_back(event.toApp);
  return path;
}

std::vector<AppCategory> SwitchChain::categoryPath() const {
  std::vector<AppCategory> path;
  if (events.empty()) return path;
  path.reserve(events.size() + 1);
  path.push_back(events.front().fromCategory);
  for (const ContextSwitchEvent& event : events) path.push_back(event.toCategory);
  return path;
}

}  // namespace tamsindor
