#pragma once
// The threads that work off the main thread, and the rule that keeps them from ever waiting for
// each other: a task on loadPool() may wait for tasks of partsPool(), and a task of partsPool()
// waits for nothing. A pool thread that waited for work queued on its own pool could wait for
// ever once every thread of the pool did so; with two pools of which one never waits, every
// wait ends.
#include <QDeadlineTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QThreadPool>
#include <functional>

namespace tamsindor::work {

// Loads: read stored days, rebuild, compute, and hand the result to the main thread. They keep
// their threads (and the SQLite connections those threads opened) between loads.
QThreadPool& loadPool();
// The independent parts of one load (one day's rebuild each), run side by side. A task here
// never waits for another thread.
QThreadPool& partsPool();

// Calls `each` on every item of `items`, side by side on the parts pool with the calling thread
// taking part, and returns when all are done. A single item (or none) is done on the calling
// thread alone: a pool thread woken for it would find nothing to do, and the steady reloads
// after each flush usually have one day to read, or none.
template <typename Items, typename Each>
void forEachOnParts(Items& items, Each each) {
  if (items.size() <= 1) {
    for (auto& item : items) each(item);
    return;
  }
  QtConcurrent::blockingMap(&partsPool(), items, each);
}

// Runs `call` on the application's main thread, after what is already queued there. Dropped
// (destroyed unrun, on the calling thread) when there is no application object.
void postToMainThread(std::function<void()> call);

// Waits until both pools are idle, or `deadline` passes; true when they are idle. For quitting
// and for tests that replace the stores the workers read, never on the main thread's way of
// working otherwise.
bool waitForIdle(QDeadlineTimer deadline);

}  // namespace tamsindor::work
