#pragma once
// The Reports screen's state without its widgets: the selected range, the loaded days and their
// totals, and the values the screen and the exports read. One model per visit of the screen,
// on the main thread.
//
// Loading: the past days of a range are taken from the data store's past days (core/past_days.h),
// which read, rebuild and score on the thread pool only those not kept, then published on the
// main thread together with the data store's live summary of today; only the newest load
// publishes. The shown range's days are held, so a reload reads only what was written since.
// When only today changed (the data store published a new today), today's entry is replaced and
// the totals are recomputed on the spot. A range reads only the days that are stored (a summary,
// a record list or both), however far it reaches, and rebuilds each as the data store does.
#include <QFuture>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/model.h"
#include "reports/report_range.h"

namespace tamsindor {
class DataStore;
class Defaults;
struct PastDay;
}

namespace tamsindor::reports {

class ReportsModel : public QObject {
  Q_OBJECT

 public:
  // Follows `dataStore` (which must outlive the model): a publish that changes today's screen
  // time reloads the range. Nothing is loaded until reloadRange() (the screen calls it when it
  // appears) or a change of the selection. A load finds the stored days among the record lists
  // of `store` and the summaries of `suite`; both must outlive every load the model starts.
  ReportsModel(DataStore& dataStore, Defaults& store, Defaults& suite, QObject* parent = nullptr);
  // Waits for a running load's worker; its result is dropped.
  ~ReportsModel() override;

  // --- Selection; a change reloads the range ---
  ReportType selectedReport() const { return selectedReport_; }
  void setSelectedReport(ReportType type);
  Date customStart() const { return customStart_; }
  void setCustomStart(Date date);
  Date customEnd() const { return customEnd_; }
  void setCustomEnd(Date date);
  // All three at once, with one reload when anything changed.
  void select(ReportType type, Date customStart, Date customEnd);

  // --- The loaded range ---
  const LoadedRange& range() const { return range_; }
  const DayList& cachedSummaries() const { return range_.summaries; }
  const std::vector<FocusScoreHistory>& cachedScoreHistory() const { return range_.scoreHistory; }
  double cachedTotalProductive() const { return range_.totalProductive; }
  int64_t cachedTotalSwitches() const { return range_.totalSwitches; }
  double cachedAvgScore() const { return range_.avgScore; }
  Date cachedRangeMidpoint() const { return range_.rangeMidpoint; }
  Date cachedFirstHalfEnd() const { return range_.firstHalfEnd; }
  // True while a load runs.
  bool isLoading() const { return pendingSequence_ != 0; }

  // --- Derived values ---
  QString rangeLabel() const;
  QString dataRangeLabel() const;
  const std::vector<CoachingTip>& rangeCoachingTips() const { return range_.coachingTips; }
  QString rangeTopInsight() const;
  AppComparison appComparisonRows() const { return appComparison(range_); }
  // The summary of the whole range (no day) or of one day, for an export.
  ExportSummary makeExportSummary(const DailySummary* day = nullptr) const;

  // Loads the selected range. The future finishes on the main thread once this load has
  // published or was overtaken by a newer one. An empty range clears everything at once.
  QFuture<void> reloadRange();

 Q_SIGNALS:
  // The loaded range changed (a publish, a today-only update, or a clear).
  void rangeChanged();
  void isLoadingChanged(bool loading);

 private:
  struct LoadState;
  struct LoadResult;

  void followToday();
  // Replaces today's entry and recomputes the totals; false when the loaded days may be stale
  // and a full load is needed.
  bool updateTodayOnly();
  void publish(uint64_t sequence, std::shared_ptr<LoadResult> result);
  void clearRange();
  // Today's entry: the data store's summary when it is today's, else an empty day.
  DailySummary todayEntry() const;
  void setLoading(uint64_t sequence);

  DataStore& dataStore_;
  Defaults& store_;
  Defaults& suite_;
  ReportType selectedReport_ = ReportType::weekly;
  Date customStart_;
  Date customEnd_;
  LoadedRange range_;
  // What the published range was loaded for, and the productive hours of its past days.
  std::optional<RangeBounds> loadedBounds_;
  ProductiveHours loadedPastHours_;
  uint64_t loadedWriteMark_ = 0;
  double lastTodayScreenTime_ = 0.0;

  uint64_t nextSequence_ = 0;
  uint64_t pendingSequence_ = 0;  // the newest running load, 0 when none runs
  // The shown range's past days with screen time.
  std::vector<std::shared_ptr<const PastDay>> loadedDays_;
  std::shared_ptr<LoadState> state_;
  QFuture<void> worker_;
};

}  // namespace tamsindor::reports
