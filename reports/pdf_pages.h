#pragma once
// Paints the pages of the PDF report on any QPainter, in layout points (794 by 1123 a page):
// shapes and text only, never an image, so that a PDF keeps its text as text and its charts as
// paths. What a page shows comes from reports/pdf_report.h; the ring and the symbols are the
// screens' own painters.
#include <QFont>

#include "platform/date.h"
#include "reports/pdf_report.h"

class QPainter;

namespace tamsindor::reports {

// The family of every text of the report: embedded in the file, so the document looks the same
// wherever it is opened.
inline constexpr const char* kPdfFontFamily = "DejaVu Sans";
// The report's font at `size` layout points.
QFont pdfFont(double size, QFont::Weight weight = QFont::Normal);

// Paints `page` of `report` over the whole layout page; `now` dates its footer.
void paintPdfPage(QPainter& painter, const PDFReportView& report, const PdfPage& page, Date now);

// The heights the pages are built from, for the checks that a full page fits.
struct PdfPageMetrics {
  double headerStripHeight = 0.0;
  double footerTop = 0.0;       // where the footer's text starts
  double dayTableBottom = 0.0;  // the bottom of a table of 22 days on a day-by-day page
};
PdfPageMetrics pdfPageMetrics();

}  // namespace tamsindor::reports
