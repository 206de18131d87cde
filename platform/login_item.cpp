#include "platform/login_item.h"

#include <atomic>

namespace tamsindor {

namespace {

class NoLoginItem final : public LoginItem {
 public:
  Status status() const override { return Status::notFound; }
  std::optional<QString> registerItem() override { return unavailable(); }
  std::optional<QString> unregisterItem() override { return unavailable(); }

 private:
  static QString unavailable() { return QStringLiteral("Login items are not available on this desktop."); }
};

NoLoginItem& noLoginItem() {
  static NoLoginItem item;
  return item;
}

std::atomic<LoginItem*> installed{nullptr};

}  // namespace

LoginItem& LoginItem::shared() {
  LoginItem* item = installed.load();
  return item != nullptr ? *item : noLoginItem();
}

void LoginItem::setShared(LoginItem* item) { installed.store(item); }

}  // namespace tamsindor
