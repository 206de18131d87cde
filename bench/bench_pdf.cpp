// The PDF report: a month and a year of heavy days exported the way the reports screen exports
// them: the report prepared from the loaded range and rendered into a file, off the main thread,
// in a private temporary folder. The counters give the file's size, its page count and the CPU
// time of all threads per export (target for a year: at most 700 ms).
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

// `count` heavy days ending on the benchmark week's Sunday, scored and summed as a load of the
// range leaves them, made once per length.
struct HeavyRange {
  LoadedRange range;
  Date first;
  QString label;
};
const HeavyRange& heavyRange(int count) {
  static std::map<int, std::unique_ptr<HeavyRange>> made;
  auto& slot = made[count];
  if (!slot) {
    slot = std::make_unique<HeavyRange>();
    slot->first = calendar::addDays(benchWeekStart(), 6 - (count - 1)).value();
    LoadedRange& range = slot->range;
    for (int i = 0; i < count; ++i) {
      const Date day = calendar::addDays(slot->first, i).value();
      DailySummary summary = SummaryBuilder::buildDailySummary(heavyDay(day, daySeed(kSeed, i)), day, benchWeek().store.standard());
      range.scoreHistory.push_back({newId(), summary.date, summary.focusScore, scorePartsOf(summary)});
      range.summaries.push_back(std::move(summary));
    }
    computeTotals(range, {});
    slot->label = dataRangeLabel(range.summaries, {});
  }
  return *slot;
}

// The export of the whole range as the screen starts it.
QFuture<PdfExportResult> exportRange(const HeavyRange& heavy) {
  return exportPDF(PdfExportRequest{heavy.range, std::nullopt, heavy.first, ReportType::custom, heavy.label});
}

void BM_ExportPDF_HeavyDays(benchmark::State& state) {
  const HeavyRange& heavy = heavyRange(static_cast<int>(state.range(0)));
  double bytes = 0;
  double pages = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double before = tamsindor::bench::processCpuSeconds();
    QFuture<PdfExportResult> future = exportRange(heavy);
    future.waitForFinished();
    const PdfExportResult result = future.result();
    cpu += tamsindor::bench::processCpuSeconds() - before;
    if (!result.ok()) {
      state.SkipWithError("the export failed");
      return;
    }
    bytes = static_cast<double>(QFileInfo(result.path).size());
    pages = future.progressMaximum();
  }
  state.counters["file_kb"] = bytes / 1024.0;
  state.counters["pages"] = pages;
  tamsindor::bench::reportProcessCpu(state, cpu);
}
BENCHMARK(BM_ExportPDF_HeavyDays)->Arg(30)->Arg(365)->Apply(reportMedian)->Repetitions(5);

}  // namespace
