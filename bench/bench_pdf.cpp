// The PDF report: a month and a year of heavy days rendered into a file, the way the reports
// screen exports them (off the main thread, into a private temporary folder). The counters give
// the file's size and page count.
#include <QFileInfo>
#include <QFuture>
#include <map>
#include <memory>
#include <vector>

#include "bench/bench_common.h"
#include "bench/synthetic.h"
#include "core/calendar.h"
#include "core/summary_builder.h"
#include "reports/pdf_exporter.h"
#include "reports/report_range.h"

namespace {

using namespace tamsindor;
using namespace tamsindor::bench;
using namespace tamsindor::reports;

constexpr uint64_t kSeed = 0x9DF2025;

// `count` heavy days ending on the benchmark week's Sunday, scored and summed as an export of
// the whole range, made once per length.
const PDFReportView& heavyReport(int count) {
  static std::map<int, std::unique_ptr<PDFReportView>> made;
  auto& slot = made[count];
  if (!slot) {
    const Date first = calendar::addDays(benchWeekStart(), 6 - (count - 1)).value();
    LoadedRange range;
    for (int i = 0; i < count; ++i) {
      const Date day = calendar::addDays(first, i).value();
      DailySummary summary = SummaryBuilder::buildDailySummary(heavyDay(day, daySeed(kSeed, i)), day);
      range.scoreHistory.push_back({newId(), summary.date, summary.focusScore, scorePartsOf(summary)});
      range.summaries.push_back(std::move(summary));
    }
    computeTotals(range, {});
    const ExportSummary exportSummary = makeExportSummary(range, nullptr, first);
    slot = std::make_unique<PDFReportView>(
        makePDFReport(exportSummary, ReportType::custom, dataRangeLabel(range.summaries, {}), nullptr));
  }
  return *slot;
}

void BM_ExportPDF_HeavyDays(benchmark::State& state) {
  const PDFReportView& report = heavyReport(static_cast<int>(state.range(0)));
  double bytes = 0;
  double pages = 0;
  for (auto _ : state) {
    QFuture<PdfExportResult> future = exportPDF(report);
    future.waitForFinished();
    const PdfExportResult result = future.result();
    if (!result.ok()) {
      state.SkipWithError("the export failed");
      return;
    }
    bytes = static_cast<double>(QFileInfo(result.path).size());
    pages = future.progressMaximum();
  }
  state.counters["file_kb"] = bytes / 1024.0;
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ExportPDF_HeavyDays)->Arg(30)->Arg(365)->Apply(reportMedian)->Repetitions(5);

}  // namespace
