// The shared visual components, drawn offscreen and read back pixel by pixel where drawing matters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "core/format.h"
#include "core/theme.h"
#include "shell/components/chart_tooltip.h"
#include "shell/components/fitted_list_view.h"
#include "shell/components/glass_card.h"
#include "draw/painters.h"
#include "shell/components/score_ring.h"
#include "shell/components/section_header.h"
#include "shell/components/stat_badge.h"
#include "shell/components/stat_column.h"
#include "draw/style.h"
#include "shell/components/tooltip_style.h"
#include "shell/components/trend_arrow.h"
#include "draw/icons.h"
#include "shell/components/motion.h"
#include "tests/support/motion.h"

namespace tamsindor {
namespace {

using testing::ScopedEnv;

// The widget alone (no window background) on the app's background colour.
QImage renderOnBackground(QWidget& widget) {
  // The widgets are never shown here, so Qt has not yet polished them or run their layouts;
  // without these two calls, children could be drawn at stale positions and sizes.
  widget.ensurePolished();
  if (widget.layout() != nullptr) widget.layout()->activate();
  // The image has the widget's logical size and a device pixel ratio of 1, so image coordinates
  // equal widget coordinates and tests can read pixels at computed positions.
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Theme::background());
  // Passing DrawChildren alone leaves out DrawWindowBackground, so whatever the widget does not
  // paint keeps the fill above. Checks for "nothing drawn here" compare against that colour.
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Sum of the absolute red, green and blue differences, from 0 to 765, with alpha ignored. (10, 20,
// 30) against (12, 20, 29) gives 3. Small limits absorb rounding from blending; large ones demand
// a clearly different colour.
int colorDistance(QRgb a, const QColor& b) {
  return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue());
}

// The pixel on the middle of the ring's stroke, `degrees` clockwise from 12 o'clock.
QRgb ringPixel(const QImage& image, double radius, double degrees) {
  // Image y grows downwards, so the cosine is subtracted to put 0 degrees at the top. The centre
  // comes from QRectF because QRect::center() rounds: in a 132 pixel image it is 66, not 65, and
  // radius 60 at 0 degrees reads pixel (66, 6).
  const double a = degrees * std::numbers::pi / 180.0;
  const QPointF centre = QRectF(image.rect()).center();
  return image.pixel(static_cast<int>(std::floor(centre.x() + radius * std::sin(a))),
                     static_cast<int>(std::floor(centre.y() - radius * std::cos(a))));
}

// GoogleTest builds a new fixture object for each test, so the variable is set to "1" again before
// each body runs. Tests that need another value declare their own ScopedEnv inside.
class ComponentsTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. It dereferences qApp, so the QApplication must
  // already exist by then.
  static void SetUpTestSuite() { applyDarkPalette(*qApp); }
  // Only the motion tests below let the ring animate.
  ScopedEnv motion_{"TAMSINDOR_REDUCE_MOTION", "1"};
};

// ---- ScoreRing ----

TEST_F(ComponentsTest, ScoreRingTextsFollowTheBandsAndShowNoDataWhateverTheScore) {
  struct Case {
    int64_t score;
    const char* word;
  };
  // The scores sit on both sides of every band limit: 85/84, 70/69, 55/54 and 40/39, plus the two
  // ends, 100 and 0. Moving a limit by one point fails a case.
  const Case cases[] = {{100, "Excellent"}, {85, "Excellent"}, {84, "Great"}, {70, "Great"}, {69, "Good"},
                        {55, "Good"},       {54, "Fair"},      {40, "Fair"},  {39, "Needs Work"}, {0, "Needs Work"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    ScoreRing ring(c.score, 120, 12, true, true);
    EXPECT_EQ(scoreRingNumberText(c.score, true), QString::number(c.score));
    EXPECT_EQ(scoreRingRatingText(c.score, true), QString::fromUtf8(c.word));
    EXPECT_EQ(ring.accessibleName(), QStringLiteral("Focus score"));
    EXPECT_EQ(ring.accessibleDescription(), QStringLiteral("%1 out of 100, %2").arg(c.score).arg(c.word));
  }
  // The description keeps its rating word with the fourth argument false too, so assistive
  // technology gets the same text either way.
  EXPECT_EQ(ScoreRing(72, 40, 4, false, true).accessibleDescription(), QStringLiteral("72 out of 100, Great"));

  // Missing data outranks the score: even 100 must give the dash, the "No data yet" text and an
  // empty arc, and 0 must not be reported as a real "Needs Work".
  for (const int64_t score : {0, 72, 100}) {
    ScoreRing ring(score, 120, 12, false, false);
    EXPECT_EQ(scoreRingNumberText(score, false), QStringLiteral("\u2014"));
    EXPECT_EQ(scoreRingRatingText(score, false), QStringLiteral("No data yet"));
    EXPECT_EQ(ring.accessibleDescription(), QStringLiteral("No data yet"));
    EXPECT_EQ(ring.arcFraction(), 0.0);
  }
}

// The stroke is centred on a circle of diameter 120, so half of its 12 pixels sticks out on each
// side: 120 + 6 + 6 = 132. A NaN size and a negative line width both count as zero, which leaves
// an empty widget instead of an invalid size.
TEST_F(ComponentsTest, ScoreRingOccupiesItsSquarePlusTheStroke) {
  ScoreRing ring(50, 120, 12, true, true);
  EXPECT_EQ(ring.size(), QSize(132, 132));
  ring.setRingSize(std::numeric_limits<double>::quiet_NaN());
  ring.setLineWidth(-3);
  EXPECT_EQ(ring.size(), QSize(0, 0));
}

TEST_F(ComponentsTest, ScoreRingDrawsTheArcOnlyWithData) {
  constexpr double kRadius = 60;  // size 120, stroke 12: the stroke's middle runs at radius 60
  const QImage noData = renderOnBackground(*new ScoreRing(80, 120, 12, true, false));
  const QImage withData = renderOnBackground(*new ScoreRing(80, 120, 12, true, true));
  // Score 80 sweeps 0.8 * 360 = 288 degrees, so all three angles lie under the arc. The round cap
  // adds about 6/60 radian, or 5.7 degrees, which still ends well before the 320 degrees read
  // below.
  for (const double degrees : {10.0, 90.0, 200.0}) {
    SCOPED_TRACE(degrees);
    EXPECT_LE(colorDistance(ringPixel(noData, kRadius, degrees), Theme::textMuted()), 3);
    EXPECT_GT(colorDistance(ringPixel(withData, kRadius, degrees), Theme::textMuted()), 40);
  }
  // Past 80% of the way round the arc has ended (round cap included): the track shows.
  EXPECT_LE(colorDistance(ringPixel(withData, kRadius, 320), Theme::textMuted()), 3);
  // Score 0 with data: nothing but the track.
  const QImage zero = renderOnBackground(*new ScoreRing(0, 120, 12, true, true));
  EXPECT_LE(colorDistance(ringPixel(zero, kRadius, 10), Theme::textMuted()), 3);
}

TEST_F(ComponentsTest, ScoreRingAt100ClosesTheCircle) {
  ScoreRing full(100, 120, 12, false, true);
  ScoreRing ninety(90, 120, 12, false, true);
  const QImage fullImage = renderOnBackground(full);
  const QImage ninetyImage = renderOnBackground(ninety);
  // Score 90 ends at 324 degrees and its cap near 330, so the track shows at 345. This proves that
  // the closed circle below comes from the score and not from a cap covering the gap.
  EXPECT_LE(colorDistance(ringPixel(ninetyImage, 60, 345), Theme::textMuted()), 3);
  // 5 and 355 degrees lie close to the seam at 12 o'clock, where a gap between the arc's start and
  // end would show first.
  for (const double degrees : {5.0, 90.0, 180.0, 270.0, 345.0, 355.0}) {
    SCOPED_TRACE(degrees);
    EXPECT_GT(colorDistance(ringPixel(fullImage, 60, degrees), Theme::textMuted()), 40);
  }
  // Shaded from faint at the start to the full score colour at the end.
  EXPECT_LE(colorDistance(ringPixel(fullImage, 60, 350), Theme::green()), 6);
  // A minimum distance is asked for here, because an arc in one flat colour would pass the check
  // at 350 degrees as well.
  EXPECT_GT(colorDistance(ringPixel(fullImage, 60, 20), Theme::green()), 30);
}

TEST_F(ComponentsTest, ScoreRingWidgetAndPainterDrawTheSame) {
  ScoreRing ring(67, 100, 10, true, true);
  const QImage widgetImage = renderOnBackground(ring);
  QImage painted(ring.size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(Theme::background());
  QPainter painter(&painted);
  // The rectangle starts at (5, 5) because the widget insets its ring by half the 10 pixel stroke,
  // making it 110 pixels square. The settled fraction is passed in, as the painter takes the arc's
  // length separately from the score.
  paintScoreRing(painter, QRectF(5, 5, 100, 100), 67, 10, true, true, scoreRingFraction(67, true));
  painter.end();
  // QImage equality compares size, format and pixels, so both images need the same format and the
  // same background fill. One differing pixel fails the test.
  EXPECT_EQ(widgetImage, painted);
}

TEST_F(ComponentsTest, ScoreRingJumpsUnderReduceMotionAndSpringsOtherwise) {
  ScoreRing ring(0, 120, 12, true, true);
  ring.setScore(80);  // reduce motion is on in this fixture
  EXPECT_FALSE(ring.isAnimating());
  EXPECT_DOUBLE_EQ(ring.arcFraction(), 0.8);

  // Overrides the fixture's "1" for the rest of this test. The ring was built while motion was
  // reduced, so this also shows that the setting is looked up after construction.
  ScopedEnv motionOn("TAMSINDOR_REDUCE_MOTION", "0");
  ring.setScore(30);
  EXPECT_TRUE(ring.isAnimating());
  // The sweep starts from the fraction on display, 0.8, and not from zero, so a change of score
  // causes no visible jump.
  EXPECT_DOUBLE_EQ(ring.arcFraction(), 0.8);
  EXPECT_EQ(ring.accessibleDescription(), QStringLiteral("30 out of 100, Needs Work"));  // the texts change at once
  // Stepped through its run as its timer would step it, without waiting for the clock.
  QVariantAnimation* sweep = testing::ownAnimation(ring);
  ASSERT_NE(sweep, nullptr);
  double lowest = 1.0;
  // The loop stays below the duration because reaching the end would stop the animation and fail
  // the isAnimating() check. No event loop runs here, so only these calls move the time, and the
  // result does not depend on the machine's speed.
  for (int ms = 0; ms < sweep->duration(); ms += 10) {
    sweep->setCurrentTime(ms);
    ASSERT_TRUE(ring.isAnimating()) << ms;
    lowest = std::min(lowest, ring.arcFraction());
  }
  testing::runToEnd(*sweep);
  EXPECT_FALSE(ring.isAnimating());
  EXPECT_DOUBLE_EQ(ring.arcFraction(), 0.3);
  // The arc falls from 0.8 to 0.3, so an overshoot shows up as a fraction under 0.3 somewhere in
  // the run; an easing without a spring would never go below its target.
  EXPECT_LT(lowest, 0.3);  // a spring passes its target a little

  // hasData alone changes at once; the same values again start nothing.
  ring.setHasData(false);
  EXPECT_FALSE(ring.isAnimating());
  EXPECT_EQ(ring.arcFraction(), 0.0);
  ring.setValues(30, false);
  EXPECT_FALSE(ring.isAnimating());
}

TEST_F(ComponentsTest, ReduceMotionFollowsTheEnvironmentThenTheGtkSetting) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  // Points the settings lookup at an empty temporary directory, so the GTK settings of whoever
  // runs the tests cannot change the result.
  ScopedEnv home("XDG_CONFIG_HOME", config.path().toUtf8().constData());
  ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("gtk-3.0")));
  const QString ini = config.path() + QStringLiteral("/gtk-3.0/settings.ini");
  // Each call replaces the whole file, and the QFile destructor closes it before the lambda
  // returns, so the next reduceMotion() reads complete content. ASSERT_TRUE needs a function
  // returning void and leaves only the lambda, not the test.
  const auto writeIni = [&](const QByteArray& text) {
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };

  {
    // The fixture's "1" would win over the file, so the variable has to be out of the way while
    // the file cases run.
    ScopedEnv none("TAMSINDOR_REDUCE_MOTION", nullptr);
    EXPECT_FALSE(reduceMotion());  // no settings file
    // The file is rewritten several times within one process and the answer must follow each time,
    // so a result cached from the first call would fail here.
    writeIni("[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations=false\n");
    EXPECT_TRUE(reduceMotion());
    writeIni("[Settings]\ngtk-enable-animations=true\n");
    EXPECT_FALSE(reduceMotion());
    writeIni("[Settings]\ngtk-enable-animations=0\n");
    EXPECT_TRUE(reduceMotion());
    // Content that cannot be parsed counts like a missing file: animations stay on.
    writeIni("\x01garbage[[[\n");
    EXPECT_FALSE(reduceMotion());
  }
  // The file's last content gave false, so a true result here has to come from the variable.
  ScopedEnv on("TAMSINDOR_REDUCE_MOTION", "1");
  EXPECT_TRUE(reduceMotion());
}

// ---- TrendArrow ----

TEST_F(ComponentsTest, TrendArrowColourArrowAndText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    bool positiveIsGood;
    QColor color;
    const char* symbol;
    QString text;
  };
  // The sign picks the arrow, and together with positiveIsGood the colour; zero counts as upwards.
  // The text drops the sign and the fraction, so -37.5 gives "37%", while -0.4 reads "0%" yet
  // still points down in red. Values too large to print, such as 1e300 or infinity, keep their
  // direction but show a dash. NaN has no direction: neutral colour, no symbol.
  const Case cases[] = {
      {0, true, Theme::green(), "arrow.up.right", "0%"},
      {0, false, Theme::red(), "arrow.up.right", "0%"},
      {-0.4, true, Theme::red(), "arrow.down.right", "0%"},
      {12.9, true, Theme::green(), "arrow.up.right", "12%"},
      {-37.5, false, Theme::green(), "arrow.down.right", "37%"},
      {1e300, true, Theme::green(), "arrow.up.right", QStringLiteral("\u2014")},
      {-inf, false, Theme::green(), "arrow.down.right", QStringLiteral("\u2014")},
      {nan, true, Theme::textTertiary(), "", QStringLiteral("\u2014")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TrendArrow arrow(c.value, c.positiveIsGood);
    EXPECT_EQ(arrow.color(), c.color);
    EXPECT_EQ(arrow.symbolName(), QString::fromLatin1(c.symbol));
    EXPECT_EQ(arrow.text(), c.text);
    // Both labels exist even for NaN, whose symbol name is empty.
    EXPECT_EQ(arrow.findChildren<QLabel*>().size(), 2);
  }
}

