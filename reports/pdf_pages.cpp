/*
 * Draws one report page by walking a y coordinate down it: a section starts at the y it is given,
 * measures its texts, paints its boxes and contents, and hands back the y where it ended so the
 * caller can add the gap to the next. paintPdfPage prepares the painter and builds a short-lived
 * PagePainter, which fills the background, picks the layout for the page's kind and finishes with
 * the footer. Boxes are measured before they are painted because a card must lie under its
 * contents. pdfPageMetrics repeats the height sums of these methods, so both have to change
 * together.
 */
#include "reports/pdf_pages.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/model.h"
#include "core/format.h"
#include "core/theme.h"
#include "draw/chart_kit.h"
#include "draw/painters.h"
#include "draw/panel.h"
#include "draw/icons.h"

namespace tamsindor::reports {

namespace {

constexpr double kPageWidth = kPdfLayoutWidth;
constexpr double kPageHeight = kPdfLayoutHeight;
constexpr double kMargin = 32.0;
// With the 794-point layout width this is 794 - 2 * 32 = 730, the width that the sections share
// out between their columns.
constexpr double kBodyWidth = kPageWidth - 2 * kMargin;
// The gap a row of cells leaves between two cells.
constexpr double kCellSpacing = 8.0;
// A symbol beside text of N points is drawn in a square this many times N.
constexpr double kSymbolScale = 1.25;

// Ascent plus descent leaves out the font's leading, so stacked single lines touch unless the
// caller adds a gap. Every row, card and strip height below is built from this value.
double lineHeight(const QFont& font) {
  const QFontMetricsF metrics(font);
  return metrics.ascent() + metrics.descent();
}

double textWidth(const QFont& font, const QString& text) { return QFontMetricsF(font).horizontalAdvance(text); }

// The height `text` takes when wrapped at `width`.
double wrappedHeight(const QFont& font, const QString& text, double width) {
  // Empty text still takes one line, so a box built around it keeps its shape instead of
  // collapsing to its padding.
  if (text.isEmpty()) return lineHeight(font);
  // The rectangle is a million points tall so that only the width limits the text and the returned
  // height is the full wrapped one. A width below 1 is raised to 1 because a zero or negative one
  // gives nothing to wrap in.
  const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6),
                                                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  return std::max(lineHeight(font), bounds.height());
}

// The page background blended under a translucent colour, for symbols cut into it.
QColor over(const QColor& top, const QColor& below) {
  // Ordinary alpha blending, channel by channel, with an opaque result. A channel of 1.0 at alpha
  // 0.25 over 0.2 gives 0.25 + 0.15 = 0.40. The alpha of the lower colour is not looked at, so it
  // has to be opaque for the result to match what is on the page.
  const double a = top.alphaF();
  return QColor::fromRgbF(static_cast<float>(top.redF() * a + below.redF() * (1 - a)),
                          static_cast<float>(top.greenF() * a + below.greenF() * (1 - a)),
                          static_cast<float>(top.blueF() * a + below.blueF() * (1 - a)));
}

// A report card: filled, with a 1-point border inside its edge.
void card(QPainter& painter, const QRectF& rect, double radius) {
  paintRoundedPanel(painter, rect, radius, Theme::surfaceAlt(), Theme::border());
}

void hairline(QPainter& painter, double left, double right, double y, const QColor& color) {
  // A filled rectangle covers exactly y to y + 1. A pen line would be centred on y and spread half
  // a point to each side, out of step with the tables, which count one whole point for each
  // divider.
  painter.fillRect(QRectF(left, y, right - left, 1.0), color);
}

// Holds the painter, report and page by reference, so all three must outlive it; paintPdfPage
// meets this by creating and using it in a single statement. The methods leave their last pen,
// brush and font on the painter, and for that reason each drawing step sets what it needs first.
class PagePainter {
 public:
  PagePainter(QPainter& painter, const PDFReportView& report, const PdfPage& page, Date now)
      : p_(painter), report_(report), page_(page), now_(now) {}

  void paint() {
    // The fill runs 2 points past each edge, so an antialiased or rounded page border does not
    // show a thin line of bare paper.
    p_.fillRect(QRectF(-2, -2, kPageWidth + 4, kPageHeight + 4), Theme::background());
    switch (page_.kind) {
      case PdfPage::Kind::summary:
        paintSummary();
        break;
      case PdfPage::Kind::days:
        paintDays();
        break;
      case PdfPage::Kind::categories:
        paintCategories();
        break;
    }
    // The footer has a fixed place measured from the bottom of the page and does not depend on
    // where the body ended, so it is shared by the three kinds.
    paintFooter();
  }

