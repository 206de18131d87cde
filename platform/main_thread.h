#pragma once
// Bringing work back to the main thread: the one way results of other threads, and answers that
// must not arrive inside the call that asked for them, reach the main thread.
#include <QObject>
#include <functional>

namespace tamsindor {

// Runs `call` on the application's main thread after the events already queued there, never
// inside the caller, even when called on the main thread. With a `context`, `call` runs only
// while `context` still exists: one destroyed first drops it unrun. `context` must be alive
// when this is called (from another thread: kept alive by its owner until then). Without an
// application object no event loop would ever run `call`, so it is dropped.
void postToMainThread(QObject* context, std::function<void()> call);

}  // namespace tamsindor