// ---- SectionHeader ----

TEST_F(ComponentsTest, SectionHeaderUpperCasesAndShowsTheButtonOnlyWithAnAction) {
  SectionHeader plain(QStringLiteral("Top apps today"), std::nullopt, nullptr, QStringLiteral("See all"));
  EXPECT_EQ(plain.titleLabel()->text(), QStringLiteral("TOP APPS TODAY"));
  // QFont stores letter spacing in 64ths, so 0.8 comes back as about 0.797 and an exact comparison
  // would fail.
  EXPECT_NEAR(plain.titleLabel()->font().letterSpacing(), 0.8, 0.01);
  // isHidden() tells whether the child itself was hidden. isVisible() would be false for all
  // children here, because the header is never shown. A button text without an action is not
  // enough to bring the button up.
  EXPECT_TRUE(plain.actionButton()->isHidden());
  EXPECT_TRUE(plain.subtitleLabel()->isHidden());

  int pressed = 0;
  SectionHeader full(QStringLiteral("Focus"), QStringLiteral("last 7 days"), [&] { ++pressed; },
                     QStringLiteral("See all"));
  EXPECT_FALSE(full.subtitleLabel()->isHidden());
  EXPECT_EQ(full.subtitleLabel()->text(), QStringLiteral("last 7 days"));
  ASSERT_FALSE(full.actionButton()->isHidden());
  EXPECT_EQ(full.actionButton()->text(), QStringLiteral("See all"));
  full.actionButton()->click();
  EXPECT_EQ(pressed, 1);
  // Taking the action away later must hide the button again, just as building the header without
  // one does.
  full.setAction(nullptr, QStringLiteral("See all"));
  EXPECT_TRUE(full.actionButton()->isHidden());
}

