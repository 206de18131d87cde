/*
 * Posts an operation's outcome to the main thread, or nothing when the handler is empty.
 */
#include "platform/secret_store.h"

#include "platform/main_thread.h"

namespace tamsindor {

void SecretStore::deliver(QObject* context, Done done, Result result) {
  if (!done) return;
  postToMainThread(context, [done = std::move(done), result = std::move(result)] { done(result); });
}

}  // namespace tamsindor
