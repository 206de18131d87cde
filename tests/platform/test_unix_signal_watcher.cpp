#include "platform/linux/unix_signal_watcher.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <vector>

using tamsindor::UnixSignalWatcher;

namespace {
template <typename Pred>
void waitUntil(Pred done) {
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
}
}  // namespace

TEST(UnixSignalWatcher, DeliversTermIntAndHupOnTheEventLoopAndRestoresHandlers) {
  std::vector<int> got;
  {
    UnixSignalWatcher watcher;
    ASSERT_TRUE(watcher.isActive());
    QObject::connect(&watcher, &UnixSignalWatcher::signalReceived, [&](int s) {
      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
      got.push_back(s);
    });
    // Raised from another thread, as the kernel may deliver it to any thread.
    QThread* sender = QThread::create([] {
      ::kill(::getpid(), SIGTERM);
      ::kill(::getpid(), SIGINT);
    });
    sender->start();
    sender->wait();
    delete sender;
    ::raise(SIGHUP);
    waitUntil([&] { return got.size() >= 3; });
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<int>{SIGHUP, SIGINT, SIGTERM}));

    // A second watcher cannot take the handlers over.
    UnixSignalWatcher second;
    EXPECT_FALSE(second.isActive());
  }
  // The previous (default) disposition is back.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);

  // And a new watcher works again after the first is gone.
  UnixSignalWatcher again;
  EXPECT_TRUE(again.isActive());
}
