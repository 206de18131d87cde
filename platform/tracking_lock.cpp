#include "platform/tracking_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/system_error.h"

namespace tamsindor {

namespace {

// What an open() or flock() error means for the lock file, in words.
QString describe(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("permission denied; check its owner and permissions");
    case EISDIR: return QStringLiteral("a folder is in its place");
    case EROFS: return QStringLiteral("the file system is read-only");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("its folder cannot be created");
    default: return describeSystemError(error);
  }
}

}  // namespace

TrackingLock::TrackingLock(QString folder)
    : path_(folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kFileName)) {}

TrackingLock::~TrackingLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool TrackingLock::tryAcquire() {
  problem_.clear();
  if (fd_ >= 0 || path_.isEmpty()) return true;
  // A folder that cannot be made shows in the open below.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  const QByteArray file = QFile::encodeName(path_);
  int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    const int error = errno;
    // flock() needs no write access: a lock file that exists but may only be read (on a
    // read-only file system, or made read-only) locks all the same, for every session alike.
    if (error == EACCES || error == EPERM || error == EROFS) fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      problem_ = QStringLiteral("cannot be opened (%1)").arg(describe(error));
      return false;
    }
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK) problem_ = QStringLiteral("cannot be locked (%1)").arg(describe(error));
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace tamsindor
