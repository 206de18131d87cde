#pragma once
// Local desktop notifications: whether the user can be shown one, and showing one at once.
// The core posts through this interface so that it can be exercised without a notification
// service; the composition root makes the real one and hands it to whoever posts.
#include <QString>
#include <functional>
#include <optional>

namespace tamsindor {

struct NotificationRequest {
  // Names the notification: a later request with the same identifier replaces the earlier
  // notification rather than adding a second one.
  QString identifier;
  QString title;
  // Plain text; implementations escape it for services that read markup.
  QString body;
  // The default notification sound.
  bool sound = true;
};

class Notifier {
 public:
  using AuthorizationHandler = std::function<void(bool authorized)>;
  // Receives none on success, else a short description of why the request was not shown.
  using CompletionHandler = std::function<void(std::optional<QString> error)>;

  virtual ~Notifier() = default;

  // Whether notifications can be shown now. Asynchronous: `done` runs later on the main
  // thread, never inside this call's caller frame on a real service. Call on the main thread.
  virtual void queryAuthorization(AuthorizationHandler done) = 0;
  // True while an answer to queryAuthorization() is known to be "no" without asking again (no
  // notification service answered a moment ago, and none has appeared since). Checks that run
  // at every load skip their bookkeeping writes then, rather than making and undoing them.
  virtual bool knownUnauthorized() const { return false; }
  // Shows the request at once. `done` (may be empty) runs on the main thread. Call on the
  // main thread.
  virtual void add(const NotificationRequest& request, CompletionHandler done) = 0;
};

}  // namespace tamsindor
