// The login item as an autostart entry in a throwaway config home: registering writes an entry
// that starts the program (its path quoted), unregistering removes it, a system entry of the
// same name counts and is hidden by a user entry, and a config folder that cannot be written
// reports the failure and leaves the item off. Entries for programs under awkward paths go
// through the real validator and are started by the real launcher (gio launch).
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "platform/linux/xdg_login_item.h"
#include "tests/support/files.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

using tamsindor::testing::readAll;
using tamsindor::testing::readText;
using tamsindor::testing::runProgram;
using tamsindor::testing::writeFile;

namespace {

}  // namespace

TEST(XdgLoginItem, RegistersAndUnregistersTheUserEntry) {
  TempStore store;
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(store.dir() + QStringLiteral("/system")));
  XdgLoginItem item(QStringLiteral("/opt/Tam sindor/bin/tamsindor"));
  const QString path = store.dir() + QStringLiteral("/config/autostart/com.halvoro.Tamsindor.desktop");
  EXPECT_EQ(XdgLoginItem::userEntryPath(), path);
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);

  EXPECT_EQ(item.registerItem(), std::nullopt);
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  const QString text = readText(path);
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Tam sindor/bin/tamsindor\"\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));

  EXPECT_EQ(item.unregisterItem(), std::nullopt);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
  // Unregistering what is not registered is no failure.
  EXPECT_EQ(item.unregisterItem(), std::nullopt);
  qunsetenv("XDG_CONFIG_DIRS");
}

TEST(XdgLoginItem, ASystemEntryCountsUntilTheUserHidesIt) {
  TempStore store;
  const QString system = store.dir() + QStringLiteral("/system");
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(system));
  QDir().mkpath(system + QStringLiteral("/autostart"));
  QFile entry(system + QStringLiteral("/autostart/com.halvoro.Tamsindor.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
  entry.write("[Desktop Entry]\nType=Application\nName=Tamsindor\nExec=tamsindor\n");
  entry.close();

  XdgLoginItem item(QStringLiteral("/usr/bin/tamsindor"));
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  EXPECT_EQ(item.unregisterItem(), std::nullopt);
  EXPECT_TRUE(readText(XdgLoginItem::userEntryPath()).contains(QStringLiteral("\nHidden=true\n")));
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
  EXPECT_EQ(item.registerItem(), std::nullopt);
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);
  qunsetenv("XDG_CONFIG_DIRS");
}

TEST(XdgLoginItem, AConfigFolderThatCannotBeWrittenReportsTheFailure) {
  TempStore store;
  // A plain file where the autostart folder belongs: no folder can be made there, whoever runs
  // the test (permissions would not stop root).
  QFile blocker(store.dir() + QStringLiteral("/config/autostart"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  XdgLoginItem item(QStringLiteral("/usr/bin/tamsindor"));
  const std::optional<QString> error = item.registerItem();
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->contains(QStringLiteral("autostart"))) << error->toStdString();
  EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

TEST(XdgLoginItem, ExecLinesQuoteEveryCharacterThatMeansSomething) {
  EXPECT_EQ(XdgLoginItem::execLine(QStringLiteral("/usr/bin/tamsindor")), QStringLiteral("\"/usr/bin/tamsindor\""));
  // " ` $ \ take a backslash inside the quotes; the file's own escaping doubles backslashes.
  EXPECT_EQ(XdgLoginItem::execLine(QStringLiteral("/a \"b\"/$HOME/`x`/c\\d")),
            QStringLiteral("\"/a \\\\\"b\\\\\"/\\\\$HOME/\\\\`x\\\\`/c\\\\\\\\d\""));
  // A % (written %%) cannot stand where the launcher looks for the program: the shell starts it.
  EXPECT_EQ(XdgLoginItem::execLine(QStringLiteral("/opt/100%/tamsindor")),
            QStringLiteral("/bin/sh -c \"exec \\\\\"\\\\$0\\\\\"\" \"/opt/100%%/tamsindor\""));
  for (const char* unwritable : {"/a\nb", "/a\rb", "/a\x01b", "/a\x7f"}) {
    EXPECT_EQ(XdgLoginItem::execLine(QString::fromLatin1(unwritable)), std::nullopt) << unwritable;
  }
}

// Only an entry that starts this program as it is written now counts: one left by an older
// version with a line that launchers refuse, or one for another copy, shows the item off until
// it is registered again.
TEST(XdgLoginItem, AUserEntryCountsOnlyWhenItStartsThisProgram) {
  TempStore store;
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(store.dir() + QStringLiteral("/system")));
  const QString program = QStringLiteral("/opt/100%/tamsindor");
  XdgLoginItem item(program);
  const QString path = XdgLoginItem::userEntryPath();
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  const QByteArray head = "[Desktop Entry]\nType=Application\nName=Tamsindor\n";
  for (const QByteArray& exec : {QByteArray("\"/opt/100%%/tamsindor\""), QByteArray("\"/usr/bin/tamsindor\""),
                                 QByteArray()}) {
    ASSERT_TRUE(writeFile(path, head + (exec.isEmpty() ? QByteArray() : "Exec=" + exec + "\n")));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << exec.constData();
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled) << exec.constData();
  }
  // Written by hand as this class writes it, spaces around the = included.
  ASSERT_TRUE(writeFile(path, head + "Exec = " + XdgLoginItem::execLine(program)->toUtf8() + "\n"));
  EXPECT_EQ(item.status(), LoginItem::Status::enabled);

  // A path that no entry can hold: refused, nothing written.
  ASSERT_TRUE(QFile::remove(path));
  XdgLoginItem broken(QStringLiteral("/opt/two\nlines/tamsindor"));
  const std::optional<QString> error = broken.registerItem();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, QStringLiteral("The program's location cannot be written into a login entry."));
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(broken.status(), LoginItem::Status::notRegistered);
  qunsetenv("XDG_CONFIG_DIRS");
}