// ---- GlassCard ----

TEST_F(ComponentsTest, GlassCardAddsExactlyThePaddingAndOutlinesOverTheFill) {
  for (const double padding : {20.0, 16.0}) {
    SCOPED_TRACE(padding);
    auto* content = new QWidget;
    content->setFixedSize(100, 40);
    GlassCard card(content, padding, 16);
    const int p = static_cast<int>(padding);
    // For the 100 by 40 content, padding 20 gives 140 by 80 and padding 16 gives 132 by 72. The
    // outline adds nothing to the size, as it is drawn over the fill.
    EXPECT_EQ(card.sizeHint(), QSize(100 + 2 * p, 40 + 2 * p));
    card.resize(card.sizeHint());
    card.layout()->activate();
    EXPECT_EQ(content->geometry(), QRect(p, p, 100, 40));

    const QImage image = renderOnBackground(card);
    // Row 0 at half the width is on the outline, away from the corners. Row 4 is past the outline
    // but still above the content, which starts at row p, so it shows the bare fill.
    const int midX = image.width() / 2;
    EXPECT_LE(colorDistance(image.pixel(midX, 0), Theme::border()), 3);   // the outline, on top
    EXPECT_LE(colorDistance(image.pixel(midX, 4), Theme::surfaceAlt()), 3);  // the fill
    EXPECT_LE(colorDistance(image.pixel(0, 0), Theme::background()), 3);  // outside the rounded corner
  }
}

