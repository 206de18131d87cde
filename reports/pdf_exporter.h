#pragma once
// Puts the PDF report's pages together and writes them into a file: the page list, the writer
// (QPdfWriter and QPainter only, so that it runs on any thread) and the export that renders a
// report on the thread pool into a private temporary folder of its own.
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/date.h"
#include "reports/pdf_report.h"
#include "reports/report_range.h"

class QTemporaryDir;

namespace tamsindor::reports {

class PDFExporter {
 public:
  enum class ExportError { renderFailed, writeFailed };
  // "Failed to render the PDF pages." and "Failed to write the PDF file.".
  static QString errorDescription(ExportError error);

  // The pages in print order: the summary, one day-by-day page per 22 days (at least one), the
  // categories page. Never fewer than three.
  static std::vector<PdfPage> makePages(const PDFReportView& report);

  // Renders `pages` of `report`, laid out at `layoutWidth` by `layoutHeight` points, into a PDF
  // at `path`, every page scaled to the width of an A4 sheet. The file is replaced only by a
  // complete document: on failure whatever stood at `path` stays as it was. `now` dates the
  // footers; `pageDone` (optional) hears the number of pages drawn so far.
  static std::optional<ExportError> writePDF(const PDFReportView& report, const std::vector<PdfPage>& pages,
                                             const QString& path, double layoutWidth, double layoutHeight, Date now,
                                             const std::function<void(int)>& pageDone = {});
};

// The name of a report's file: "Tamsindor_Report_" and the summary's first day, ".pdf".
QString pdfReportFileName(const PDFReportView& report);

// A finished export. The file lives in a folder made for this export alone (readable by the user
// only), which is removed with the last copy of this result: move the file out before that.
struct PdfExportResult {
  std::shared_ptr<QTemporaryDir> directory;
  QString path;  // empty on failure
  std::optional<PDFExporter::ExportError> error;

  bool ok() const { return !error.has_value() && !path.isEmpty(); }
  QString errorText() const { return error ? PDFExporter::errorDescription(*error) : QString(); }
};

// Renders `report` on the thread pool. The future's progress runs from 0 to the page count as the
// pages are drawn. Exports never share a file: each has its own folder, and a failed one leaves
// nothing behind.
QFuture<PdfExportResult> exportPDF(PDFReportView report);

// What an export of the Reports screen is made from: a copy of the loaded range (for a day's
// report, its score history and tips are enough), taken when the export starts, since the
// screen's range may be replaced while the export runs.
struct PdfExportRequest {
  LoadedRange range;
  std::optional<DailySummary> day;  // the day of a daily report; none for the whole range
  Date fallbackWeekStart;           // dates a report without days
  ReportType type = ReportType::weekly;
  QString dataRangeLabel;
};
// Prepares the report of `request` (makeExportSummary, makePDFReport) and renders it, both on
// the thread pool, as exportPDF(PDFReportView) does.
QFuture<PdfExportResult> exportPDF(PdfExportRequest request);

// For tests: `hook` runs on the thread of every export of a PdfExportRequest as it starts, before
// the report is prepared (an empty hook: nothing).
void setPdfExportStartHookForTesting(std::function<void()> hook);

}  // namespace tamsindor::reports