// The written entry as a desktop reads it: desktop-file-validate accepts it without a word and
// gio launch starts the program, for a path holding each character that an Exec line treats
// specially. Each program is a script that writes its process id and its own path to a marker.
TEST(XdgLoginItem, EntriesForAwkwardPathsPassTheValidatorAndStartTheProgram) {
  const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
  const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
  ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing: run scripts/install-deps.sh --test";
  ASSERT_FALSE(gio.isEmpty()) << "gio is missing: run scripts/install-deps.sh --test";
  // The launched scripts outlive gio: they come back to this process, which reaps them.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  TempStore store;
  qputenv("XDG_CONFIG_DIRS", QFile::encodeName(store.dir() + QStringLiteral("/system")));
  const QStringList folders = {
      QStringLiteral("plain"),       QStringLiteral("with space"),   QStringLiteral("100%"),
      QStringLiteral("50%s and %%"), QStringLiteral("say \"hi\""),   QStringLiteral("it's"),
      QStringLiteral("$HOME"),       QStringLiteral("back\\slash"), QStringLiteral("`tick`"),
      QStringLiteral("a=b"),         QStringLiteral("a;b&c|d>e<f"),  QStringLiteral("~*?#()"),
      QStringLiteral("Grüße ✓ 日本"), QStringLiteral("tab\there"),  QStringLiteral("%=$\\\"`"),
  };
  int index = 0;
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    const QString marker = store.dir() + QStringLiteral("/marker-%1").arg(++index);
    const QString program = store.dir() + QStringLiteral("/apps/") + folder + QStringLiteral("/tamsindor");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).absolutePath()));
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n%s' \"$$\" \"$0\" > '" + QFile::encodeName(marker) + "'\n";
    ASSERT_TRUE(writeFile(program, script));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    XdgLoginItem item(program);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    const QString entry = XdgLoginItem::userEntryPath();
    QByteArray said;
    EXPECT_EQ(runProgram(validator, {entry}, &said), 0) << said.toStdString() << readText(entry).toStdString();
    EXPECT_TRUE(said.isEmpty()) << said.toStdString();
    ASSERT_EQ(runProgram(gio, {QStringLiteral("launch"), entry}, &said), 0)
        << said.toStdString() << readText(entry).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return readText(marker).contains(QLatin1Char('\n')); }, 20000))
        << "the program did not start: " << readText(entry).toStdString();
    const QStringList lines = readText(marker).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], program);
    ::waitpid(static_cast<pid_t>(lines[0].toLongLong()), nullptr, 0);
  }
  qunsetenv("XDG_CONFIG_DIRS");
}