 private:
  // One line of text in `rect`, cut with an ellipsis (or in the middle) when it does not fit.
  void text(const QRectF& rect, const QString& s, const QFont& font, const QColor& color,
            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, Qt::TextElideMode elide = Qt::ElideRight) {
    p_.setFont(font);
    p_.setPen(color);
    // The extra half point absorbs rounding in the metrics: without it a text whose box was made
    // from its own measured width could lose its last letters to an ellipsis. Callers add 1 to
    // such widths for the same reason. With ElideNone the text passes through uncut.
    const QString shown = QFontMetricsF(font).elidedText(s, elide, rect.width() + 0.5);
    p_.drawText(rect, static_cast<int>(align | Qt::TextSingleLine), shown);
  }

  // Wrapped text from `topLeft`, `width` wide; returns its height.
  double wrapped(const QPointF& topLeft, double width, const QString& s, const QFont& font, const QColor& color) {
    // Measured with the same function that callers use to size their boxes, so the drawn text and
    // the box around it agree. The text is drawn at its full height; a caller with less room must
    // set a clip first, as breakdownSection and coachingSection do.
    const double height = wrappedHeight(font, s, width);
    p_.setFont(font);
    p_.setPen(color);
    p_.drawText(QRectF(topLeft, QSizeF(width, height)), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, s);
    return height;
  }

  void symbol(const QPointF& center, double pointSize, const QString& name, const QColor& color, const QColor& behind) {
    // A size of 16 gives a square of 20 points and a size of 13 one of 16.25. Callers that reserve
    // room beside the symbol use the same factor, so changing it moves their text as well.
    const double side = pointSize * kSymbolScale;
    paintSymbolShapes(p_, QRectF(center.x() - side / 2, center.y() - side / 2, side, side), name, color, behind);
  }

  // The section title; returns the y below it.
  double sectionTitle(double y, const QString& title) {
    QFont font = pdfFont(11, QFont::DemiBold);
    // Letter spacing widens the title but leaves its line height alone, which is why
    // pdfPageMetrics can measure the title with the plain font. It has to be set before text()
    // measures the string for the ellipsis.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    const double h = lineHeight(font);
    text(QRectF(kMargin, y, kBodyWidth, h), sectionTitleText(title), font, Theme::textSecondary());
    return y + h;
  }

  // The header strip of every page but the first; returns its height.
  double headerStrip() {
    const QFont left = pdfFont(13, QFont::DemiBold);
    const QFont right = pdfFont(12);
    const double rowHeight = std::max(lineHeight(left), lineHeight(right));
    // The same sum stands in pdfPageMetrics as headerStripHeight. Both fonts are compared so that
    // the taller one decides and the two texts can share one vertically centred row.
    const double height = 18 + rowHeight + 18;
    p_.fillRect(QRectF(0, 0, kPageWidth, height), Theme::surface());
    // The range label gets its natural width but at most half of the body, 365 points of 730. The
    // page title takes what is left less the cell gap, so a long label is cut before it can push
    // the title out.
    const double labelWidth = std::min(textWidth(right, report_.rangeLabel) + 1, kBodyWidth / 2);
    text(QRectF(kPageWidth - kMargin - labelWidth, 18, labelWidth, rowHeight), report_.rangeLabel, right,
         Theme::textTertiary(), Qt::AlignRight | Qt::AlignVCenter);
    text(QRectF(kMargin, 18, kBodyWidth - labelWidth - kCellSpacing, rowHeight), pageHeaderText(page_.stripTitle),
         left, Theme::textSecondary());
    return height;
  }

  void paintFooter() {
    const QFont font = pdfFont(10);
    const double h = lineHeight(font);
    // Must stay equal to footerTop in pdfPageMetrics, because coachingSection stops its cards by
    // that value.
    const double top = kPageHeight - 20 - h;
    const QString number = pageNumberText(page_.number, page_.count);
    // The page number is measured first and keeps its full width; the footer text gets the
    // remainder and is the one to be shortened when the two do not fit side by side.
    const double numberWidth = textWidth(font, number) + 1;
    text(QRectF(kPageWidth - kMargin - numberWidth, top, numberWidth, h), number, font, Theme::textTertiary(),
         Qt::AlignRight | Qt::AlignVCenter);
    text(QRectF(kMargin, top, kBodyWidth - numberWidth - kCellSpacing, h), pageFooterText(now_), font,
         Theme::textTertiary());
  }

  // --- Summary page ---

