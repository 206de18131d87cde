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
  // already), or when there is no folder to lock in (then nothing can be saved, let alone
  // shared, and the stores say so). False when another process holds it, and also when the
  // lock file cannot be opened or locked: whoever else may be tracking then cannot be told, so
  // this instance must not track; problem() says why.
  bool tryAcquire();
  bool isHeld() const { return fd_ >= 0; }
  const QString& path() const { return path_; }
  // Why the last tryAcquire() could not take the lock although no other process was found to
  // hold it, as a phrase about the lock file, e.g. "cannot be opened (permission denied)";
  // empty when it took the lock or another process holds it.
  const QString& problem() const { return problem_; }

  static constexpr const char* kFileName = "tracking.lock";

 private:
  QString path_;
  QString problem_;
  int fd_ = -1;
};

}  // namespace tamsindor
