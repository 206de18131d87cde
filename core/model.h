#pragma once
// The value types in which the whole system speaks about usage. Plain records: every field is
// set at construction. The JSON form of the coded types lives in core/codec.h.
#include <QColor>
#include <QString>
#include <QUuid>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/date.h"

namespace tamsindor {

enum class AppCategory { productive, neutral, distracting, communication, entertainment, utilities };

// Declaration order: screens walk the categories in this order.
inline constexpr std::array<AppCategory, 6> kAllCategories = {
    AppCategory::productive,    AppCategory::neutral,       AppCategory::distracting,
    AppCategory::communication, AppCategory::entertainment, AppCategory::utilities};

// The stored and shown title ("Productive", ...).
QString rawValue(AppCategory category);
// Exactly the six raw values, case-sensitive; none for any other text.
std::optional<AppCategory> appCategoryFromRaw(QStringView text);
// Distracting and Entertainment, and only these, count as distracting everywhere.
constexpr bool isDistracting(AppCategory c) {
  return c == AppCategory::distracting || c == AppCategory::entertainment;
}
// The shared display colour and symbol name of a category.
QColor color(AppCategory category);
QString icon(AppCategory category);

// A fresh random (version 4) identifier from a generator of the calling thread's own, seeded once
// from the system's random source, so that the thousands of ids a rebuild or a flush makes (one per
// switch event) cost no system call each.
QUuid newId();
// Upper-case hyphenated text, 36 characters.
QString uuidText(const QUuid& id);

struct AppUsageRecord {
  QUuid id;
  QString bundleIdentifier;
  QString appName;
  AppCategory category = AppCategory::neutral;
  Date startTime;
  Date endTime;
  double sessionDuration = 0.0;  // seconds

  bool operator==(const AppUsageRecord&) const = default;
};

struct DailySummary {
  QUuid id;
  Date date;
  double totalScreenTime = 0.0;
  double productiveTime = 0.0;
  double distractingTime = 0.0;
  double neutralTime = 0.0;
  int64_t contextSwitches = 0;
  double longestFocusStreak = 0.0;
  int64_t focusScore = 0;
  std::vector<AppUsageRecord> appUsageRecords;

  // New id, the given day, every total 0, no records.
  static DailySummary empty(Date date);

  // A day has data when its screen time is above 0 (NaN has none).
  bool hasData() const { return totalScreenTime > 0.0; }
  // "No data yet" without screen time, else the band label of focusScore.
  QString scoreLabel() const;
  // Theme::textTertiary without screen time, else the band colour of focusScore.
  QColor scoreColor() const;

  bool operator==(const DailySummary&) const = default;
};

// A list of days that readers share: each day is immutable once listed, and copying the list
// copies pointers, never a day's records. The published week holds the past days as the past
// days repository hands them out, so a screen or a copy of the week adds no records of its own.
class DayList {
 public:
  using value_type = DailySummary;
  using Shared = std::shared_ptr<const DailySummary>;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = DailySummary;
    using difference_type = std::ptrdiff_t;
    using pointer = const DailySummary*;
    using reference = const DailySummary&;

    const_iterator() = default;
    explicit const_iterator(std::vector<Shared>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return at_->get(); }
    reference operator[](difference_type n) const { return *at_[n]; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { return const_iterator(at_++); }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { return const_iterator(at_--); }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

   private:
    std::vector<Shared>::const_iterator at_;
  };
  using iterator = const_iterator;

  DayList() = default;
  // Each day moved into a list of its own.
  explicit DayList(std::vector<DailySummary> days);
  DayList(std::initializer_list<DailySummary> days);

  void push_back(Shared day);
  void push_back(DailySummary day);
  void pop_back() { days_.pop_back(); }
  void reserve(size_t count) { days_.reserve(count); }

  size_t size() const { return days_.size(); }
  bool empty() const { return days_.empty(); }
  const DailySummary& operator[](size_t i) const { return *days_[i]; }
  // The day at `i` as held: another list may share it.
  const Shared& shared(size_t i) const { return days_[i]; }
  const DailySummary& front() const { return *days_.front(); }
  const DailySummary& back() const { return *days_.back(); }
  const_iterator begin() const { return const_iterator(days_.begin()); }
  const_iterator end() const { return const_iterator(days_.end()); }

  // Equal days in the same order.
  friend bool operator==(const DayList& a, const DayList& b);

 private:
  std::vector<Shared> days_;  // never null
};

struct CoachingTip {
  QUuid id;
  QString title;
  QString body;
  QString icon;
  int64_t priority = 0;

  bool operator==(const CoachingTip&) const = default;
};

struct WeeklySummary {
  QUuid id;
  Date weekStartDate;
  DayList days;
  int64_t weeklyFocusScore = 0;
  double totalProductiveTime = 0.0;
  int64_t totalContextSwitches = 0;
  QString topInsight;
  std::vector<CoachingTip> coachingTips;

  // "—" when no day has data, else weeklyFocusScore as decimal text.
  QString scoreText() const;
  // Mean focusScore of the days with data (integer sum / count), 0 when none.
  double averageDailyScore() const;
};

struct FocusScoreBreakdown {
  int64_t deepWorkScore = 0;       // 0-30
  int64_t contextSwitchScore = 0;  // 0-25
  int64_t distractionScore = 0;    // 0-25
  int64_t streakScore = 0;         // 0-20

  int64_t total() const { return deepWorkScore + contextSwitchScore + distractionScore + streakScore; }
  bool operator==(const FocusScoreBreakdown&) const = default;
};

struct FocusScoreHistory {
  QUuid id;
  Date date;
  int64_t score = 0;
  FocusScoreBreakdown breakdown;
};

struct ContextSwitchEvent {
  QUuid id;
  QString fromApp;
  QString fromBundleID;
  QString toApp;
  QString toBundleID;
  AppCategory fromCategory = AppCategory::neutral;
  AppCategory toCategory = AppCategory::neutral;
  Date timestamp;
  double timeSinceLastSwitch = 0.0;

  // A switch into a distracting application, whatever it came from.
  bool isDisruptive() const { return isDistracting(toCategory); }
  bool operator==(const ContextSwitchEvent&) const = default;
};

struct SwitchChain {
  QUuid id;
  std::vector<ContextSwitchEvent> events;
  Date startTime;
  double totalDuration = 0.0;
  double estimatedCostMinutes = 0.0;

  // First event's fromApp, then every toApp; empty without events.
  std::vector<QString> appPath() const;
  std::vector<AppCategory> categoryPath() const;
};

struct AppSwitchStats {
  QUuid id;
  QString appName;
  AppCategory category = AppCategory::neutral;
  int64_t totalSwitchesTo = 0;
  int64_t totalSwitchesFrom = 0;
  double avgSessionLength = 0.0;
  int64_t disruptionCount = 0;
};

}  // namespace tamsindor