  void paintSummary() {
    // The sections run in order because each start depends on the height of the one before.
    // Coaching comes last since it is the one that adapts to the space left above the footer.
    double y = summaryHeader() + kMargin;
    y = snapshotSection(y) + 22;
    y = breakdownSection(y) + 22;
    y = scoreBarsSection(y) + 22;
    coachingSection(y);
  }

  double summaryHeader() {
    constexpr double kRing = 80.0;
    constexpr double kRingLine = 8.0;
    // 32 + 80 + 32 = 144 points: the ring sets the height of the header. The block of tile, gap
    // and subtitle on the left is then centred in that height.
    const double height = kMargin + kRing + kMargin;
    p_.fillRect(QRectF(0, 0, kPageWidth, height), Theme::surface());

    const QFont name = pdfFont(22, QFont::Bold);
    const QFont subtitle = pdfFont(13);
    const double blockHeight = 36 + 6 + lineHeight(subtitle);
    const double top = (height - blockHeight) / 2;
    // The icon tile: the focus gradient from its top-leading to its bottom-trailing corner.
    const QRectF tile(kMargin, top, 36, 36);
    QLinearGradient gradient(tile.topLeft(), tile.bottomRight());
    gradient.setColorAt(0, Theme::green());
    gradient.setColorAt(1, Theme::teal());
    p_.fillPath(roundedPanelShape(tile, 10, false), gradient);
    // The symbol's cut-outs take one flat colour, the gradient's end colour, although the tile
    // under them is a gradient.
    symbol(tile.center(), 16, QStringLiteral("brain.head.profile"), Qt::white, Theme::teal());
    // The name starts 46 points into the body (tile 36, gap 10) and is 730 - 80 - 56 = 594 wide,
    // so it ends at 640, 10 points short of the ring, which begins at 650.
    text(QRectF(tile.right() + 10, top, kBodyWidth - kRing - 56, 36), QStringLiteral("Tamsindor"), name,
         Theme::textPrimary());
    text(QRectF(kMargin, top + 42, kBodyWidth - kRing - kCellSpacing, lineHeight(subtitle)),
         report_.rangeTitle + QStringLiteral("  \u00B7  ") + report_.rangeLabel, subtitle, Theme::textTertiary());

    const QRectF ring(kPageWidth - kMargin - kRing, kMargin, kRing, kRing);
    const int64_t score = report_.summary.weeklyFocusScore;
    paintScoreRing(p_, ring, score, kRingLine, false, true, scoreRingFraction(score, true));
    // The centre label in the report's own font, as the ring lays it out.
    const QFont number = pdfFont(std::round(kRing * 0.28), QFont::Bold);
    const QFont word = pdfFont(std::round(kRing * 0.095), QFont::Medium);
    const double labelHeight = lineHeight(number) + 2 + lineHeight(word);
    const double labelTop = ring.center().y() - labelHeight / 2;
    // The box is twice as wide as the ring and shares its centre, so a long number or rating word
    // is not cut at the ring's edge.
    text(QRectF(ring.left() - kRing / 2, labelTop, 2 * kRing, lineHeight(number)), scoreRingNumberText(score, true),
         number, Theme::textPrimary(), Qt::AlignCenter);
    text(QRectF(ring.left() - kRing / 2, labelTop + lineHeight(number) + 2, 2 * kRing, lineHeight(word)),
         scoreRingRatingText(score, true), word, Theme::textSecondary(), Qt::AlignCenter);
    return height;
  }

  double snapshotSection(double y) {
    y = sectionTitle(y, QStringLiteral("Snapshot")) + 10;
    // The top insight, as wide as its text, drawn even when empty.
    const QFont insight = pdfFont(13);
    const double textWidthMax = kBodyWidth - 28;
    // Short text makes a narrow callout; text longer than 730 - 28 = 702 points wraps at that
    // width. Height and drawing both use this one width, otherwise the lines could break
    // differently from what was measured.
    const double width = std::min(textWidthMax, textWidth(insight, report_.summary.topInsight) + 1);
    const double height = wrappedHeight(insight, report_.summary.topInsight, width);
    const QRectF callout(kMargin, y, width + 28, height + 28);
    p_.fillPath(roundedPanelShape(callout, 10, false), Theme::surfaceRaised());
    wrapped(QPointF(kMargin + 14, y + 14), width, report_.summary.topInsight, insight, Theme::textSecondary());
    y = callout.bottom() + 10;

    const QFont value = pdfFont(18, QFont::Bold);
    const QFont caption = pdfFont(10);
    const double tileHeight = 12 + lineHeight(value) + 4 + lineHeight(caption) + 12;
    const auto tiles = snapshotTiles(report_);
    // Five columns for the five tiles that snapshotTiles returns; the loop indexes both by the
    // same number, so the counts must match. A tile is (730 - 4 * 12) / 5 = 136.4 points wide,
    // which leaves 112.4 for its text.
    const auto columns = equalColumns(QRectF(kMargin, y, kBodyWidth, tileHeight), 5, 12);
    for (size_t i = 0; i < tiles.size(); ++i) {
      const QRectF r = columns[i];
      card(p_, r, 10);
      text(QRectF(r.left() + 12, r.top() + 12, r.width() - 24, lineHeight(value)), tiles[i].value, value, tiles[i].color);
      text(QRectF(r.left() + 12, r.top() + 12 + lineHeight(value) + 4, r.width() - 24, lineHeight(caption)),
           tiles[i].caption, caption, Theme::textTertiary());
    }
    return y + tileHeight;
  }

