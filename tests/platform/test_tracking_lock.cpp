// The per-data-folder tracking lock against real files and a second process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/tracking_lock.h"

using namespace tamsindor;

namespace {

// Whether another process could take the lock now (flock(1) from util-linux).
bool anotherProcessCanTake(const QString& path) {
  // With -n, flock gives up at once with a nonzero exit code when the lock is taken; otherwise it
  // holds the lock just while `true` runs, so a successful probe leaves nothing locked. A flock
  // that cannot be started also counts as "cannot take".
  return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")}) == 0;
}

}  // namespace

TEST(TrackingLock, OneHolderPerFolderUntilItEnds) {
  QTemporaryDir dir;
  // This folder does not exist yet: tryAcquire() has to create it along with the lock file.
  const QString folder = dir.path() + QStringLiteral("/com.halvoro.Tamsindor");
  {
    TrackingLock first(folder);
    EXPECT_FALSE(first.isHeld());
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.isHeld());
    // Asking again while holding the lock succeeds and keeps it.
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/tracking.lock")));

    // A second object in the same process is refused too, so the lock belongs to the object that
    // took it, not to the process.
    TrackingLock second(folder);
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());
    EXPECT_FALSE(anotherProcessCanTake(first.path()));
  }
  EXPECT_TRUE(anotherProcessCanTake(folder + QStringLiteral("/tracking.lock")));
}

TEST(TrackingLock, AKilledHolderLeavesNoStaleLock) {
  QTemporaryDir dir;
  TrackingLock lock(dir.path());
  QProcess holder;
  // -o: only flock itself holds the lock, not the command it runs.
  holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), lock.path(), QStringLiteral("sleep"), QStringLiteral("3")});
  ASSERT_TRUE(holder.waitForStarted());
  // waitForStarted() only tells that flock is running, not that it has the lock yet, so poll until
  // the probe is refused, for at most 5 seconds.
  QDeadlineTimer deadline(5000);
  while (anotherProcessCanTake(lock.path()) && !deadline.hasExpired()) QThread::msleep(20);
  EXPECT_FALSE(lock.tryAcquire());

  // Held by someone: no trouble to tell.
  EXPECT_TRUE(lock.problem().isEmpty()) << lock.problem().toStdString();

  ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
  holder.waitForFinished();
  // The sleep may outlive the killed flock, but thanks to -o it does not keep the lock. The
  // deadline starts afresh because the first wait used up part of the old one.
  deadline = QDeadlineTimer(5000);
  while (!lock.tryAcquire() && !deadline.hasExpired()) QThread::msleep(20);
  EXPECT_TRUE(lock.isHeld());
}

TEST(TrackingLock, WithoutAFolderNothingIsLockedAndTrackingGoesOn) {
  // With a null folder tryAcquire() returns true while isHeld() stays false, so its result alone
  // does not prove that a lock exists.
  TrackingLock lock{QString()};
  EXPECT_TRUE(lock.tryAcquire());
  EXPECT_FALSE(lock.isHeld());
}

TEST(TrackingLock, ALockFileThatCannotBeOpenedIsNotTakenAndSaysWhy) {
  struct Case {
    const char* name;
    // Puts something in the way of the lock file in `dir`; returns the folder to lock in.
    QString (*block)(const QString& dir);
    // Takes it out of the way again.
    void (*unblock)(const QString& dir);
    const char* problem;
  };
  const Case cases[] = {
      {"a folder in its place",
       [](const QString& dir) {
         // mkpath makes tracking.lock itself a folder, and data on the way to it.
         QDir().mkpath(dir + QStringLiteral("/data/tracking.lock"));
         return dir + QStringLiteral("/data");
       },
       [](const QString& dir) { QDir(dir + QStringLiteral("/data/tracking.lock")).removeRecursively(); },
       "cannot be opened (a folder is in its place)"},
      {"a file in the place of its folder",
       [](const QString& dir) {
         QFile file(dir + QStringLiteral("/data"));
         EXPECT_TRUE(file.open(QIODevice::WriteOnly));
         return dir + QStringLiteral("/data");
       },
       [](const QString& dir) { QFile::remove(dir + QStringLiteral("/data")); },
       "cannot be opened (its folder cannot be created)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    // The obstacle is in place before the lock object exists; the same object then goes through
    // failure, a repeated failure and success.
    TrackingLock lock(c.block(dir.path()));
    // Never taken for held: whoever else tracks into this folder could not be told.
    EXPECT_FALSE(lock.tryAcquire());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_EQ(lock.problem(), QString::fromLatin1(c.problem));
    EXPECT_FALSE(lock.tryAcquire());
    // Once the way is clear, the next attempt takes it.
    c.unblock(dir.path());
    EXPECT_TRUE(lock.tryAcquire());
    EXPECT_TRUE(lock.isHeld());
    // Success clears the reason left by the failed attempts.
    EXPECT_TRUE(lock.problem().isEmpty());
    EXPECT_FALSE(anotherProcessCanTake(lock.path()));
  }
}

TEST(TrackingLock, ALockFileThatMayNotBeOpenedIsNotTaken) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens a file of mode 000 all the same; the folder case above covers root";
  QTemporaryDir dir;
  TrackingLock lock(dir.path());
  QFile file(lock.path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // An empty permission set is mode 000: not even the owner may open the file.
  ASSERT_TRUE(file.setPermissions({}));
  EXPECT_FALSE(lock.tryAcquire());
  EXPECT_EQ(lock.problem(), QStringLiteral("cannot be opened (permission denied; check its owner and permissions)"));
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

TEST(TrackingLock, ALockFileThatMayOnlyBeReadStillLocksAgainstAnotherProcess) {
  QTemporaryDir dir;
  TrackingLock lock(dir.path());
  QFile file(lock.path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  // Mode 444: without root's rights the file opens for reading only, and that must be enough to
  // lock it.
  ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_TRUE(lock.tryAcquire()) << lock.problem().toStdString();
  EXPECT_FALSE(anotherProcessCanTake(lock.path()));
  TrackingLock second(dir.path());
  EXPECT_FALSE(second.tryAcquire());
  // An empty problem after a refusal means that someone else holds the lock; a file that cannot be
  // opened gives a reason instead.
  EXPECT_TRUE(second.problem().isEmpty());
}
