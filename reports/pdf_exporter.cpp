#include "reports/pdf_exporter.h"

#include <QBuffer>
#include <QMutex>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPromise>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <cmath>

#include "core/clock.h"
#include "core/format.h"
#include "core/work_pools.h"
#include "reports/pdf_pages.h"

namespace tamsindor::reports {

namespace {

// The writer sizes pages in whole points and writes each page's media box as
// "/MediaBox [0 0 W.000000 H.000000]". The exact box is written over it with as many characters
// (every size from 100 to 999 points takes ten), so no offset in the file moves.
QByteArray mediaBoxEntry(double width, double height) {
  return "/MediaBox [0 0 " + QByteArray::number(width, 'f', 6) + ' ' + QByteArray::number(height, 'f', 6) + ']';
}

void setExactMediaBox(QByteArray& pdf, QSizeF written, QSizeF exact, int pageCount) {
  const QByteArray from = mediaBoxEntry(written.width(), written.height());
  const QByteArray to = mediaBoxEntry(exact.width(), exact.height());
  if (from.size() != to.size() || pdf.count(from) != pageCount) return;
  pdf.replace(from, to);
}

// A day's totals without its sessions: a table row reads the totals only, and a year's sessions
// would be copied for nothing.
DailySummary withoutSessions(const DailySummary& day) {
  DailySummary totals;
  totals.id = day.id;
  totals.date = day.date;
  totals.totalScreenTime = day.totalScreenTime;
  totals.productiveTime = day.productiveTime;
  totals.distractingTime = day.distractingTime;
  totals.neutralTime = day.neutralTime;
  totals.contextSwitches = day.contextSwitches;
  totals.longestFocusStreak = day.longestFocusStreak;
  totals.focusScore = day.focusScore;
  return totals;
}

// Renders `report` into a new private folder, reporting the pages drawn to `promise`.
PdfExportResult renderInOwnFolder(QPromise<PdfExportResult>& promise, const PDFReportView& report) {
  PdfExportResult result;
  // An unusable temporary folder reads as an empty path: never fall back to the root folder.
  const QString temporary = QDir::tempPath();
  auto directory = temporary.isEmpty()
                       ? nullptr
                       : std::make_shared<QTemporaryDir>(temporary + QStringLiteral("/tamsindor-pdf-XXXXXX"));
  if (directory == nullptr || !directory->isValid()) {
    result.error = PDFExporter::ExportError::writeFailed;
    return result;
  }
  const std::vector<PdfPage> pages = PDFExporter::makePages(report);
  promise.setProgressRange(0, static_cast<int>(pages.size()));
  const QString path = directory->filePath(pdfReportFileName(report));
  result.error = PDFExporter::writePDF(report, pages, path, kPdfLayoutWidth, kPdfLayoutHeight, clock::now(),
                                       [&promise](int done) { promise.setProgressValue(done); });
  if (result.error) {
    // Nothing half written outlives a failed export: the folder goes with everything in it.
    directory.reset();
  } else {
    result.path = path;
    result.directory = std::move(directory);
  }
  return result;
}

QMutex& hookMutex() {
  static QMutex mutex;
  return mutex;
}
std::function<void()>& startHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void setPdfExportStartHookForTesting(std::function<void()> hook) {
  const QMutexLocker lock(&hookMutex());
  startHook() = std::move(hook);
}

QString PDFExporter::errorDescription(ExportError error) {
  switch (error) {
    case ExportError::renderFailed:
      return QStringLiteral("Failed to render the PDF pages.");
    case ExportError::writeFailed:
      return QStringLiteral("Failed to write the PDF file.");
  }
  return {};
}

std::vector<PdfPage> PDFExporter::makePages(const PDFReportView& report) {
  const DayList& days = report.summary.days;
  const int chunks = days.empty() ? 1 : static_cast<int>((days.size() + kDaysPerPage - 1) / kDaysPerPage);
  const int total = chunks + 2;
  std::vector<PdfPage> pages;
  pages.reserve(static_cast<size_t>(total));
  pages.push_back({PdfPage::Kind::summary, 1, total, {}, {}});
  for (int i = 0; i < chunks; ++i) {
    PdfPage page{PdfPage::Kind::days, i + 2, total,
                 i == 0 ? QStringLiteral("Day-by-Day Performance") : QStringLiteral("Day-by-Day Performance (cont.)"),
                 {}};
    const size_t start = static_cast<size_t>(i) * kDaysPerPage;
    const size_t end = std::min(days.size(), start + kDaysPerPage);
    page.days.reserve(end - start);
    for (size_t d = start; d < end; ++d) page.days.push_back(withoutSessions(days[d]));
    pages.push_back(std::move(page));
  }
  pages.push_back({PdfPage::Kind::categories, total, total, QStringLiteral("Categories & Top Applications"), {}});
  return pages;
}

std::optional<PDFExporter::ExportError> PDFExporter::writePDF(const PDFReportView& report,
                                                              const std::vector<PdfPage>& pages, const QString& path,
                                                              double layoutWidth, double layoutHeight, Date now,
                                                              const std::function<void(int)>& pageDone) {
  if (!(layoutWidth > 0) || !(layoutHeight > 0) || !std::isfinite(layoutWidth) || !std::isfinite(layoutHeight)) {
    return ExportError::renderFailed;
  }
  // The destination first: a place that cannot take the file fails before anything is drawn.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return ExportError::writeFailed;

  const double scale = kA4WidthPoints / layoutWidth;
  const QSizeF exact(layoutWidth * scale, layoutHeight * scale);
  const QSizeF whole(std::round(exact.width()), std::round(exact.height()));

  QByteArray document;
  {
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);  // one device unit is one PDF point
    writer.setCreator(QStringLiteral("Tamsindor"));
    writer.setTitle(report.rangeTitle);
    writer.setPageLayout(QPageLayout(QPageSize(whole, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) return ExportError::renderFailed;
    for (size_t i = 0; i < pages.size(); ++i) {
      if (i > 0 && !writer.newPage()) return ExportError::renderFailed;
      painter.save();
      // The page is drawn from the top of the exact box, which lies a fraction of a point below
      // the top of the whole-point page the writer measures from.
      painter.translate(0, whole.height() - exact.height());
      painter.scale(scale, scale);
      painter.setClipRect(QRectF(0, 0, layoutWidth, layoutHeight));
      paintPdfPage(painter, report, pages[i], now);
      painter.restore();
      if (pageDone) pageDone(static_cast<int>(i) + 1);
    }
    if (!painter.end()) return ExportError::renderFailed;
  }
  if (document.isEmpty()) return ExportError::renderFailed;
  setExactMediaBox(document, whole, exact, static_cast<int>(pages.size()));

  // Flushed before the commit, which can let a short write on a full disk pass unnoticed.
  if (file.write(document) != document.size() || !file.flush() || !file.commit()) {
    file.cancelWriting();
    return ExportError::writeFailed;
  }
  return std::nullopt;
}

QString pdfReportFileName(const PDFReportView& report) {
  return QStringLiteral("Tamsindor_Report_") + isoDayFormatter().string(report.summary.weekStartDate) +
         QStringLiteral(".pdf");
}

QFuture<PdfExportResult> exportPDF(PDFReportView report) {
  return QtConcurrent::run(&work::loadPool(), [](QPromise<PdfExportResult>& promise, const PDFReportView& report) {
    promise.addResult(renderInOwnFolder(promise, report));
  }, std::move(report));
}

QFuture<PdfExportResult> exportPDF(PdfExportRequest request) {
  return QtConcurrent::run(&work::loadPool(), [](QPromise<PdfExportResult>& promise, PdfExportRequest request) {
    std::function<void()> hook;
    {
      const QMutexLocker lock(&hookMutex());
      hook = startHook();
    }
    if (hook) hook();
    const DailySummary* day = request.day ? &*request.day : nullptr;
    ExportSummary summary = makeExportSummary(request.range, day, request.fallbackWeekStart);
    // The summary holds its own copy of the days: the request's goes now rather than with the task.
    request.range = {};
    const PDFReportView report = makePDFReport(std::move(summary), request.type, request.dataRangeLabel, day);
    promise.addResult(renderInOwnFolder(promise, report));
  }, std::move(request));
}

}  // namespace tamsindor::reports
