// The three widget views drawn to images (saved in the build folder as widget_*.png to look at),
// the texts they compute, and the colours that carry meaning.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <cstdlib>
#include <ctime>

#include "core/format.h"
#include "core/theme.h"
#include "widget/timeline_provider.h"
#include "widget/widget_views.h"

using namespace tamsindor;

namespace {

Date local(int y, int m, int d, int h = 0, int mi = 0) {
  return Date::fromQDateTime(QDateTime(QDate(y, m, d), QTime(h, mi), Qt::LocalTime));
}

// Pixels within a small distance of `color` (antialiased edges blend).
int pixelsNear(const QImage& image, const QColor& color, int tolerance = 12) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  int count = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb p = line[x];
      if (std::abs(qRed(p) - color.red()) <= tolerance && std::abs(qGreen(p) - color.green()) <= tolerance &&
          std::abs(qBlue(p) - color.blue()) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

class WidgetViews : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    previousLocale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(previousLocale_); }

  static void save(const QImage& image, const QString& name) {
    EXPECT_TRUE(image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/widget_") + name +
                           QStringLiteral(".png")));
  }

  // A Friday afternoon with a full week behind it.
  FocusEntry week() const {
    FocusEntry e;
    e.date = local(2025, 3, 7, 15, 45);
    e.score = 82;
    e.scoreLabel = QStringLiteral("Great");
    e.productiveTime = 13500;
    e.contextSwitches = 40;
    e.longestStreak = 5400;
    e.weekScores = {64, 0, 91, 78, 35, 52, 82};
    for (int d = 1; d <= 7; ++d) e.weekDays.push_back(local(2025, 3, d, 12));
    e.hasData = true;
    return e;
  }

  const Date now_ = local(2025, 3, 7, 16, 0);
  QLocale previousLocale_;
};

TEST_F(WidgetViews, ThreeSizesWithAndWithoutData) {
  const FocusEntry full = week();
  const FocusEntry none = FocusEntry::fallback(now_);
  const FocusEntry& sample = TamsindorProvider::placeholder();
  for (const WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
    const WidgetKind& kind = widgetKind(family);
    const QImage withData = renderWidget(family, full, now_);
    const QImage without = renderWidget(family, none, now_);
    const QImage hiDpi = renderWidget(family, full, now_, 2.0);
    ASSERT_EQ(withData.size(), kind.size);
    ASSERT_EQ(hiDpi.size(), kind.size * 2);
    save(withData, kind.name);
    save(without, kind.name + QStringLiteral("_nodata"));
    save(hiDpi, kind.name + QStringLiteral("@2x"));
    save(renderWidget(family, sample, now_), kind.name + QStringLiteral("_sample"));

    // The ring's arc in the score's colour (82: teal) only with data; the background everywhere.
    EXPECT_GT(pixelsNear(withData, scoreColor(82)), 100) << kind.name.toStdString();
    EXPECT_GT(pixelsNear(without, Theme::background(), 0), kind.size.width() * kind.size.height() / 2);
    if (family == WidgetFamily::small) {
      // (The other views draw the streak in teal as well.)
      EXPECT_EQ(pixelsNear(without, scoreColor(82)), 0);
    }
  }
}

TEST_F(WidgetViews, SwitchSymbolTurnsRedAbove40InTheMediumViewOnly) {
  FocusEntry e = week();
  e.score = 90;  // green ring: no red, no amber from the ring
  e.contextSwitches = 40;
  const QImage forty = renderWidget(WidgetFamily::medium, e, now_);
  e.contextSwitches = 41;
  const QImage fortyOne = renderWidget(WidgetFamily::medium, e, now_);
  save(fortyOne, QStringLiteral("medium_41_switches"));
  EXPECT_GT(pixelsNear(forty, Theme::amber()), 10);
  EXPECT_EQ(pixelsNear(forty, Theme::red()), 0);
  EXPECT_GT(pixelsNear(fortyOne, Theme::red()), 10);
  EXPECT_EQ(pixelsNear(fortyOne, Theme::amber()), 0);

  // The large view's count is amber whatever it is (and 41 switches draw no red there).
  e.weekScores = {90};
  EXPECT_EQ(pixelsNear(renderWidget(WidgetFamily::large, e, now_), Theme::red()), 0);
  EXPECT_GT(pixelsNear(renderWidget(WidgetFamily::large, e, now_), Theme::amber()), 10);
}