  double breakdownSection(double y) {
    y = sectionTitle(y, QStringLiteral("Average Score Breakdown  \u00B7  per active day")) + 10;
    const QFont caption = pdfFont(10, QFont::Medium);
    const QFont value = pdfFont(16, QFont::Bold);
    const auto cards = breakdownCards(report_.averageBreakdown());
    // The height is still unknown here, so these rectangles carry zero height and only their left
    // edge and width are used. A card is (730 - 3 * 12) / 4 = 173.5 points wide.
    const auto columns = equalColumns(QRectF(kMargin, y, kBodyWidth, 0), 4, 12);
    // Captions may wrap to two lines; every card takes the height of the tallest.
    const double symbolSide = 11 * kSymbolScale;
    double captionHeight = 0;
    for (size_t i = 0; i < cards.size(); ++i) {
      const double width = columns[i].width() - 24 - symbolSide - 6;
      // First of two passes: the tallest caption has to be known before any card is painted, so
      // that values and bars line up across the row. With 24 of padding, a symbol of 13.75 and a
      // gap of 6, a caption wraps at 129.75 points.
      captionHeight = std::max(captionHeight, std::min(2 * lineHeight(caption), wrappedHeight(caption, cards[i].caption, width)));
    }
    const double rowHeight = std::max(symbolSide, captionHeight);
    const double height = 12 + rowHeight + 8 + lineHeight(value) + 8 + 5 + 12;
    for (size_t i = 0; i < cards.size(); ++i) {
      const BreakdownCard& c = cards[i];
      const QRectF r(columns[i].left(), y, columns[i].width(), height);
      card(p_, r, 10);
      const double left = r.left() + 12;
      const double inner = r.width() - 24;
      symbol(QPointF(left + symbolSide / 2, r.top() + 12 + rowHeight / 2), 11, c.icon, c.color, Theme::surfaceAlt());
      const double captionWidth = inner - symbolSide - 6;
      const double h = std::min(2 * lineHeight(caption), wrappedHeight(caption, c.caption, captionWidth));
      // A caption needing more than two lines is still drawn whole by wrapped(), so the clip hides
      // the rest. Save and restore confine the clip to this caption; otherwise the value, the bar
      // and the cards after it would be clipped too.
      p_.save();
      p_.setClipRect(QRectF(left + symbolSide + 6, r.top() + 12 + (rowHeight - h) / 2, captionWidth, h));
      wrapped(QPointF(left + symbolSide + 6, r.top() + 12 + (rowHeight - h) / 2), captionWidth, c.caption, caption,
              Theme::textSecondary());
      p_.restore();
      const double valueTop = r.top() + 12 + rowHeight + 8;
      text(QRectF(left, valueTop, inner, lineHeight(value)), breakdownValueText(c), value, c.color);
      const QRectF track(left, valueTop + lineHeight(value) + 8, inner, 5);
      charts::fillRoundedRect(p_, track, 3, withAlpha(Qt::white, 0.08));
      // The filled part is laid over the full-width track. A value of 15 out of 30 fills half of
      // the 149.5 points, 74.75.
      const double fill = componentBarFill(inner, static_cast<double>(c.value), static_cast<double>(c.maximum));
      charts::fillRoundedRect(p_, QRectF(track.left(), track.top(), fill, track.height()), 3, c.color);
    }
    return y + height;
  }

