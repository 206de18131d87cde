#pragma once
// One tracker per data folder. Two desktop sessions of one user (a local and a remote one, say)
// share the data folder but not the session bus, so both would track and each would rewrite the
// whole day from memory, erasing the other's sessions. The instance that tracks holds an
// exclusive lock on a file in the data folder; the kernel drops it when the process ends, however
// it ends, so a crash never leaves a stale lock behind.
#include <QString>

namespace tamsindor {

class TrackingLock {
 public:
  // Names the lock file in `folder` (created when missing); takes nothing yet.
  explicit TrackingLock(QString folder);
  ~TrackingLock();
  TrackingLock(const TrackingLock&) = delete;
  TrackingLock& operator=(const TrackingLock&) = delete;

  // Takes the lock without waiting; true when this object holds it (also when it held it
  // already), or when there is no folder to lock in (then nothing can be shared either).
  bool tryAcquire();
  bool isHeld() const { return fd_ >= 0; }
  const QString& path() const { return path_; }

  static constexpr const char* kFileName = "tracking.lock";

 private:
  QString path_;
  int fd_ = -1;
};

}  // namespace tamsindor
