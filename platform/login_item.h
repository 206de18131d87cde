#pragma once
// Starting the application when the user logs in. The desktop keeps the registration; the
// application only asks for its state and for a change.
#include <QString>
#include <optional>

namespace tamsindor {

class LoginItem {
 public:
  enum class Status {
    enabled,           // registered: the application starts at login
    notRegistered,     // not registered
    requiresApproval,  // registered but held back until the user allows it
    notFound,          // the desktop offers no login items
  };

  virtual ~LoginItem() = default;

  virtual Status status() const = 0;
  // Each returns none on success, else a description of the failure meant for the user.
  virtual std::optional<QString> registerItem() = 0;
  virtual std::optional<QString> unregisterItem() = 0;

};

}  // namespace tamsindor
