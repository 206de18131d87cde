// The tracker's running state: sessions from workspace, lock, sleep and idle events, the day
// roll-over at midnight and the periodic flush of the day.
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <optional>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/codec_day.h"
#include "core/past_days.h"
#include "core/format.h"
#include "core/preferences.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "platform/defaults.h"

namespace tamsindor {

namespace {

const QString kOwnBundlePrefix = QStringLiteral("com.halvoro.tamsindor");
const QString kOwnName = QStringLiteral("tamsindor");

// QTimer counts whole milliseconds in an int. Below a second a flush would sync the disk
// without pause (a stored 1e-9 would make it a 0 or 1 ms timer), so one second is the least.
constexpr int64_t kMinimumFlushMilliseconds = 1000;

bool isOwn(const QString& bundleIdentifier, const QString& name) {
  return bundleIdentifier.toLower().startsWith(kOwnBundlePrefix) || name.toLower() == kOwnName;
}

}  // namespace

// Set from the writing thread, read and cleared by the tracker at its flushes.
struct ActivityTracker::SettingsWatch {
  std::atomic<bool> overridesChanged{true};
  std::atomic<bool> minimumChanged{false};
  std::atomic<const Defaults*> store{nullptr};
  QMetaObject::Connection written;
  QMetaObject::Connection destroyed;
  ~SettingsWatch() {
    QObject::disconnect(written);
    QObject::disconnect(destroyed);
  }
};

ActivityTracker::ActivityTracker(WorkspaceEvents& workspace, IdleClock& idle, PastDays& pastDays, QObject* parent)
    : ActivityTracker(workspace, idle, pastDays, Mode::tracking, parent) {}

ActivityTracker::ActivityTracker(WorkspaceEvents& workspace, IdleClock& idle, PastDays& pastDays, Mode mode,
                                 QObject* parent)
    : QObject(parent),
      workspace_(workspace),
      idle_(idle),
      pastDays_(pastDays),
      stores_(pastDays.stores()),
      sessionStart_(clock::now()),
      idleTimer_(this),
      flushTimer_(this),
      trackingDay_(calendar::startOfDay(clock::now())),
      settingsWatch_(std::make_shared<SettingsWatch>()) {
  watchSettings();
  if (mode == Mode::tracking) startTracking();
}

void ActivityTracker::startTracking() {
  if (tracking_) return;
  tracking_ = true;
  sessionStart_ = clock::now();
  trackingDay_ = calendar::startOfDay(sessionStart_);
  // Read before the stored day: a clearing after this read is noticed at the first write.
  generation_.reset();
  takeCurrentGeneration();
  loadTodayRecords();

  // The connections end with the tracker (or the workspace), so no event reaches a tracker
  // that is gone.
  connect(&workspace_, &WorkspaceEvents::applicationActivated, this,
          &ActivityTracker::handleActivation);
  connect(&workspace_, &WorkspaceEvents::willSleep, this, [this] { endSession(clock::now()); });
  connect(&workspace_, &WorkspaceEvents::screenLocked, this, &ActivityTracker::handleLock);
  connect(&workspace_, &WorkspaceEvents::screenUnlocked, this,
          &ActivityTracker::handleUnlock);
  connect(&workspace_, &WorkspaceEvents::didWake, this, &ActivityTracker::handleWake);
  connect(&workspace_, &WorkspaceEvents::sessionEnding, this,
          &ActivityTracker::flushForQuit);
  // The frontmost application starts the first session, even when it is this application
  // (its time is simply never recorded).
  if (auto front = workspace_.frontmostApplication()) {
    currentApp_ = std::move(front);
    sessionStart_ = clock::now();
  }

  flushTimer_.setTimerType(Qt::PreciseTimer);
  connect(&flushTimer_, &QTimer::timeout, this, [this] { flushDay(true, FlushWrite::now); });
  restartFlushTimer();

  idleTimer_.setTimerType(Qt::PreciseTimer);
  idleTimer_.setInterval(kIdleCheckMilliseconds);
  connect(&idleTimer_, &QTimer::timeout, this, qOverload<>(&ActivityTracker::checkIdle));
  idleTimer_.start();
}

ActivityTracker::~ActivityTracker() = default;

bool ActivityTracker::isOwnApp(const RunningApplication& app) {
  return isOwn(app.bundleIdentifier.value_or(QString()), app.localizedName.value_or(QString()));
}

bool ActivityTracker::isOwnApp(const AppUsageRecord& record) {
  return isOwn(record.bundleIdentifier, record.appName);
}

std::optional<AppUsageRecord> ActivityTracker::closeSession(const RunningApplication& app, Date start,
                                                            Date end) const {
  const double duration = end - start;
  if (!(duration >= kMinimumSession) || isOwnApp(app)) return std::nullopt;
  AppUsageRecord record;
  record.id = newId();
  record.appName = app.localizedName
                       ? *app.localizedName
                       : app.bundleIdentifier.value_or(QStringLiteral("Unknown"));
  record.bundleIdentifier = app.bundleIdentifier
                                ? *app.bundleIdentifier
                                : QStringLiteral("unknown.") + record.appName.toLower();
  record.category = Categorizer::resolveCategory(record.bundleIdentifier, record.appName, stores_.standard());
  record.startTime = start;
  record.endTime = end;
  record.sessionDuration = std::max(0.0, duration);
  return record;
}

void ActivityTracker::loadTodayRecords() {
  const auto data = stores_.standard().dataValue(calendar::trackerDayKey(trackingDay_));
  if (!data) return;
  // Kept all day: the records share one copy of each application's texts.
  const auto records = codec::decodeRecordsSharingTexts(*data);
  // An unreadable day starts empty here; its bytes are kept aside at the first write.
  if (!records) return;
  // Every record read is written back: one that starts on another day (the time zone changed
  // since it was stored) or that another program stored is still the user's data.
  todayRecords_ = Categorizer::recategorize(*records, stores_.standard());
  // What was encoded before belongs to another list.
  recordsEncoder_.restart();
  markChanged();
}

void ActivityTracker::startFrontmostSession(Date start) {
  if (auto front = workspace_.frontmostApplication()) {
    currentApp_ = std::move(front);
    sessionStart_ = start;
  }
}

void ActivityTracker::handleActivation(const RunningApplication& app) {
  if (isScreenLocked_) return;
  isIdle_ = false;
  const Date now = clock::now();
  rollOverDay(now);
  // Window managers report the application already in front again (focus moving between its
  // windows): its session goes on, and the time since its start stays in it.
  const bool sameApp = currentApp_ && currentApp_->bundleIdentifier == app.bundleIdentifier;
  if (currentApp_ && !sameApp) {
    if (auto record = closeSession(*currentApp_, sessionStart_, now)) {
      todayRecords_.push_back(std::move(*record));
      markChanged();
    }
  }
  currentApp_ = app;
  if (!sameApp) sessionStart_ = now;
  flushDay(true, FlushWrite::deferred);
}

void ActivityTracker::endSession(Date end) {
  rollOverDay(clock::now());
  if (!currentApp_) return;
  const Date closedAt = std::max(sessionStart_, end);
  if (auto record = closeSession(*currentApp_, sessionStart_, closedAt)) {
    todayRecords_.push_back(std::move(*record));
  }
  // The running session leaves the stored day even when it was too short to keep.
  markChanged();
  currentApp_.reset();
}

void ActivityTracker::handleLock() {
  isScreenLocked_ = true;
  endSession(clock::now());
}

void ActivityTracker::handleUnlock() {
  isScreenLocked_ = false;
  isIdle_ = false;
  const Date now = clock::now();
  rollOverDay(now);
  startFrontmostSession(now);
}

void ActivityTracker::handleWake() {
  if (isScreenLocked_) return;
  isIdle_ = false;
  const Date now = clock::now();
  rollOverDay(now);
  startFrontmostSession(now);
}

void ActivityTracker::checkIdle() { checkIdleSeconds(idle_.secondsSinceLastInput()); }

void ActivityTracker::checkIdleSeconds(double idleSeconds) {
  if (isScreenLocked_) return;
  const Date now = clock::now();
  if (!isIdle_) {
    if (idleSeconds >= kIdleThreshold) {
      isIdle_ = true;
      // The session ends at the last input, so the time away is not counted.
      endSession(now - idleSeconds);
      flushDay(true, FlushWrite::deferred);
    }
    return;
  }
  if (idleSeconds < kIdleThreshold) {
    isIdle_ = false;
    rollOverDay(now);
    // The session restarts at the input that ended the absence.
    startFrontmostSession(now - idleSeconds);
  }
}

void ActivityTracker::rollOverDay(Date now) {
  const Date midnight = calendar::startOfDay(now);
  if (!(midnight > trackingDay_) || calendar::isSameDay(now, trackingDay_)) return;
  if (currentApp_ && !isOwnApp(*currentApp_) && sessionStart_ < midnight) {
    if (auto record = closeSession(*currentApp_, sessionStart_, midnight)) {
      todayRecords_.push_back(std::move(*record));
    }
    // The running session goes on in the new day, even when its part before midnight was too
    // short to record.
    sessionStart_ = midnight;
  }
  persistDay(todayRecords_, trackingDay_);
  // The old day is written whole here, its pending write with it.
  writePending_ = false;
  todayRecords_.clear();
  recordsEncoder_.restart();
  markChanged();
  trackingDay_ = midnight;
}

namespace {

// Replaces the record list under `key` with `data` while the standard defaults hold the clearing
// generation `generation`. A stored day that does not decode read as empty at start-up; its
// bytes are kept aside instead of being destroyed by this write. (The list this thread wrote
// there last, untouched since, is not read back: the store knows it.)
Defaults::WriteResult writeRecordList(Defaults& store, const QString& key, const QByteArray& data,
                                      int64_t generation) {
  return store.setDataKeepingUnreadableIf(
      {SharedStore::kClearGenerationKey, generation}, key, data,
      [](const QByteArray& stored) { return codec::decodeRecords(stored).has_value(); });
}

// A store that fell behind a clearing is brought up to date at most this often per write: more
// would mean that other processes keep clearing, and the next flush tries again.
constexpr int kClearingFollowUps = 2;

}  // namespace

ActivityTracker::DayWrite ActivityTracker::storeOwnRecords(const QByteArray& data, Date day) {
  if (data.isEmpty()) return DayWrite::written;
  const QString key = calendar::trackerDayKey(day);
  lastWrittenList_.reset();
  const DayWrite result =
      writeOfDay([this, &key, &data](int64_t generation) {
        return writeRecordList(stores_.standard(), key, data, generation);
      });
  if (result == DayWrite::written) lastWrittenKey_ = key;
  return result;
}

ActivityTracker::DayWrite ActivityTracker::writeOfDay(
    const std::function<Defaults::WriteResult(int64_t generation)>& write) {
  if (!generation_) takeCurrentGeneration();
  for (int attempt = 0;; ++attempt) {
    // Unknown only while the store cannot be read: the write is tried all the same, on the
    // generation of a store never cleared, so that the store's trouble is told as ever.
    switch (write(generation_.value_or(0))) {
      case Defaults::WriteResult::written: return DayWrite::written;
      case Defaults::WriteResult::refused: return DayWrite::refused;
      case Defaults::WriteResult::conditionUnmet: break;
    }
    if (!followClearing()) return DayWrite::cleared;
    if (attempt + 1 >= kClearingFollowUps) return DayWrite::refused;
  }
}

bool ActivityTracker::followClearing() {
  // A clearing that stopped before the suite (its process ended, or it is under way) is
  // completed first: the suite then holds the standard defaults' generation again.
  usage::finishInterruptedClearing(pastDays_);
  const std::optional<int64_t> current = SharedStore::clearGeneration(stores_.standard());
  if (!current) return false;
  if (current == generation_) return true;
  // The day was recorded while the store could not be read: nothing tells it from a cleared
  // one, and it is the user's, so it is kept.
  if (!generation_) {
    generation_ = current;
    return true;
  }
  // Cleared since the day was recorded: what is held is dropped, and only what is recorded from
  // now on is written.
  generation_ = current;
  todayRecords_.clear();
  recordsEncoder_.restart();
  lastWrittenList_.reset();
  writtenStamps_.reset();
  writePending_ = false;
  markChanged();
  sessionStart_ = clock::now();
  pastDays_.writtenDay().forget(QString());
  return false;
}

void ActivityTracker::takeCurrentGeneration() {
  if (const std::optional<int64_t> current = SharedStore::clearGeneration(stores_.standard())) generation_ = current;
}

void ActivityTracker::persistDay(const std::vector<AppUsageRecord>& records, Date day) {
  const std::vector<AppUsageRecord> recategorized = Categorizer::recategorize(records, stores_.standard());
  if (recategorized.empty()) return;
  const DailySummary summary = SummaryBuilder::buildDailySummary(recategorized, day, stores_.standard());
  const QByteArray summaryBytes = codec::encode(summary);
  if (!summaryBytes.isEmpty()) {
    const DayWrite saved = writeOfDay([this, &summary, &summaryBytes](int64_t generation) {
      return SharedStore::saveDailySummary(stores_.suite(), summary, summaryBytes, generation);
    });
    // The day was cleared: its records are not written either.
    if (saved == DayWrite::cleared) return;
  }
  storeOwnRecords(codec::encode(recategorized), day);
}

std::optional<std::pair<QByteArray, QByteArray>> ActivityTracker::storedStamps(const QString& summaryKey,
                                                                              const QString& recordsKey) const {
  const auto summary = stores_.suite().rowStamp(summaryKey);
  const auto records = stores_.standard().rowStamp(recordsKey);
  // An unreadable store never vouches for what it holds.
  if (!summary || !records || summary->isEmpty() || records->isEmpty()) return std::nullopt;
  return std::pair{*summary, *records};
}

void ActivityTracker::markChanged() { changedSinceWrite_ = true; }

void ActivityTracker::watchSettings() {
  Defaults& store = stores_.standard();
  if (settingsWatch_->store.load() == &store) return;
  QObject::disconnect(settingsWatch_->written);
  QObject::disconnect(settingsWatch_->destroyed);
  // Another store: what it holds is read afresh.
  settingsWatch_->overridesChanged = true;
  settingsWatch_->minimumChanged = true;
  settingsWatch_->store = &store;
  const std::weak_ptr<SettingsWatch> watch = settingsWatch_;
  settingsWatch_->written = connect(&store, &Defaults::valueChanged, [watch](const QString& key) {
    const auto alive = watch.lock();
    if (!alive) return;
    if (key.startsWith(Categorizer::kOverridesKey)) alive->overridesChanged = true;
    if (Preferences::preferenceOf(key) == Preferences::Preference::minSessionSeconds) alive->minimumChanged = true;
  });
  settingsWatch_->destroyed = connect(&store, &QObject::destroyed, [watch] {
    if (const auto alive = watch.lock()) alive->store = nullptr;
  });
}

void ActivityTracker::recategorizeClosedRecords() {
  // Cleared before the overrides are read, so an edit made meanwhile is seen next time.
  if (!settingsWatch_->overridesChanged.exchange(false)) return;
  std::vector<AppUsageRecord> refiled = Categorizer::recategorize(todayRecords_, stores_.standard());
  for (size_t i = 0; i < refiled.size(); ++i) {
    if (refiled[i].category == todayRecords_[i].category) continue;
    recordsEncoder_.restart();
    break;
  }
  todayRecords_ = std::move(refiled);
  markChanged();
}

void ActivityTracker::flush(bool notify) { flushDay(notify, FlushWrite::asked); }

bool ActivityTracker::isBuiltDayCurrent() const {
  if (!tracking_) return true;
  // What makes flushDay() build the day again, bar the time passed since the last build.
  if (changedSinceWrite_ || lastWriteAt_ == Date::distantPast()) return false;
  if (settingsWatch_->overridesChanged.load() || settingsWatch_->minimumChanged.load()) return false;
  if (settingsWatch_->store.load() != &stores_.standard()) return false;
  return calendar::isSameDay(clock::now(), trackingDay_);
}

void ActivityTracker::flushDay(bool notify, FlushWrite when) {
  // Another session tracks into this data folder: what it stores is not ours to replace.
  if (!tracking_) return;
  rollOverDay(clock::now());
  watchSettings();
  const Date now = clock::now();
  if (settingsWatch_->minimumChanged.exchange(false)) markChanged();
  const double sinceWrite = now - lastWriteAt_;
  // A pending day is kept for the timer's tick (or quit) only from those who asked for a flush.
  if (!changedSinceWrite_ && !settingsWatch_->overridesChanged.load() && sinceWrite >= 0.0 &&
      sinceWrite < kFlushCoalesceSeconds && (!writePending_ || when != FlushWrite::now)) {
    return;
  }
  // Taken before the overrides and the minimum session length are read for this write.
  const uint64_t settingsStamp = pastDays_.stamp();
  recategorizeClosedRecords();
  std::optional<AppUsageRecord> running;
  if (currentApp_) running = closeSession(*currentApp_, sessionStart_, now);
  if (todayRecords_.empty() && !running) {
    // Nothing recorded is held, so nothing can be written back; but a clearing since the day
    // began is taken on now, so that the sessions to come are not taken for older ones (a
    // small value, read only while there is nothing to write).
    const std::optional<int64_t> day = generation_;
    takeCurrentGeneration();
    if (day && generation_ != day) sessionStart_ = now;
    return;
  }
  const QByteArray recordsBytes = recordsEncoder_.encode(todayRecords_, running);
  const QString summaryKey = calendar::dailySummaryKey(trackingDay_);
  const QString recordsKey = calendar::trackerDayKey(trackingDay_);
  // The same list as the one stored, with both stored values as this tracker wrote them and
  // the settings unchanged: the day's summary would come out the same too (but for its random
  // id), so there is nothing to save, and nothing to announce. An idle desktop costs no write.
  // Another process's write is told by the rows' stamps, which are read without the values.
  const codec::RecordListEncoder::Stamp list = recordsEncoder_.stamp();
  if (!recordsBytes.isEmpty() && recordsKey == lastWrittenKey_ && lastWrittenList_ == list &&
      pastDays_.writtenDay().stands(summaryKey, recordsKey) && storedStamps(summaryKey, recordsKey) == writtenStamps_) {
    lastWriteAt_ = now;
    changedSinceWrite_ = false;
    writePending_ = false;
    return;
  }
  // The day as stored: the closed records and the running one, which joins them only for the
  // build (a copy of a whole day's records for every flush would be freed right after).
  DailySummary summary;
  bool exact = false;
  {
    if (running) todayRecords_.push_back(*running);
    const auto leaveRunning = qScopeGuard([this, &running] {
      if (running) todayRecords_.pop_back();
    });
    summary = SummaryBuilder::buildDailySummary(todayRecords_, trackingDay_, stores_.standard());
    exact = std::all_of(todayRecords_.begin(), todayRecords_.end(), [](const AppUsageRecord& r) {
      return std::isfinite(r.startTime.secondsSinceReference) && std::isfinite(r.endTime.secondsSinceReference) &&
             r.sessionDuration == r.endTime - r.startTime;
    });
  }

  // A switch's flush leaves the write to the flush timer's next tick, but for the first write of
  // the day (it checks what the store held before, and gives the day a stored summary at once)
  // and while no timer runs (the settings screen stopped it).
  if (when == FlushWrite::deferred && recordsKey == lastWrittenKey_ && flushTimer_.isActive()) {
    lastWriteAt_ = now;
    changedSinceWrite_ = false;
    writePending_ = true;
    if (!recordsBytes.isEmpty()) pastDays_.writtenDay().remember({summaryKey, recordsKey, std::move(summary), settingsStamp, exact});
    if (notify) Q_EMIT didFlush();
    return;
  }
  const QByteArray summaryBytes = summaryEncoder_.encode(summary);
  // Each write is made only while its store holds the day's clearing generation: a day that
  // another process cleared meanwhile (even between these two writes) is dropped, not written.
  bool summarySaved = false;
  if (!summaryBytes.isEmpty()) {
    const DayWrite saved = writeOfDay([this, &summary, &summaryBytes](int64_t generation) {
      return SharedStore::saveDailySummary(stores_.suite(), summary, summaryBytes, generation);
    });
    if (saved == DayWrite::cleared) return;
    summarySaved = saved == DayWrite::written;
  }
  const DayWrite recordsSaved = storeOwnRecords(recordsBytes, trackingDay_);
  if (recordsSaved == DayWrite::cleared) return;
  const bool refused = recordsSaved == DayWrite::refused;
  if (!refused && !recordsBytes.isEmpty()) lastWrittenList_ = list;
  if (!refused) {
    lastWriteAt_ = now;
    changedSinceWrite_ = false;
    writePending_ = false;
    // The data store's next load takes the summary built here instead of reading it back.
    if (summarySaved && !recordsBytes.isEmpty()) {
      pastDays_.writtenDay().remember({summaryKey, recordsKey, std::move(summary), settingsStamp, exact});
      writtenStamps_ = storedStamps(summaryKey, recordsKey);
    } else {
      writtenStamps_.reset();
    }
  }
  // A list the store refused (full disk, read-only store) is not announced as saved; the next
  // flush writes the whole day again.
  if (notify && !refused) Q_EMIT didFlush();
}

void ActivityTracker::flushForQuit() {
  flushDay(false, FlushWrite::now);
  if (!tracking_) return;
  // The log of the day's writes goes into the database files while the program still runs.
  stores_.standard().checkpoint();
  // The same store when the suite cannot be opened: checkpointed once.
  if (&stores_.suite() != &stores_.standard()) stores_.suite().checkpoint();
}

void ActivityTracker::resetToday() {
  if (!tracking_) return;
  // Taken before the day goes: a clearing after this read is noticed at the next write.
  takeCurrentGeneration();
  todayRecords_.clear();
  recordsEncoder_.restart();
  writtenStamps_.reset();
  writePending_ = false;
  markChanged();
  sessionStart_ = clock::now();
  stores_.standard().remove(calendar::trackerDayKey(trackingDay_));
}

void ActivityTracker::restartFlushTimer() {
  const double seconds = Preferences(stores_.standard()).flushIntervalSeconds();
  const int64_t ms = std::clamp<int64_t>(roundHalfAway(seconds * 1000.0), kMinimumFlushMilliseconds, INT_MAX);
  flushTimer_.stop();
  flushTimer_.setInterval(static_cast<int>(ms));
  flushTimer_.start();
}

}  // namespace tamsindor
