#include "reports/file_delivery.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/system_error.h"

namespace tamsindor::reports {

namespace {

// A descriptor closed when it goes out of scope (after a failure; success closes it by hand to
// see the error that close itself may bring).
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes and returns 0, or the error of the close (a full disk can show only here).
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

// The temporary file beside the destination, removed unless it took the destination's place.
class TemporaryFile {
 public:
  ~TemporaryFile() {
    if (!path_.isEmpty()) ::unlink(path_.constData());
  }
  const QByteArray& path() const { return path_; }
  void set(QByteArray path) { path_ = std::move(path); }
  void release() { path_.clear(); }

 private:
  QByteArray path_;
};

QString saveFailure(int error) {
  return QStringLiteral("Could not save the file: ") + describeSystemError(error) + QLatin1Char('.');
}
QString readFailure(int error) {
  return QStringLiteral("Could not read the exported file: ") + describeSystemError(error) + QLatin1Char('.');
}

// The file that saving at `destination` replaces: the end of its chain of links, so that a link
// the user chose keeps pointing where it did.
QString finalPath(const QString& destination) {
  QFileInfo info(destination);
  for (int depth = 0; depth < 40 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? destination : info.filePath();
}

// Creates an empty file in `folder` under a name of its own, readable by no one else until it
// is whole when it will replace an existing file. Returns the error number on failure.
int createTemporary(const QString& folder, bool replacing, TemporaryFile& file, Descriptor& fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QByteArray path = QFile::encodeName(folder) + "/.tamsindor-" +
                            QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const int opened = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (opened >= 0) {
      fd.reset(opened);
      file.set(path);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Writes all of `size` bytes, however the kernel splits them. Returns 0 or the error number.
int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

std::optional<QString> deliverFile(const QString& source, const QString& destination) {
  Descriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
  if (!input.isOpen()) return readFailure(errno);
  if (QFileInfo(destination).isDir()) {
    return QStringLiteral("Could not save the file: a folder named “%1” is in the way.")
        .arg(QFileInfo(destination).fileName());
  }
  const QString target = finalPath(destination);
  const QByteArray targetName = QFile::encodeName(target);
  struct stat existing {};
  const bool replacing = ::stat(targetName.constData(), &existing) == 0;

  // The copy goes into a new file in the destination's folder and is renamed over the
  // destination once it is whole: the existing file is never written into, so whatever fails
  // on the way leaves it as it was.
  TemporaryFile temporary;
  Descriptor output;
  if (const int error = createTemporary(QFileInfo(target).absolutePath(), replacing, temporary, output)) {
    return saveFailure(error);
  }
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t got = ::read(input.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return readFailure(errno);
    }
    if (got == 0) break;
    if (const int error = writeAll(output.get(), buffer.data(), static_cast<size_t>(got))) return saveFailure(error);
  }
  if (replacing) ::fchmod(output.get(), existing.st_mode & 07777);
  // A file system that allocates late reports a full disk only when the data goes to it.
  if (::fsync(output.get()) != 0 && errno != EINVAL) return saveFailure(errno);
  if (const int error = output.close()) return saveFailure(error);
  if (::rename(temporary.path().constData(), targetName.constData()) != 0) return saveFailure(errno);
  temporary.release();
  input.reset();
  // The export is in place; a temporary copy that will not go is removed with its folder later.
  QFile::remove(source);
  return std::nullopt;
}

}  // namespace tamsindor::reports
