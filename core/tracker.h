#pragma once
// The activity tracker: turns workspace, lock, sleep and idle events into closed sessions of
// one application each, and stores the day at every flush. It files sessions through the
// categoriser (core/categorizer.h) and sums the day with the summary builder
// (core/summary_builder.h).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/codec_day.h"
#include "core/model.h"
#include "core/preferences.h"
#include "core/stores.h"
#include "platform/defaults.h"
#include "platform/workspace.h"

namespace tamsindor {

class PastDays;

// One tracker per process, living on the main thread: the composition root makes it and hands it
// to whoever uses it. It keeps the closed sessions of the current day, adds the running session
// when it saves, writes the day's records and summary at every flush and announces each saving
// flush with didFlush().
class ActivityTracker : public QObject {
  Q_OBJECT

 public:
  // What a tracker does: track (and store what it records), or only watch while another
  // desktop session tracks into the same data folder.
  enum class Mode { tracking, watching };

  // Starts tracking at once: loads today's stored records, follows the workspace, and starts
  // the flush timer and the 15-second idle check. It records into the stores of `pastDays` (the
  // records and settings in the standard defaults, the summaries in the suite) and tells
  // `pastDays` what it wrote. `workspace`, `idle` and `pastDays` must outlive it.
  ActivityTracker(WorkspaceEvents& workspace, IdleClock& idle, PastDays& pastDays, QObject* parent = nullptr);
  // A watching tracker records nothing and never writes, until startTracking().
  ActivityTracker(WorkspaceEvents& workspace, IdleClock& idle, PastDays& pastDays, Mode mode,
                  QObject* parent = nullptr);
  ~ActivityTracker() override;

  bool isTracking() const { return tracking_; }
  // The stores it records into, and their past days.
  const Stores& stores() const { return stores_; }
  PastDays& pastDays() const { return pastDays_; }
  // Makes a watching tracker track from now on (the other session's tracking ended); nothing
  // when it tracks already.
  void startTracking();

  // Saves the current day (closed records plus the running session). Emits didFlush() when
  // `notify` is true and the records were written. A flush right after a switch's, with nothing
  // changed since, saves nothing: that day is written by the flush timer's next tick.
  void flush(bool notify);
  // Saves what is held now without announcing it: at quit and when the session ends.
  void flushForQuit();
  // Whether the day the last flush built (and announced) still stands: no session closed or
  // began since, no setting it is filed or summed with changed, and it is still that day; only
  // the running session has grown. A reader that follows didFlush() then has the day as a flush
  // would give it, without asking for one. True while this tracker only watches (a flush does
  // nothing then).
  bool isBuiltDayCurrent() const;
  // Forgets today's closed records, removes today's stored records and restarts the running
  // session now. What is recorded from then on belongs to the stores' current clearing
  // generation.
  void resetToday();
  // Replaces the flush timer's period with the user's flush interval preference (30 seconds
  // when the stored one is not above 0, one second at least) and restarts it.
  void restartFlushTimer();
  // The periodic flush; the settings screen may stop it before restartFlushTimer().
  QTimer& flushTimer() { return flushTimer_; }
  const QTimer& idleTimer() const { return idleTimer_; }
  // One idle check against the idle clock (what the 15-second timer runs).
  void checkIdle();

  // Whether an application or a record is this application itself.
  static bool isOwnApp(const RunningApplication& app);
  static bool isOwnApp(const AppUsageRecord& record);

  // Sessions shorter than this are never recorded.
  static constexpr double kMinimumSession = 5.0;
  // Seconds without input after which the user is away.
  static constexpr double kIdleThreshold = 300.0;
  static constexpr int kIdleCheckMilliseconds = 15000;
  static constexpr double kDefaultFlushInterval = Preferences::kFlushIntervalSeconds.defaultValue;
  // A flush this soon after the last write, with no session closed in between, writes nothing:
  // the day stored a moment ago still stands (the data store's flush right after the timer's).
  static constexpr double kFlushCoalesceSeconds = 1.0;

 Q_SIGNALS:
  // A flush wrote the day (never for flush(false)).
  void didFlush();