  double scoreBarsSection(double y) {
    y = sectionTitle(y, QStringLiteral("Daily Focus Scores")) + 10;
    const QRectF box(kMargin, y, kBodyWidth, 120 + 28);
    card(p_, box, 12);
    // The inner area is 120 points high. Bars reach at most 90, which leaves 30 for the day label,
    // the score and the two 4-point gaps.
    const QRectF row = box.adjusted(14, 14, -14, -14);
    const ScoreBars bars = scoreBars(report_.scoreHistory);
    if (bars.bars.empty()) {
      text(row, QStringLiteral("No scored days in this range."), pdfFont(12), Theme::textTertiary(), Qt::AlignCenter);
      return box.bottom();
    }
    const QFont scoreFont = pdfFont(10, QFont::Bold);
    const QFont dayFont = pdfFont(9);
    const auto columns = scoreBarColumns(row, bars);
    const double dayHeight = lineHeight(dayFont);
    for (size_t i = 0; i < bars.bars.size(); ++i) {
      const ScoreBar& bar = bars.bars[i];
      const QRectF column = columns[i];
      // Bottom-aligned: the day label, then the bar, then the score above it.
      const double labelTop = row.bottom() - dayHeight;
      const double barTop = labelTop - 4 - bar.height;
      // Day labels keep their natural width, even when wider than the column.
      text(QRectF(column.center().x() - 30, labelTop, 60, dayHeight), bar.dayLabel, dayFont, Theme::textTertiary(),
           Qt::AlignHCenter | Qt::AlignTop, Qt::ElideNone);
      charts::fillRoundedRect(p_, QRectF(column.left(), barTop, column.width(), bar.height), bars.cornerRadius, bar.color);
      // Compact charts leave the score text empty, because their narrow columns have no room for
      // numbers. The 60-point box is centred on the column, like the day label's, so a score is
      // not limited to the width of its bar.
      if (!bar.scoreText.isEmpty()) {
        const double h = lineHeight(scoreFont);
        text(QRectF(column.center().x() - 30, barTop - 4 - h, 60, h), bar.scoreText, scoreFont, bar.color,
             Qt::AlignHCenter | Qt::AlignTop, Qt::ElideNone);
      }
    }
    return box.bottom();
  }

  void coachingSection(double y) {
    y = sectionTitle(y, QStringLiteral("Coaching Insights")) + 8;
    const QFont title = pdfFont(12, QFont::DemiBold);
    const QFont body = pdfFont(11);
    const auto& tips = report_.summary.coachingTips;
    const size_t shown = std::min(tips.size(), static_cast<size_t>(kMaxSummaryTips));
    const double maxTextWidth = kBodyWidth - 22 - 18 - 12;
    const double footerTop = pdfPageMetrics().footerTop;
    for (size_t i = 0; i < shown; ++i) {
      const CoachingTip& tip = tips[i];
      // The card shrinks to the wider of title and body set on one line, up to 730 - 22 - 18 - 12
      // = 678 points, after which the text wraps. The symbol slot of 18 and the gap of 12 make up
      // the difference on the left.
      const double textWidthUsed =
          std::min(maxTextWidth, std::max(textWidth(title, tip.title), textWidth(body, tip.body)) + 1);
      const double titleHeight = wrappedHeight(title, tip.title, textWidthUsed);
      // A very long tip is cut above the footer rather than running into it.
      const double room = footerTop - 12 - y - 22 - titleHeight - 2;
      // Without room for one body line the tip is dropped, and the loop ends, so a shorter tip
      // later in the list is not tried in its place and the shown tips stay a leading run of the
      // list.
      if (room < lineHeight(body)) break;
      const double bodyHeight = std::min(wrappedHeight(body, tip.body, textWidthUsed), room);
      const double contentHeight = std::max(18.0, titleHeight + 2 + bodyHeight);
      const QRectF r(kMargin, y, 11 + 18 + 12 + textWidthUsed + 11, contentHeight + 22);
      card(p_, r, 8);
      symbol(QPointF(r.left() + 11 + 9, r.top() + 11 + 1 + 13 * kSymbolScale / 2), 13, tip.icon, Theme::blue(),
             Theme::surfaceAlt());
      const double left = r.left() + 11 + 18 + 12;
      wrapped(QPointF(left, r.top() + 11), textWidthUsed, tip.title, title, Theme::textPrimary());
      p_.save();
      // The body is drawn at its full height and cut here, so the cut can run through the middle
      // of a line.
      p_.setClipRect(QRectF(left, r.top() + 11 + titleHeight + 2, textWidthUsed, bodyHeight));
      wrapped(QPointF(left, r.top() + 11 + titleHeight + 2), textWidthUsed, tip.body, body, Theme::textSecondary());
      p_.restore();
      y = r.bottom() + 8;
    }
  }

  // --- Day-by-day pages ---

  void paintDays() {
    const double top = headerStrip() + kMargin;
    dayTable(top, page_.days);
  }