TEST_F(WidgetViews, WeekBarsAreAsTallAsTheirScores) {
  FocusEntry e = week();
  e.hasData = false;  // the header's no-data state; the bars stay
  e.weekScores = {100, 0, 50};
  e.weekDays.clear();
  const QImage image = renderWidget(WidgetFamily::large, e, now_);
  save(image, QStringLiteral("large_bars_no_days"));
  // Each bar's colour: 100 green, 50 amber (0 draws nothing). Bars are drawn at 85 % opacity.
  const auto blended = [](const QColor& c) {
    const QColor bg = Theme::background();
    return QColor::fromRgbF(c.redF() * 0.85f + bg.redF() * 0.15f, c.greenF() * 0.85f + bg.greenF() * 0.15f,
                            c.blueF() * 0.85f + bg.blueF() * 0.15f);
  };
  const int green = pixelsNear(image, blended(scoreColor(100)), 3);
  const int amber = pixelsNear(image, blended(scoreColor(50)), 3);
  ASSERT_GT(amber, 0);
  // Equal widths, so the areas stand as the heights: 44 against 22.
  EXPECT_NEAR(static_cast<double>(green) / amber, 2.0, 0.2);
}

// Monday 3 to Sunday 9 March 2025, one letter each.
QString weekLetters(const QLocale& locale) {
  QString letters;
  for (int d = 3; d <= 9; ++d) letters += narrowWeekdayText(local(2025, 3, d, 12), locale);
  return letters;
}

TEST_F(WidgetViews, WeekdayLettersInTheLocaleAndInEnglishWhereItHasNone) {
  EXPECT_EQ(weekLetters(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("MTWTFSS"));
  EXPECT_EQ(weekLetters(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("MDMDFSS"));
  EXPECT_EQ(weekLetters(QLocale(QLocale::French, QLocale::France)), QStringLiteral("LMMJVSD"));
  // The C locale numbers the days (1 for Monday): English letters instead.
  ASSERT_EQ(QLocale::c().dayName(1, QLocale::NarrowFormat), QStringLiteral("1"));
  EXPECT_EQ(weekLetters(QLocale::c()), QStringLiteral("MTWTFSS"));

  // The user's locale by default: the week of a snapshot read under LANG=C, a day left out.
  QLocale::setDefault(QLocale::c());
  QStringList labels;
  for (const int d : {7, 8, 9, 10, 12, 13}) labels << narrowWeekdayText(local(2025, 3, d, 12));
  EXPECT_EQ(labels.join(QLatin1Char(' ')), QStringLiteral("F S S M W T"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(narrowWeekdayText(local(2025, 3, 4, 12)), QStringLiteral("D"));
}

TEST_F(WidgetViews, Texts) {
  EXPECT_EQ(dayLabelText(local(2025, 3, 7, 0, 0), now_), QStringLiteral("Today"));
  EXPECT_EQ(dayLabelText(local(2025, 3, 4, 23, 0), now_), QStringLiteral("Mar 4"));

  FocusEntry e = week();
  EXPECT_EQ(scoreLineText(e), QStringLiteral("82 \u2014 Great"));
  e.hasData = false;
  EXPECT_EQ(scoreLineText(e), QStringLiteral("No data yet"));

  // An entry dated midnight, shown on the new day.
  const QString midnight = updateLineText(local(2025, 3, 7), now_);
  EXPECT_TRUE(midnight.startsWith(QStringLiteral("Updated 12:00"))) << midnight.toStdString();
  EXPECT_TRUE(midnight.endsWith(QStringLiteral("AM"))) << midnight.toStdString();
  EXPECT_EQ(updateLineText(local(2025, 3, 6, 22, 0), now_), QStringLiteral("Mar 6"));


  EXPECT_EQ(widgetAccessibleText(WidgetFamily::medium, week()), QStringLiteral("Focus Dashboard: 82 out of 100, Great"));
  EXPECT_EQ(widgetAccessibleText(WidgetFamily::small, FocusEntry::fallback(now_)),
            QStringLiteral("Focus Score: No data yet"));

  EXPECT_EQ(widgetFamilyFromName(u"small"), WidgetFamily::small);
  EXPECT_EQ(widgetFamilyFromName(u"Medium"), WidgetFamily::medium);
  EXPECT_EQ(widgetFamilyFromName(u"LARGE"), WidgetFamily::large);
  EXPECT_FALSE(widgetFamilyFromName(u"huge").has_value());
  EXPECT_FALSE(widgetFamilyFromName(u"").has_value());
  EXPECT_EQ(widgetKind(WidgetFamily::large).kind, QStringLiteral("TamsindorLarge"));
}

}  // namespace
