#include "platform/linux/diagnostics.h"
#include "platform/linux/unix_signal_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QtDebug>
#include <atomic>
#include <cerrno>

namespace tamsindor {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

// Written only while no handler is installed; read by the handlers.
int gPipe[2] = {-1, -1};
std::atomic<bool> gInUse{false};
struct sigaction gPrevious[kSignalCount];

extern "C" void onSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  // The write end does not block: when the pipe is full, signals are already waiting.
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent) {
  if (gInUse.exchange(true)) {
    qCWarning(lcTamsindorPlatform, "UnixSignalWatcher: another watcher is already active");
    return;
  }
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qCWarning(lcTamsindorPlatform, "UnixSignalWatcher: cannot create a pipe: %s", strerror(errno));
    gInUse = false;
    return;
  }
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);

  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
}

UnixSignalWatcher::~UnixSignalWatcher() {
  if (!notifier_) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
  delete notifier_;
  ::close(gPipe[0]);
  ::close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
  gInUse = false;
}

void UnixSignalWatcher::readPipe() {
  unsigned char buffer[64];
  for (;;) {
    const ssize_t n = ::read(gPipe[0], buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;  // EAGAIN: drained
    }
    for (ssize_t i = 0; i < n; ++i) Q_EMIT signalReceived(int(buffer[i]));
  }
}

}  // namespace tamsindor