  static std::vector<std::pair<double, double>> dayColumns() {
    // Deep Work, index 3, takes the space the fixed columns leave: 702 - 450 - 6 * 8 = 204 points.
    // The order of the widths has to match the titles, the alignments and the cells from
    // dayRowCells, which are all read by the same index.
    return tableColumns(kMargin + 14, kBodyWidth - 28, {100, 50, 80, 0, 70, 80, 70}, 3, kCellSpacing);
  }

  static constexpr Qt::Alignment kDayAlign[7] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight,
                                                 Qt::AlignRight, Qt::AlignRight, Qt::AlignRight};

  void dayTable(double y, const std::vector<DailySummary>& days) {
    y = sectionTitle(y, QStringLiteral("Day-by-Day Performance")) + 10;
    const QFont rowFont = pdfFont(11);
    const QFont scoreFont = pdfFont(12, QFont::Bold);
    // Uses the taller of the normal and the score font for all rows, so days with and without data
    // have equal height. pdfPageMetrics holds the same sum and relies on it for its table bottom.
    const double rowHeight = 8 + std::max(lineHeight(rowFont), lineHeight(scoreFont)) + 8;
    const double emptyHeight = days.empty() ? 24 + lineHeight(pdfFont(12)) + 24 : 0;
    // Painted before the rows, so this sum must equal what the code below adds to y: the header
    // and its divider, then a row height plus a 1-point divider for each day. With no days, the
    // emptyHeight band holds the message instead.
    const QRectF box(kMargin, y, kBodyWidth, headerRowHeight() + 1 + emptyHeight + days.size() * (rowHeight + 1));
    card(p_, box, 12);
    const auto columns = dayColumns();
    static const QString kTitles[7] = {QStringLiteral("Day"),        QStringLiteral("Score"),
                                       QStringLiteral("Screen Time"), QStringLiteral("Deep Work"),
                                       QStringLiteral("Switches"),    QStringLiteral("Distracted"),
                                       QStringLiteral("Streak")};
    y = headerRow(y, columns, kTitles, kDayAlign);
    if (days.empty()) {
      text(QRectF(box.left(), y + 24, box.width(), lineHeight(pdfFont(12))), QStringLiteral("No days with data in this range."),
           pdfFont(12), Theme::textTertiary(), Qt::AlignCenter);
      return;
    }
    for (const DailySummary& day : days) {
      const auto cells = dayRowCells(day);
      for (size_t i = 0; i < cells.size(); ++i) {
        // Only a real score is bold; the dash of a day without data keeps the ordinary row font.
        const bool score = i == 1 && day.hasData();
        text(QRectF(columns[i].first, y + 8, columns[i].second, rowHeight - 16), cells[i].text,
             score ? scoreFont : rowFont, cells[i].color, kDayAlign[i] | Qt::AlignVCenter);
      }
      y += rowHeight;
      // The last row gets a divider too, which the box height has counted.
      hairline(p_, box.left(), box.right(), y, withOpacity(Theme::border(), 0.4));
      y += 1;
    }
  }

  static double headerRowHeight() { return 8 + lineHeight(pdfFont(10, QFont::DemiBold)) + 8; }

  // A table's header row and the divider under it; returns the y below the divider.
  double headerRow(double y, const std::vector<std::pair<double, double>>& columns, const QString* titles,
                   const Qt::Alignment* align) {
    const QFont font = pdfFont(10, QFont::DemiBold);
    for (size_t i = 0; i < columns.size(); ++i) {
      text(QRectF(columns[i].first, y + 8, columns[i].second, lineHeight(font)), titles[i], font,
           Theme::textTertiary(), align[i] | Qt::AlignVCenter, Qt::ElideNone);
    }
    y += headerRowHeight();
    hairline(p_, kMargin, kMargin + kBodyWidth, y, Theme::border());
    return y + 1;
  }

  // --- Categories page ---

  void paintCategories() {
    double y = headerStrip() + kMargin;
    y = categoryTimeSection(y) + 24;
    y = topAppsSection(y) + 24;
    privacyNote(y);
  }