 private:
  // When a flush writes the day it builds: `now` always (the timer's tick, quit); `asked` unless
  // the same day was built less than kFlushCoalesceSeconds ago; `deferred` (a switch, going idle)
  // only for the first write of the day or while no flush timer runs. A day built and not written
  // is announced all the same (the data store takes its summary from memory) and written at the
  // timer's next tick, so a crash loses at most one flush interval, as before; a switch every few
  // seconds no longer rewrites both stored values (half a megabyte each on a heavy day) each time.
  enum class FlushWrite { now, asked, deferred };
  void flushDay(bool notify, FlushWrite when);
  void loadTodayRecords();
  void handleActivation(const RunningApplication& app);
  void endSession(Date end);
  void handleLock();
  void handleUnlock();
  void handleWake();
  void checkIdleSeconds(double idleSeconds);
  void rollOverDay(Date now);
  void persistDay(const std::vector<AppUsageRecord>& records, Date day);
  // What became of a write of the day: `cleared` when it was not made because the stores were
  // cleared since the day was recorded (the day is dropped then) or their clearing generation
  // cannot be told now.
  enum class DayWrite { written, refused, cleared };
  // Makes `write` on the condition that its store holds the generation of the day in memory
  // (generation_), which it is handed. A store that fell behind a clearing is brought up to
  // date and written again; a day that was cleared is dropped.
  DayWrite writeOfDay(const std::function<Defaults::WriteResult(int64_t generation)>& write);
  // Called when a write found another clearing generation than the day's: completes a clearing
  // that stopped before the suite, then, when the standard defaults still hold the day's
  // generation, returns true (the day stands; the write may be made again). Otherwise the day
  // was cleared: it is dropped as resetToday() drops it, the new generation is taken, and false
  // comes back; also when the generation cannot be read now (nothing is dropped then). A day
  // recorded while the generation could not be read is kept, and takes the current one.
  bool followClearing();
  // The clearing generation of the standard defaults, when it can be read, becomes the day's.
  void takeCurrentGeneration();
  // Makes the frontmost application, when the workspace reports one, the running one from
  // `start`.
  void startFrontmostSession(Date start);
  // The record of `app` from `start` to `end`; none when shorter than kMinimumSession or when
  // `app` is this application.
  std::optional<AppUsageRecord> closeSession(const RunningApplication& app, Date start, Date end) const;
  // Writes the day's record list (its JSON), keeping a stored value that could not be read (an
  // encoding failure skips it and counts as written). A stored value
  // equal to the bytes this tracker last wrote under that key is known to be readable and is not
  // decoded again; any other stored value (the first write of a day after start-up, or one
  // written by someone else since) is decoded to check it.
  DayWrite storeOwnRecords(const QByteArray& data, Date day);
  // The row stamps (Defaults::rowStamp) of the day's stored summary and record list; none when
  // either is absent or cannot be read.
  std::optional<std::pair<QByteArray, QByteArray>> storedStamps(const QString& summaryKey,
                                                               const QString& recordsKey) const;
  // Something the stored day depends on changed: the next flush writes.
  void markChanged();
  // Re-files the closed records when the overrides may have changed since the last time.
  void recategorizeClosedRecords();
  // Follows the writes of the standard defaults.
  void watchSettings();

  WorkspaceEvents& workspace_;
  IdleClock& idle_;
  PastDays& pastDays_;
  const Stores stores_;
  std::optional<RunningApplication> currentApp_;
  Date sessionStart_;
  bool isScreenLocked_ = false;
  bool isIdle_ = false;
  QTimer idleTimer_;
  std::vector<AppUsageRecord> todayRecords_;
  QTimer flushTimer_;
  Date trackingDay_;
  // The clearing generation (SharedStore::kClearGenerationKey) of the day held in memory: read
  // before the day's stored records, and taken anew whenever the day is dropped. None while it
  // could not be read; each write tries to read it first.
  std::optional<int64_t> generation_;
  // The key of the last record list this tracker wrote successfully, and the stamp of that
  // list (its bytes follow from it).
  QString lastWrittenKey_;
  std::optional<codec::RecordListEncoder::Stamp> lastWrittenList_;
  // The stamps of both stored values right after the last flush wrote them.
  std::optional<std::pair<QByteArray, QByteArray>> writtenStamps_;
  // The instant of the last write, and whether a session closed (or anything else that changes
  // the stored day happened) since.
  Date lastWriteAt_ = Date::distantPast();
  bool changedSinceWrite_ = true;
  // A flush built the day (and announced it) without writing it: the next due flush writes.
  bool writePending_ = false;
  // The day's record list and summary as the last flush encoded them.
  codec::RecordListEncoder recordsEncoder_;
  codec::SummaryEncoder summaryEncoder_;
  // Raised from any thread when the overrides or the minimum session length are written.
  struct SettingsWatch;
  std::shared_ptr<SettingsWatch> settingsWatch_;
  bool tracking_ = false;
};

}  // namespace tamsindor
