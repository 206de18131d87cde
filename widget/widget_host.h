#pragma once
// Runs the widget's timeline: reads the snapshot (off the main thread, so a locked store never
// stalls drawing), shows the entry that is due, wakes at the next entry or reload, and reads
// again whenever the application asks for it. Keeps nothing but the current timeline.
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "core/shared_store.h"
#include "widget/timeline_provider.h"

namespace tamsindor {

class WidgetHost : public QObject {
  Q_OBJECT

 public:
  using Reader = std::function<std::optional<SharedStore::WidgetSnapshot>()>;

  // `reader` is called on a worker thread; by default SharedStore::loadSnapshot.
  explicit WidgetHost(Reader reader = &SharedStore::loadSnapshot, QObject* parent = nullptr);
  ~WidgetHost() override;

  // What to show now: the placeholder until the first read has finished.
  const FocusEntry& currentEntry() const { return current_; }
  const Timeline& timeline() const { return timeline_; }
  // When the host wakes next (none before the first read).
  std::optional<Date> nextWake() const { return nextWake_; }
  // How many reads have finished.
  int readsFinished() const { return readsFinished_; }

 public Q_SLOTS:
  // Reads the store now; a request during a read makes one more read after it.
  void reload();

 Q_SIGNALS:
  void entryChanged(const tamsindor::FocusEntry& entry);
  void readFinished();

 private:
  void apply(std::optional<SharedStore::WidgetSnapshot> snapshot);
  void wake();
  void show(const FocusEntry& entry);
  void schedule();

  Reader reader_;
  Timeline timeline_;
  FocusEntry current_;
  std::optional<Date> nextWake_;
  QTimer timer_;
  bool reading_ = false;
  bool readAgain_ = false;
  int readsFinished_ = 0;
  // Shared with a running read, so that a read that ends after the host is gone changes nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tamsindor