// ---- ChartTooltip ----

TEST_F(ComponentsTest, ChartTooltipShowsTwoLinesWithoutSubtitle) {
  ChartTooltip tip(QStringLiteral("Mon, Mar 3"), QStringLiteral("72"), std::nullopt, Theme::teal());
  tip.adjustSize();
  // findChildren() also returns hidden labels, so only those not hidden are counted. This checks
  // lineCount() against the labels themselves.
  const auto visibleLabels = [&tip] {
    int n = 0;
    for (const QLabel* label : tip.findChildren<QLabel*>()) n += label->isHidden() ? 0 : 1;
    return n;
  };
  EXPECT_EQ(tip.lineCount(), 2);
  EXPECT_EQ(visibleLabels(), 2);
  const int twoLineHeight = tip.sizeHint().height();
  tip.setSubtitle(QStringLiteral("Great"));
  EXPECT_EQ(tip.lineCount(), 3);
  EXPECT_EQ(visibleLabels(), 3);
  EXPECT_GT(tip.sizeHint().height(), twoLineHeight);
}

// ---- Stat column ----

TEST_F(ComponentsTest, StatColumnsShareARowEquallyAndMatchThePainter) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(statColumn(QStringLiteral("3h 12m"), Theme::green(), QStringLiteral("Deep Work")));
  layout->addWidget(statColumn(QStringLiteral("7"), Theme::amber(), QStringLiteral("Switches")));
  layout->addWidget(statColumn(QStringLiteral("48m"), Theme::teal(), QStringLiteral("Best Streak")));
  row.resize(360, 60);
  layout->activate();
  // With no margins or spacing, 360 / 3 = 120 for each column, although the texts differ in
  // length. The layout is activated by hand above because the row is never shown.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(layout->itemAt(i)->widget()->width(), 120);

  // The layout hands back a plain QWidget pointer and static_cast checks nothing, so item 0 must
  // stay a widget made by statColumn().
  auto* column = static_cast<StatColumn*>(layout->itemAt(0)->widget());
  const QImage widgetImage = renderOnBackground(*column);
  QImage painted(column->size(), QImage::Format_ARGB32_Premultiplied);
  painted.fill(Theme::background());
  QPainter painter(&painted);
  paintStatColumn(painter, QRectF(painted.rect()), column->value(), column->color(), column->label());
  painter.end();
  EXPECT_EQ(widgetImage, painted);
  // The value is drawn in its colour.
  bool sawValueColour = false;
  // Glyph edges are blended with the background, so most text pixels match no exact colour; one
  // fully covered pixel is enough, and the search stops there.
  for (int y = 0; y < painted.height() && !sawValueColour; ++y) {
    for (int x = 0; x < painted.width() && !sawValueColour; ++x) {
      sawValueColour = colorDistance(painted.pixel(x, y), Theme::green()) <= 6;
    }
  }
  EXPECT_TRUE(sawValueColour);
}

// ---- Icons ----

int inkedPixels(const QImage& picture, const QColor& color) {
  // pixel() gives premultiplied values for premultiplied formats: judge plain colours.
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  // Counts every pixel that is not fully transparent and, on the way, checks that the solid ones
  // have the expected tint. The EXPECT inside is not fatal: it is recorded against the calling
  // test and counting goes on.
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb px = image.pixel(x, y);
      if (qAlpha(px) == 0) continue;
      ++count;
      // Faint edge pixels lose colour precision in premultiplied storage; judge the solid ones.
      if (qAlpha(px) >= 128) {
        EXPECT_LE(colorDistance(px, color), 6) << "at " << x << "," << y;
      }
    }
  }
  return count;
}

