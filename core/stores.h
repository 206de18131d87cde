#pragma once
// The two stores a part of core reads and writes: the standard defaults and the app-group suite
// the desktop widget shares. The program opens them once (app/main.cpp) and hands this handle
// to whatever needs them; tests and benchmarks make their own. Copying the handle copies the
// references, never the stores, which must outlive every copy.
#include "platform/defaults.h"

namespace tamsindor {

class Stores {
 public:
  Stores(Defaults& standard, Defaults& suite) : standard_(&standard), suite_(&suite) {}

  Defaults& standard() const { return *standard_; }
  // The app-group suite; the standard defaults serve while it cannot be opened, and it is
  // tried again (at most once per Defaults::kReopenInterval) until it opens.
  Defaults& suite() const { return suite_->ensureOpen() ? *suite_ : *standard_; }
  // The suite itself, open or not: what a watcher of the suite's writes follows.
  Defaults& suiteStore() const { return *suite_; }

 private:
  Defaults* standard_;
  Defaults* suite_;
};

}  // namespace tamsindor
