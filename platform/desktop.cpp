/*
 * Keeps one process-wide Desktop in an atomic pointer; until one is installed, callers get a
 * fallback that opens nothing and answers false at once.
 */
#include "platform/desktop.h"

#include <atomic>

namespace tamsindor {

namespace {

class NoDesktop final : public Desktop {
 public:
  void openUrl(const QUrl&, std::function<void(bool)> done) override {
    if (done) done(false);
  }
  void revealFile(const QString&, std::function<void(bool)> done) override {
    if (done) done(false);
  }
};

NoDesktop& noDesktop() {
  static NoDesktop desktop;
  return desktop;
}

std::atomic<Desktop*> installed{nullptr};

}  // namespace

Desktop& Desktop::shared() {
  Desktop* desktop = installed.load();
  return desktop != nullptr ? *desktop : noDesktop();
}

// Not owned: the object must stay alive while it is installed, and null brings the fallback back.
void Desktop::setShared(Desktop* desktop) { installed.store(desktop); }

}  // namespace tamsindor