TEST_F(ComponentsTest, EverySymbolHasAResourceThatRendersTinted) {
  const QStringList names = symbolNames();
  EXPECT_GE(names.size(), 30);
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_TRUE(QFile::exists(symbolResourcePath(name)));
    const QImage image = symbolPixmap(name, Theme::teal(), 24).toImage();
    ASSERT_EQ(image.size(), QSize(24, 24));
    const int ink = inkedPixels(image, Theme::teal());
    // The limits rule out the two ways a broken resource can render: as next to nothing, or as a
    // filled 24 by 24 square of 576 pixels.
    EXPECT_GT(ink, 24);
    EXPECT_LT(ink, 24 * 24);
  }
  // The loop above covers only what symbolNames() returns, so a symbol dropped from that list
  // would go unnoticed. Naming these one by one catches it.
  for (const char* used : {"brain.head.profile", "checkmark.circle.fill", "minus.circle.fill", "xmark.circle.fill",
                           "bubble.left.fill", "play.circle.fill", "wrench.fill", "brain.fill",
                           "arrow.left.arrow.right", "star.fill", "flame.fill", "arrow.up.right", "arrow.down.right",
                           "gearshape.fill", "sun.max.fill", "chart.bar.fill", "square.grid.2x2.fill", "clock.fill",
                           "target", "doc.text.fill", "lock.shield.fill", "arrow.up.forward.app", "power",
                           "trash.fill", "chart.line.uptrend.xyaxis", "arrow.clockwise", "info.circle.fill",
                           "info.circle", "trophy.fill", "shield.fill", "square.stack.3d.up.slash"}) {
    EXPECT_TRUE(hasSymbol(QString::fromLatin1(used))) << used;
  }
}

TEST_F(ComponentsTest, SymbolsScaleAndUnknownNamesGiveAPlaceholder) {
  // The size is in logical pixels: 16 at ratio 2.0 makes a bitmap of 32 by 32 that still occupies
  // 16 by 16 on screen.
  const QPixmap sharp = symbolPixmap(QStringLiteral("flame.fill"), Theme::orange(), 16, 2.0);
  EXPECT_EQ(sharp.size(), QSize(32, 32));
  EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);

  EXPECT_FALSE(hasSymbol(QStringLiteral("no.such.symbol")));
  const QImage placeholder = symbolPixmap(QStringLiteral("no.such.symbol"), Theme::blue(), 24).toImage();
  // An unknown name still yields a drawn picture in the requested tint, so callers that need to
  // know must ask hasSymbol().
  EXPECT_GT(inkedPixels(placeholder, Theme::blue()), 10);

  // Size 0 gives a null pixmap, whereas a NaN pixel ratio is tolerated and still gives a picture.
  EXPECT_TRUE(symbolPixmap(QStringLiteral("star.fill"), Theme::amber(), 0).isNull());
  EXPECT_FALSE(symbolPixmap(QStringLiteral("star.fill"), Theme::amber(), 12, std::nan("")).isNull());

  const QIcon icon = symbolIcon(QStringLiteral("gearshape.fill"), Theme::blue());
  EXPECT_FALSE(icon.isNull());
  EXPECT_GT(inkedPixels(icon.pixmap(20, 20).toImage(), Theme::blue()), 20);
  EXPECT_EQ(icon.pixmap(QSize(20, 20), 2.0).size(), QSize(40, 40));
  // The filled variants' details are holes: the centre of the gear shows what lies beneath.
  EXPECT_EQ(qAlpha(symbolPixmap(QStringLiteral("gearshape.fill"), Theme::blue(), 48).toImage().pixel(24, 24)), 0);
}

// ---- Gallery: pictures for a person to look at ----

