#include "platform/tracking_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tamsindor {

TrackingLock::TrackingLock(QString folder)
    : path_(folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kFileName)) {}

TrackingLock::~TrackingLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool TrackingLock::tryAcquire() {
  if (fd_ >= 0 || path_.isEmpty()) return true;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder we cannot even create a file in cannot hold anyone's data either: track, and let
  // the stores say why nothing is saved.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace tamsindor
