/*
 * Holds one process-wide center, falling back to one that does nothing.
 */
#include "platform/widget_center.h"

#include <atomic>

namespace tamsindor {
namespace {
class NoWidgetCenter final : public WidgetCenter {
 public:
  void reloadAllTimelines() override {}
};
NoWidgetCenter gNoCenter;
std::atomic<WidgetCenter*> gCenter{nullptr};
}  // namespace

WidgetCenter& WidgetCenter::shared() {
  WidgetCenter* c = gCenter.load();
  return c ? *c : gNoCenter;
}

// Stores only the pointer, so `center` must outlive its use here; null brings back gNoCenter.
void WidgetCenter::setShared(WidgetCenter* center) { gCenter.store(center); }

}  // namespace tamsindor