TEST_F(ComponentsTest, GallerySavesScreenshots) {
  QWidget gallery;
  gallery.setAutoFillBackground(true);
  auto* page = new QVBoxLayout(&gallery);
  page->setContentsMargins(24, 24, 24, 24);
  page->setSpacing(16);

  // The empty lambda is a valid action, so this header shows its button; the next header passes
  // nullptr and does not.
  page->addWidget(new SectionHeader(QStringLiteral("Today's focus"), QStringLiteral("Updated a minute ago"), [] {},
                                    QStringLiteral("See all")));
  auto* rings = new QWidget;
  auto* ringRow = new QHBoxLayout(rings);
  ringRow->setSpacing(18);
  // A ring without data stands beside one with a real score of 0, so the two states can be
  // compared by eye.
  ringRow->addWidget(new ScoreRing(0, 110, 11, true, false));
  for (const int score : {0, 35, 54, 68, 72, 100}) ringRow->addWidget(new ScoreRing(score, 110, 11, true, true));
  ringRow->addWidget(new ScoreRing(88, 28, 4, false, true));
  page->addWidget(new GlassCard(rings, 20, 16));

  page->addWidget(new SectionHeader(QStringLiteral("Badges and trends"), std::nullopt, nullptr, QStringLiteral("See all")));
  auto* badges = new QWidget;
  auto* badgeRow = new QHBoxLayout(badges);
  badgeRow->setSpacing(28);
  badgeRow->addWidget(new StatBadge(QStringLiteral("3h 12m"), QStringLiteral("Deep Work"), Theme::green()));
  badgeRow->addWidget(new StatBadge(QStringLiteral("42"), QStringLiteral("Switches"), Theme::amber()));
  for (const auto& [value, good] : std::initializer_list<std::pair<double, bool>>{
           {0, true}, {-0.4, true}, {12.9, true}, {-37.5, false}, {std::nan(""), true}}) {
    badgeRow->addWidget(new TrendArrow(value, good), 0, Qt::AlignVCenter);
  }
  badgeRow->addWidget(new ChartTooltip(QStringLiteral("Mon"), QStringLiteral("72"), std::nullopt, Theme::teal()));
  badgeRow->addWidget(
      new ChartTooltip(QStringLiteral("Tue, Mar 4"), QStringLiteral("1h 05m"), QStringLiteral("Great"), Theme::green()));
  badgeRow->addStretch(1);
  page->addWidget(new GlassCard(badges, 16, 16));

  auto* columns = new QWidget;
  auto* columnRow = new QHBoxLayout(columns);
  columnRow->setContentsMargins(0, 0, 0, 0);
  columnRow->addWidget(statColumn(QStringLiteral("3h 12m"), Theme::green(), QStringLiteral("Deep Work")));
  columnRow->addWidget(statColumn(QStringLiteral("7"), Theme::amber(), QStringLiteral("Switches")));
  columnRow->addWidget(statColumn(QStringLiteral("48m"), Theme::teal(), QStringLiteral("Best Streak")));
  page->addWidget(new GlassCard(columns, 20, 16));

  auto* icons = new QWidget;
  auto* iconGrid = new QGridLayout(icons);
  iconGrid->setHorizontalSpacing(14);
  iconGrid->setVerticalSpacing(10);
  // The unknown name at the end puts the placeholder into both pictures.
  const QStringList names = symbolNames() << QStringLiteral("no.such.symbol");
  const QColor iconColors[] = {Theme::textPrimary(), Theme::blue(), Theme::green(), Theme::amber()};
  for (int i = 0; i < names.size(); ++i) {
    auto* cell = new QLabel;
    cell->setPixmap(symbolPixmap(names[i], iconColors[i % 4], 28, gallery.devicePixelRatioF()));
    cell->setToolTip(names[i]);
    // Seventeen icons to a row: index 20 lands in row 1, column 3.
    iconGrid->addWidget(cell, i / 17, i % 17);
  }
  page->addWidget(new GlassCard(icons, 16, 16));

  gallery.resize(1100, gallery.sizeHint().height());
  gallery.show();
  QCoreApplication::processEvents();
  const QString dir = QCoreApplication::applicationDirPath();
  // Only the saving is checked; the look is left to a person. The picture is written next to the
  // test program.
  EXPECT_TRUE(gallery.grab().save(dir + QStringLiteral("/components_gallery.png")));

  // The icons large, to judge their drawing.
  QImage sheet(8 * 72, ((names.size() + 7) / 8) * 72, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Theme::background());
  QPainter painter(&sheet);
  for (int i = 0; i < names.size(); ++i) {
    // Each cell is 72 pixels wide: an 8 pixel margin, the 56 pixel icon and 8 more. The sheet's
    // row count is rounded up, so 33 names would take 5 rows.
    painter.drawPixmap((i % 8) * 72 + 8, (i / 8) * 72 + 8, symbolPixmap(names[i], Theme::textPrimary(), 56));
  }
  painter.end();
  EXPECT_TRUE(sheet.save(dir + QStringLiteral("/components_icons.png")));
}