  double categoryTimeSection(double y) {
    y = sectionTitle(y, QStringLiteral("Time by Category")) + 10;
    const auto rows = report_.categoryRows();
    const QFont titleFont = pdfFont(12);
    const QFont durationFont = pdfFont(11);
    const QFont shareFont = pdfFont(11, QFont::Medium);
    const double rowHeight = std::max({8.0, lineHeight(titleFont), lineHeight(durationFont)});
    // The empty case is tested first because rows.size() - 1 is unsigned and would wrap to a huge
    // number for no rows. Three rows have two gaps: 3 * rowHeight + 12.
    const double contentHeight =
        rows.empty() ? lineHeight(titleFont) : rows.size() * rowHeight + (rows.size() - 1) * 6.0;
    const QRectF box(kMargin, y, kBodyWidth, contentHeight + 28);
    card(p_, box, 12);
    if (rows.empty()) {
      text(box.adjusted(14, 14, -14, -14), QStringLiteral("No tracked time in this range."), titleFont,
           Theme::textTertiary(), Qt::AlignCenter);
      return box.bottom();
    }
    // Summed over the rows shown, so bars and percentages relate to the same whole. Each share is
    // rounded by itself, so they need not add up to 100: three equal categories show 33% each.
    double grandTotal = 0;
    for (const CategoryRow& row : rows) grandTotal += row.seconds;
    // Dot, name, bar, duration and share. The bar takes the rest: 702 - 214 - 4 * 10 = 448 points.
    const auto columns = tableColumns(box.left() + 14, box.width() - 28, {8, 120, 0, 50, 36}, 2, 10);
    double rowTop = y + 14;
    for (const CategoryRow& row : rows) {
      const QColor c = color(row.category);
      const double mid = rowTop + rowHeight / 2;
      // Without this the pen left by the last text would draw an outline around the dot.
      p_.setPen(Qt::NoPen);
      p_.setBrush(c);
      p_.drawEllipse(QRectF(columns[0].first, mid - 4, 8, 8));
      text(QRectF(columns[1].first, rowTop, columns[1].second, rowHeight), rawValue(row.category), titleFont,
           Theme::textSecondary());
      const QRectF bar(columns[2].first, mid - 4, columns[2].second, 8);
      charts::fillRoundedRect(p_, bar, 3, withOpacity(c, 0.25));
      charts::fillRoundedRect(p_, QRectF(bar.left(), bar.top(), categoryBarFill(bar.width(), row.seconds, grandTotal), 8),
                              3, c);
      text(QRectF(columns[3].first, rowTop, columns[3].second, rowHeight), formatDuration(row.seconds), durationFont,
           Theme::textTertiary(), Qt::AlignRight | Qt::AlignVCenter);
      text(QRectF(columns[4].first, rowTop, columns[4].second, rowHeight),
           QString::number(categoryShare(row.seconds, grandTotal)) + QLatin1Char('%'), shareFont, c,
           Qt::AlignRight | Qt::AlignVCenter, Qt::ElideNone);
      rowTop += rowHeight + 6;
    }
    return box.bottom();
  }

