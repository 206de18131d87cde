/*
 * Pins the model types' values and rules by comparing them with literal tables. The category and
 * summary tests run rows of input and expected result through the free functions and the summary
 * methods, while the identifier tests draw ids in bulk and count the distinct ones in a set.
 * Summaries and switch events come from two small builders that fill in only what the checks read.
 * The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "core/model.h"
#include "core/theme.h"

using namespace tamsindor;

namespace {

// Starts from an empty summary, so the app record list stays empty and the label, colour and
// average are tested on screen time and score alone. The date is the same for every day built
// here.
DailySummary day(double screenTime, int64_t score) {
  DailySummary s = DailySummary::empty(Date(0.0));
  s.totalScreenTime = screenTime;
  s.focusScore = score;
  return s;
}

// Sets the id, apps and categories and leaves the event's other members at their defaults, so the
// path and disruption checks rest on these alone.
ContextSwitchEvent hop(const char* from, AppCategory fromCategory, const char* to, AppCategory toCategory) {
  ContextSwitchEvent e;
  e.id = newId();
  e.fromApp = QString::fromLatin1(from);
  e.toApp = QString::fromLatin1(to);
  e.fromCategory = fromCategory;
  e.toCategory = toCategory;
  return e;
}

}  // namespace

TEST(AppCategory, RawValuesColoursSymbolsAndDistraction) {
  struct Case {
    AppCategory category;
    const char* raw;
    QColor color;
    const char* icon;
    bool distracting;
  };
  const Case cases[] = {
      {AppCategory::productive, "Productive", Theme::green(), "checkmark.circle.fill", false},
      {AppCategory::neutral, "Neutral", Theme::blue(), "minus.circle.fill", false},
      {AppCategory::distracting, "Distracting", Theme::red(), "xmark.circle.fill", true},
      {AppCategory::communication, "Communication", Theme::amber(), "bubble.left.fill", false},
      {AppCategory::entertainment, "Entertainment", Theme::orange(), "play.circle.fill", true},
      {AppCategory::utilities, "Utilities", Theme::violet(), "wrench.fill", false},
  };
  // Has to be an assertion that stops the test: the loop below indexes the table by the length of
  // kAllCategories, and a longer list would read past its end.
  ASSERT_EQ(std::size(cases), kAllCategories.size());
  for (size_t i = 0; i < kAllCategories.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(kAllCategories[i], c.category);  // declaration order
    EXPECT_EQ(rawValue(c.category), QString::fromLatin1(c.raw));
    EXPECT_EQ(appCategoryFromRaw(QString::fromLatin1(c.raw)), c.category);
    EXPECT_EQ(color(c.category), c.color) << c.raw;
    EXPECT_EQ(icon(c.category), QString::fromLatin1(c.icon));
    EXPECT_EQ(isDistracting(c.category), c.distracting) << c.raw;
  }
  // Parsing is an exact match: case counts, blanks are not trimmed, and unknown or empty text
  // gives no value instead of a default category.
  for (const char* text : {"productive", "PRODUCTIVE", " Productive", "Productive ", "", "Other"}) {
    EXPECT_FALSE(appCategoryFromRaw(QString::fromLatin1(text)).has_value()) << text;
  }
}

TEST(Identifiers, FreshIdsAndUpperCaseText) {
  QSet<QUuid> seen;
  for (int i = 0; i < 100; ++i) {
    const QUuid id = newId();
    EXPECT_FALSE(id.isNull());
    seen.insert(id);
  }
  // The set drops duplicates, so a size of 100 means that no two ids were equal.
  EXPECT_EQ(seen.size(), 100);
  const QUuid id(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));
  EXPECT_EQ(uuidText(id), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
}

TEST(Identifiers, IdsAreDistinctVersionFourIdsOnEveryThread) {
  constexpr int kPerThread = 20000;
  // Sized before any thread starts and not resized after, because each thread holds a reference to
  // its element. One vector per thread also means the appends need no lock.
  std::vector<std::vector<QUuid>> made(4);
  std::vector<std::thread> threads;
  for (auto& ids : made) {
    threads.emplace_back([&ids] {
      for (int i = 0; i < kPerThread; ++i) ids.push_back(newId());
    });
  }
  // The vectors may be read only after every writer has been joined.
  for (auto& thread : threads) thread.join();
  QSet<QUuid> seen;
  for (const auto& ids : made) {
    for (const QUuid& id : ids) {
      // Stops at the first bad id; an EXPECT could print a failure for each of the 80,000.
      ASSERT_EQ(id.version(), QUuid::Random);
      ASSERT_EQ(id.variant(), QUuid::DCE);
      seen.insert(id);
    }
  }
  EXPECT_EQ(seen.size(), 4 * kPerThread);
  // Its text reads back as the same id, as any other.
  const QUuid id = newId();
  EXPECT_EQ(QUuid::fromString(uuidText(id)), id);
}

TEST(DailySummary, EmptyAndScoreLabelAndColour) {
  const DailySummary a = DailySummary::empty(Date(86400.0));
  const DailySummary b = DailySummary::empty(Date(86400.0));
  // Two summaries of the same date are still separate records, each with an id of its own.
  EXPECT_NE(a.id, b.id);
  EXPECT_FALSE(a.id.isNull());
  EXPECT_EQ(a.date, Date(86400.0));
  EXPECT_EQ(a.totalScreenTime, 0.0);
  EXPECT_EQ(a.focusScore, 0);
  EXPECT_TRUE(a.appUsageRecords.empty());

  struct Case {
    double screenTime;
    int64_t score;
    const char* label;
    QColor color;
  };
  // NaN compares false with everything, so a test for "zero or less" alone would let it through to
  // the score labels.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Screen time is judged before the score: 90 yields no label at 0 seconds but "Excellent" at
  // 0.001. A score of 0 with screen time is a real, low score and not missing data.
  const Case cases[] = {
      {0.0, 90, "No data yet", Theme::textTertiary()},
      {-5.0, 90, "No data yet", Theme::textTertiary()},
      {nan, 90, "No data yet", Theme::textTertiary()},
      {0.001, 90, "Excellent", Theme::green()},
      {3600.0, 72, "Great", Theme::teal()},
      {3600.0, 0, "Needs Work", Theme::red()},
  };
  for (const Case& c : cases) {
    const DailySummary s = day(c.screenTime, c.score);
    EXPECT_EQ(s.scoreLabel(), QString::fromLatin1(c.label)) << c.screenTime;
    EXPECT_EQ(s.scoreColor(), c.color) << c.screenTime;
  }
  // The value includes the opaque alpha byte on top, as rgb() returns it.
  EXPECT_EQ(day(0.0, 90).scoreColor().rgb(), 0xFF9599B3u);
}

TEST(WeeklySummary, ScoreTextAndAverage) {
  WeeklySummary week;
  week.weeklyFocusScore = 64;
  EXPECT_EQ(week.scoreText(), QStringLiteral("\u2014"));  // no days at all
  EXPECT_EQ(week.averageDailyScore(), 0.0);

  week.days = {day(0.0, 0), day(0.0, 50)};
  EXPECT_EQ(week.scoreText(), QStringLiteral("\u2014"));  // days without data, score not 0
  EXPECT_EQ(week.averageDailyScore(), 0.0);

  // Only days with screen time count: (80 + 71) / 2 = 75.5. Counting the idle day would give about
  // 50.3, and integer division 75. The text shows the stored weekly score, 64, not this average.
  week.days = {day(3600.0, 80), day(1800.0, 71), day(0.0, 0)};
  EXPECT_EQ(week.scoreText(), QStringLiteral("64"));
  EXPECT_DOUBLE_EQ(week.averageDailyScore(), 75.5);

  // Scores from damaged stored data cannot overflow the sum.
  const int64_t big = std::numeric_limits<int64_t>::max();
  // Adding these two as 64-bit integers would overflow, which is undefined behaviour; their
  // average is the value itself.
  week.days = {day(1.0, big), day(1.0, big)};
  EXPECT_DOUBLE_EQ(week.averageDailyScore(), static_cast<double>(big));
}

TEST(SwitchModel, ChainPathsAndDisruption) {
  SwitchChain chain;
  EXPECT_TRUE(chain.appPath().empty());
  EXPECT_TRUE(chain.categoryPath().empty());

  // Two hops give three stops: the start of the first hop, then the end of each, so the shared B
  // appears once.
  chain.events = {hop("A", AppCategory::productive, "B", AppCategory::distracting),
                  hop("B", AppCategory::distracting, "C", AppCategory::communication)};
  EXPECT_EQ(chain.appPath(), (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  EXPECT_EQ(chain.categoryPath(), (std::vector<AppCategory>{AppCategory::productive, AppCategory::distracting,
                                                            AppCategory::communication}));

  struct Case {
    AppCategory from;
    AppCategory to;
    bool disruptive;
  };
  // Direction matters: going from productive to either distracting category disrupts, while
  // leaving a distraction or moving between categories that don't distract does not.
  const Case cases[] = {
      {AppCategory::distracting, AppCategory::productive, false},
      {AppCategory::productive, AppCategory::entertainment, true},
      {AppCategory::productive, AppCategory::distracting, true},
      {AppCategory::entertainment, AppCategory::utilities, false},
      {AppCategory::neutral, AppCategory::communication, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hop("x", c.from, "y", c.to).isDisruptive(), c.disruptive)
        << rawValue(c.from).toStdString() << " -> " << rawValue(c.to).toStdString();
  }
}
