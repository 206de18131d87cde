// The login item as an autostart entry in a throwaway config home: registering writes an entry
// that starts the program (its path quoted), unregistering removes it, a system entry of the
// same name counts and is hidden by a user entry, and a config folder that cannot be written
// reports the failure and leaves the item off.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/linux/xdg_login_item.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

QString readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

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
  const QString text = readAll(path);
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
  EXPECT_TRUE(readAll(XdgLoginItem::userEntryPath()).contains(QStringLiteral("\nHidden=true\n")));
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
  // " ` $ \ take a backslash inside the quotes; the file's own escaping doubles backslashes;
  // % is doubled so it starts no field code.
  EXPECT_EQ(XdgLoginItem::execLine(QStringLiteral("/a \"b\"/$HOME/`x`/100%/c\\d")),
            QStringLiteral("\"/a \\\\\"b\\\\\"/\\\\$HOME/\\\\`x\\\\`/100%%/c\\\\\\\\d\""));
  EXPECT_EQ(XdgLoginItem::execLine(QStringLiteral("/a\nb")), std::nullopt);
}
