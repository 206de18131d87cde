// Saving an export where the user chose, when the place refuses it: a full disk and a read-only
// file system (a small tmpfs in a mount namespace of the test's own), and a folder the user may
// not write to. The message names the cause, the file already there stays as it was and nothing
// is left beside it. The saving runs in a helper process, so that it can run in that namespace
// or as another user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>

#include "platform/system_error.h"
#include "reports/file_delivery.h"
#include "tests/support/files.h"

using namespace tamsindor::reports;
using tamsindor::describeSystemError;

using tamsindor::testing::readAll;
using tamsindor::testing::readText;
using tamsindor::testing::runProgram;
using tamsindor::testing::writeFile;

namespace {

class FileDelivery : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    helper = QCoreApplication::applicationDirPath() + QStringLiteral("/file_delivery_helper");
    ASSERT_TRUE(QFileInfo(helper).isExecutable()) << helper.toStdString();
    source = dir.filePath(QStringLiteral("export.csv"));
    ASSERT_TRUE(writeFile(source, QByteArray(48 * 1024, 'r')));
    place = dir.filePath(QStringLiteral("place"));
    ASSERT_TRUE(QDir().mkpath(place));
  }

  // Runs `script` with sh in a user and mount namespace of its own, where it may mount a file
  // system on `place`; $1 is the helper, $2 the source, $3 the place, $4 the test's folder.
  // False (and a skip) where this system offers no such namespace.
  bool runInNamespace(const QString& script) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || runProgram(unshare, {QStringLiteral("-rm"), QStringLiteral("true")}) != 0) return false;
    QByteArray said;
    const int status = runProgram(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                     QStringLiteral("sh"), helper, source, place, dir.path()},
                           &said);
    EXPECT_EQ(status, 0) << said.toStdString();
    return true;
  }

  QTemporaryDir dir;
  QString helper;
  QString source;
  QString place;
};

// What the helper said, what the file at the destination holds afterwards and what the place
// holds, written out of the namespace into the test's folder, where the test reads them.
constexpr const char* kDeliverAndReport =
    "set -e; printf 'old report' > \"$3/report.csv\"; %1\n"
    "\"$1\" \"$2\" \"$3/report.csv\" > \"$4/said\" || true\n"
    "cat \"$3/report.csv\" > \"$4/kept\"; ls -A \"$3\" > \"$4/left\"";

TEST_F(FileDelivery, AFullDiskOrAReadOnlyFileSystemIsNamedAndTheOldFileStays) {
  struct Case {
    const char* name;
    const char* prepare;  // after the old file is written
    const char* message;
    const char* left;
  };
  const Case cases[] = {
      {"full disk", "head -c 1048576 /dev/zero > \"$3/filler\" 2>/dev/null || true",
       "Could not save the file: No space left on the device.", "filler\nreport.csv\n"},
      {"read-only file system", "mount -o remount,ro \"$3\"", "Could not save the file: Read-only file system.",
       "report.csv\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString script = QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$3\"; ") +
                           QString::fromLatin1(kDeliverAndReport).arg(QString::fromLatin1(c.prepare));
    if (!runInNamespace(script)) GTEST_SKIP() << "unshare -rm is not available here: no tmpfs of the test's own";
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("said"))).toStdString(), c.message);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("kept"))).toStdString(), "old report");
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("left"))).toStdString(), c.left) << "something was left beside it";
    EXPECT_TRUE(QFile::exists(source)) << "the export went although it was not saved";
  }
}

TEST_F(FileDelivery, AFolderThatMayNotBeWrittenIsNamedAndTheOldFileStays) {
  const QString target = place + QStringLiteral("/report.csv");
  ASSERT_TRUE(writeFile(target, "old report"));
  QByteArray said;
  int status = 0;
  if (::geteuid() == 0) {
    // Root writes everywhere: the helper runs as nobody, on the folder that root owns.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is missing: no way to save as another user than root";
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readable));
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    status = runProgram(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), helper, source, target},
                 &said);
  } else {
    ASSERT_TRUE(QFile::setPermissions(place, QFile::ReadOwner | QFile::ExeOwner));
    status = runProgram(helper, {source, target}, &said);
    QFile::setPermissions(place, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said.toStdString(), "Could not save the file: Permission denied.");
  EXPECT_EQ(readAll(target).toStdString(), "old report");
  const QStringList left = QDir(place).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(left.join(QLatin1Char(' ')).toStdString(), "report.csv");
  EXPECT_TRUE(QFile::exists(source));
}

// Other causes read as the system words them, in English whatever the locale.
TEST(FileErrorWords, NameTheCause) {
  EXPECT_EQ(describeSystemError(ENOSPC).toStdString(), "No space left on the device");
  EXPECT_EQ(describeSystemError(EROFS).toStdString(), "Read-only file system");
  EXPECT_EQ(describeSystemError(EACCES).toStdString(), "Permission denied");
  EXPECT_EQ(describeSystemError(EDQUOT).toStdString(), "Disk quota exceeded");
  EXPECT_EQ(describeSystemError(-7).toStdString(), "Error -7");
}

}  // namespace
