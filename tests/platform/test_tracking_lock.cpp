// The per-data-folder tracking lock against real files and a second process.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/tracking_lock.h"

using namespace tamsindor;

namespace {

// Whether another process could take the lock now (flock(1) from util-linux).
bool anotherProcessCanTake(const QString& path) {
  return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), path, QStringLiteral("true")}) == 0;
}

}  // namespace

TEST(TrackingLock, OneHolderPerFolderUntilItEnds) {
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/com.halvoro.Tamsindor");
  {
    TrackingLock first(folder);
    EXPECT_FALSE(first.isHeld());
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_TRUE(first.isHeld());
    EXPECT_TRUE(first.tryAcquire());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/tracking.lock")));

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
  QDeadlineTimer deadline(5000);
  while (anotherProcessCanTake(lock.path()) && !deadline.hasExpired()) QThread::msleep(20);
  EXPECT_FALSE(lock.tryAcquire());

  ::kill(static_cast<pid_t>(holder.processId()), SIGKILL);
  holder.waitForFinished();
  deadline = QDeadlineTimer(5000);
  while (!lock.tryAcquire() && !deadline.hasExpired()) QThread::msleep(20);
  EXPECT_TRUE(lock.isHeld());
}

TEST(TrackingLock, WithoutAFolderNothingIsLockedAndTrackingGoesOn) {
  TrackingLock lock{QString()};
  EXPECT_TRUE(lock.tryAcquire());
  EXPECT_FALSE(lock.isHeld());
}