  double topAppsSection(double y) {
    y = sectionTitle(y, QStringLiteral("Top 10 Apps by Usage")) + 10;
    const auto rows = report_.appRows();
    const QFont nameFont = pdfFont(12, QFont::Medium);
    const QFont cellFont = pdfFont(11);
    const QFont positionFont = pdfFont(11, QFont::DemiBold);
    const double rowHeight = 9 + std::max(lineHeight(nameFont), lineHeight(cellFont)) + 9;
    const double emptyHeight = rows.empty() ? 24 + lineHeight(pdfFont(12)) + 24 : 0;
    const QRectF box(kMargin, y, kBodyWidth, headerRowHeight() + 1 + emptyHeight + rows.size() * (rowHeight + 1));
    card(p_, box, 12);
    // The app name is the flexible column: 702 - 444 - 6 * 8 = 210 points, of which the category
    // dot and its gap take 12.
    const auto columns = tableColumns(box.left() + 14, box.width() - 28, {24, 0, 110, 80, 70, 80, 80}, 1, kCellSpacing);
    static const QString kTitles[7] = {QStringLiteral("#"),          QStringLiteral("App"),
                                       QStringLiteral("Category"),   QStringLiteral("Total Time"),
                                       QStringLiteral("Sessions"),   QStringLiteral("Avg/Session"),
                                       QStringLiteral("Deep Work")};
    static constexpr Qt::Alignment kAlign[7] = {Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignLeft, Qt::AlignRight,
                                                Qt::AlignRight,   Qt::AlignRight, Qt::AlignRight};
    y = headerRow(y, columns, kTitles, kAlign);
    if (rows.empty()) {
      text(QRectF(box.left(), y + 24, box.width(), lineHeight(pdfFont(12))),
           QStringLiteral("No app activity recorded in this range."), pdfFont(12), Theme::textTertiary(),
           Qt::AlignCenter);
      return box.bottom();
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto cells = appRowCells(static_cast<int>(r), rows[r]);
      const QRectF line(box.left(), y + 9, box.width(), rowHeight - 18);
      for (size_t i = 0; i < cells.size(); ++i) {
        QRectF cell(columns[i].first, line.top(), columns[i].second, line.height());
        if (i == 1) {
          p_.setPen(Qt::NoPen);
          p_.setBrush(color(rows[r].category));
          p_.drawEllipse(QRectF(cell.left(), cell.center().y() - 3, 6, 6));
          cell.setLeft(cell.left() + 12);
          // Long names lose their middle, so two names that differ only at the end can still be
          // told apart.
          text(cell, cells[i].text, nameFont, cells[i].color, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
          continue;
        }
        text(cell, cells[i].text, i == 0 ? positionFont : cellFont, cells[i].color, kAlign[i] | Qt::AlignVCenter);
      }
      y += rowHeight;
      hairline(p_, box.left(), box.right(), y, withOpacity(Theme::border(), 0.4));
      y += 1;
    }
    return box.bottom();
  }

  void privacyNote(double y) {
    const QFont font = pdfFont(11);
    const QString note = QStringLiteral(
        "All data in this report was processed entirely on your device. Tamsindor never collects, uploads, or "
        "shares your usage data.");
    const double symbolSide = 13 * kSymbolScale;
    const double textWidthMax = kBodyWidth - 28 - symbolSide - 10;
    // The box hugs a short note and wraps a longer one at 730 - 28 - 16.25 - 10 = 675.75 points.
    // Symbol and text are both centred on the box, so either may be the taller one.
    const double width = std::min(textWidthMax, textWidth(font, note) + 1);
    const double textHeight = wrappedHeight(font, note, width);
    const double contentHeight = std::max(symbolSide, textHeight);
    const QRectF box(kMargin, y, 14 + symbolSide + 10 + width + 14, contentHeight + 28);
    const QColor fill = withOpacity(Theme::green(), 0.06);
    paintRoundedPanel(p_, box, 10, fill, withOpacity(Theme::green(), 0.2));
    // The panel's fill is translucent, so the symbol's cut-outs need the colour that really shows
    // there: the fill blended over the page background.
    symbol(QPointF(box.left() + 14 + symbolSide / 2, box.center().y()), 13, QStringLiteral("lock.shield.fill"),
           Theme::green(), over(fill, Theme::background()));
    wrapped(QPointF(box.left() + 14 + symbolSide + 10, box.center().y() - textHeight / 2), width, note, font,
            Theme::textSecondary());
  }

  QPainter& p_;
  const PDFReportView& report_;
  const PdfPage& page_;
  Date now_;
};

}  // namespace

QFont pdfFont(double size, QFont::Weight weight) {
  QFont font{QString::fromLatin1(kPdfFontFamily)};
  // A pixel size keeps text in the layout's own units; a point size would be scaled by the
  // resolution of the device painted on. Sizes are rounded to whole units, 7.6 to 8, and held to
  // at least 1 because Qt rejects a pixel size of zero or less.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  font.setWeight(weight);
  // Without hinting, glyph widths are not fitted to a pixel grid, so widths measured here stay in
  // proportion when the page is scaled.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

void paintPdfPage(QPainter& painter, const PDFReportView& report, const PdfPage& page, Date now) {
  // Save and restore give the caller back its own pen, font, clip and render hints, whatever the
  // page painting left behind.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  PagePainter(painter, report, page, now).paint();
  painter.restore();
}

PdfPageMetrics pdfPageMetrics() {
  // Each sum mirrors a method of PagePainter: headerStrip, paintFooter, then sectionTitle,
  // headerRow and dayTable for the table. Padding or a font changed in one place only would make
  // coachingSection stop at the wrong height, or a page-fit check pass on wrong numbers.
  PdfPageMetrics metrics;
  metrics.headerStripHeight = 18 + std::max(lineHeight(pdfFont(13, QFont::DemiBold)), lineHeight(pdfFont(12))) + 18;
  metrics.footerTop = kPageHeight - 20 - lineHeight(pdfFont(10));
  const double title = lineHeight(pdfFont(11, QFont::DemiBold));
  const double header = 8 + lineHeight(pdfFont(10, QFont::DemiBold)) + 8 + 1;
  const double row = 8 + std::max(lineHeight(pdfFont(11)), lineHeight(pdfFont(12, QFont::Bold))) + 8 + 1;
  // Follows paintDays down the page: strip, margin, title, 10-point gap, table header, then a full
  // page of rows. The trailing 1 in header and row is the divider below each.
  metrics.dayTableBottom = metrics.headerStripHeight + kMargin + title + 10 + header + kDaysPerPage * row;
  return metrics;
}

}  // namespace tamsindor::reports
