#pragma once
// SIGTERM, SIGINT and SIGHUP as a Qt signal on the thread that owns the watcher, so the
// application can save what it holds and then quit from its event loop. The handler itself
// only writes the signal number to a pipe that the event loop reads (nothing else is safe
// inside a signal handler).
#include <QObject>

class QSocketNotifier;

namespace tamsindor {

class UnixSignalWatcher : public QObject {
  Q_OBJECT

 public:
  // At most one watcher may live at a time; it restores the previous handlers when destroyed.
  explicit UnixSignalWatcher(QObject* parent = nullptr);
  ~UnixSignalWatcher() override;

  // Whether the handlers are installed (false when another watcher is alive or the pipe failed).
  bool isActive() const { return notifier_ != nullptr; }

 Q_SIGNALS:
  void signalReceived(int signalNumber);

 private:
  void readPipe();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tamsindor