TEST_F(ComponentsTest, HoverHelpShowsInTheApplicationsTooltipStyleAndGoesWithThePointer) {
  QWidget window;
  window.resize(300, 200);
  auto* row = new QWidget(&window);
  row->setGeometry(20, 20, 200, 40);
  row->setToolTip(QStringLiteral("Hours of productive app time (capped at 6h)."));
  auto* inner = new QLabel(QStringLiteral("Deep Work"), row);  // help comes from the row around it
  inner->setGeometry(0, 0, 100, 20);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  // The help must be installed before the event is sent, or Qt's own tooltip handling would answer
  // it.
  HoverHelp& help = HoverHelp::install();
  const QPoint local(10, 10);
  // The event is built by hand, so no hover delay is involved. mapToGlobal() needs the window's
  // real position, hence the wait for exposure above.
  QHelpEvent event(QEvent::ToolTip, local, inner->mapToGlobal(local));
  QCoreApplication::sendEvent(inner, &event);
  // sendEvent() delivers at once, so the panel can be checked without an event loop. This is an
  // ASSERT because the pointer is dereferenced below.
  ASSERT_NE(help.visibleHelp(), nullptr);
  EXPECT_EQ(help.text(), row->toolTip());
  EXPECT_FALSE(QToolTip::isVisible());  // not the platform's plain box
  // The panel's colours: the alternate surface inside, as a chart's read-out.
  const QImage image = help.visibleHelp()->grab().toImage();
  // Four pixels from the right edge at half height lies inside the frame and beside the text,
  // where only the panel's fill shows.
  const QColor inside = image.pixelColor(image.width() - 4, image.height() / 2);
  EXPECT_EQ(inside.rgb(), Theme::surfaceAlt().rgb());
  // Its corners are cut round.
  EXPECT_FALSE(help.visibleHelp()->mask().contains(QPoint(0, 0)));
  // A point on the top edge must be inside the mask, since an empty mask would also pass the
  // corner check.
  EXPECT_TRUE(help.visibleHelp()->mask().contains(QPoint(help.visibleHelp()->width() / 2, 1)));
  help.visibleHelp()->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/hover-help.png"));

  QEvent leave(QEvent::Leave);
  // The leave event goes to the row, which supplied the text, not to the label that received the
  // tooltip event.
  QCoreApplication::sendEvent(row, &leave);
  EXPECT_EQ(help.visibleHelp(), nullptr);

  // No help anywhere up the chain: nothing shows.
  row->setToolTip(QString());
  QCoreApplication::sendEvent(inner, &event);
  EXPECT_EQ(help.visibleHelp(), nullptr);
}

// ---- FittedListView ----

TEST_F(ComponentsTest, AFittedListIsAsTallAsTheRowsThatShowAndThePageScrollsToItsCurrentRow) {
  QScrollArea page;
  page.resize(300, 200);
  page.setWidgetResizable(true);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), content);
  column->addWidget(elsewhere);
  auto* list = new FittedListView(200, 0, content);
  QStringList rows;
  for (int i = 0; i < 60; ++i) rows << QStringLiteral("Row %1").arg(i);
  // The list is the model's parent, so the model is deleted along with it.
  auto* model = new QStringListModel(rows, list);
  list->setModel(model);
  list->fitToRows();
  column->addWidget(list);
  page.setWidget(content);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

  const int rowHeight = list->sizeHintForRow(0);
  // With a row height of 0 the height comparisons below would hold for an empty list as well.
  ASSERT_GT(rowHeight, 0);
  EXPECT_EQ(list->contentHeight(), 60 * rowHeight);
  EXPECT_EQ(list->height(), list->contentHeight());
  EXPECT_EQ(list->sizeHint(), QSize(200, list->contentHeight()));
  EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);  // the list itself never scrolls
  // Hidden rows take no room once the list fits again.
  for (int row = 10; row < 20; ++row) list->setRowHidden(row, true);
  list->fitToRows();
  // 60 rows less the 10 hidden ones leaves 50; the height is compared only after fitToRows() has
  // run again.
  EXPECT_EQ(list->height(), 50 * rowHeight);

  // Without the focus a new current row leaves the page where it is; with it, the page brings
  // the row into view.
  elsewhere->setFocus();
  list->setCurrentIndex(model->index(59));
  EXPECT_EQ(page.verticalScrollBar()->value(), 0);
  // Puts the current row back to 0 so that the End key causes a real change to row 59; if it were
  // already there, nothing would change and the page would have no reason to scroll.
  list->setCurrentIndex(model->index(0));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  ASSERT_EQ(list->currentIndex().row(), 59);
  // Both rectangles are in the content widget's coordinates. The scroll bar's value is the content
  // row at the top of the viewport, and the row's rectangle, given relative to the list's
  // viewport, is shifted by that viewport's place in the content.
  const QRect shown(QPoint(0, page.verticalScrollBar()->value()), page.viewport()->size());
  const QRect last = list->visualRect(model->index(59)).translated(list->viewport()->mapTo(content, QPoint()));
  EXPECT_GT(page.verticalScrollBar()->value(), 0);
  EXPECT_TRUE(shown.contains(last)) << "the last row is out of view";
}

}  // namespace
}  // namespace tamsindor
