// The line that tells the user where their data goes, in the main window and the tray panel.
#include <gtest/gtest.h>

#include <QWidget>

#include "shell/components/storage_notice.h"

using namespace tamsindor;

// Feeds the static text function one row per situation, so the wording is checked without stores
// or widgets. Each row's name goes into the trace, which tells a failing row apart.
TEST(StorageNotice, TellsWhatIsWrongAndWhatWorksAgain) {
  using P = StoreHealth::Problem;
  const QString file = QStringLiteral("/home/ada/.local/share/com.halvoro.Tamsindor/defaults.sqlite3");
  struct Case {
    const char* name;
    bool elsewhere;
    std::vector<P> problems;
    QStringList recovered;
    QString expected;
  };
  // An empty file name drops the "to %1" part, as the "no folder" row shows. In "failing again"
  // the same file is both a problem and recovered, and only the failure is told. In "both" the
  // tracking sentence comes first, with a newline before the storage problem.
  const std::vector<Case> cases = {
      {"all well", false, {}, {}, QString()},
      {"tracking elsewhere", true, {}, {},
       QStringLiteral("Tracking runs in another session. This window shows what it records.")},
      {"full disk", false, {P{file, QStringLiteral("the disk is full")}}, {},
       QStringLiteral("Tamsindor cannot save to %1: the disk is full.").arg(file)},
      {"no folder", false, {P{QString(), QStringLiteral("there is no data folder (HOME is not set)")}}, {},
       QStringLiteral("Tamsindor cannot save: there is no data folder (HOME is not set).")},
      {"works again", false, {}, {file}, QStringLiteral("Saving to %1 works again.").arg(file)},
      {"failing again", false, {P{file, QStringLiteral("the disk is full")}}, {file},
       QStringLiteral("Tamsindor cannot save to %1: the disk is full.").arg(file)},
      {"both", true, {P{file, QStringLiteral("permission denied")}}, {},
       QStringLiteral("Tracking runs in another session. This window shows what it records.\n"
                      "Tamsindor cannot save to %1: permission denied.")
           .arg(file)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StorageNotice::text(c.elsewhere, c.problems, c.recovered), c.expected);
  }
}

TEST(StorageNotice, TheLineFollowsTheStoresAndShowsOnlyWhenThereIsSomethingToTell) {
  StoreHealth health;
  StorageNotice notice(health);
  QWidget window;
  // The window owns the line. It is declared after the notice and the health object, so the line
  // is destroyed before what it follows.
  auto& line = *new StorageNoticeLine(notice, &window);
  // Shown before the first check, because a child of a hidden window is never visible and the
  // check would then prove nothing.
  window.show();
  EXPECT_FALSE(line.isVisible());
  const QString path = QStringLiteral("/tmp/notice-test/defaults.sqlite3");
  health.report(path, QStringLiteral("the disk is full"));
  EXPECT_TRUE(line.isVisible());
  EXPECT_TRUE(line.text().contains(path));
  EXPECT_EQ(line.textFormat(), Qt::PlainText);

  // Reporting no error for the path ends its problem, and the line then changes to the recovery
  // message.
  health.report(path, std::nullopt);
  EXPECT_EQ(line.text(), QStringLiteral("Saving to %1 works again.").arg(path));

  notice.setTrackingElsewhere(true);
  EXPECT_TRUE(line.text().startsWith(QStringLiteral("Tracking runs in another session.")));
}

TEST(StorageNotice, ALockFileThatCannotBeTakenIsToldWithItsPathUntilItCanBe) {
  const QString lockFile = QStringLiteral("/home/ada/.local/share/com.halvoro.Tamsindor/tracking.lock");
  const QString line = StorageNotice::trackingLockText(lockFile, QStringLiteral("cannot be opened (a folder is in its place)"));
  EXPECT_EQ(line, QStringLiteral("Tracking is off in this session: its lock file %1 cannot be opened (a folder is in its place).")
                      .arg(lockFile));
  // The lock sentence goes in as the fourth argument and comes out ahead of the storage problem.
  EXPECT_EQ(StorageNotice::text(false, {StoreHealth::Problem{QString(), QStringLiteral("the disk is full")}}, {}, line),
            line + QStringLiteral("\nTamsindor cannot save: the disk is full."));

  StoreHealth health;
  StorageNotice notice(health);
  QWidget window;
  auto& shown = *new StorageNoticeLine(notice, &window);
  window.show();
  notice.setTrackingLockProblem(lockFile, QStringLiteral("cannot be opened (a folder is in its place)"));
  EXPECT_TRUE(shown.isVisible());
  EXPECT_EQ(shown.text(), line);
  // An empty reason clears the lock problem. No recovery message follows, so the line hides.
  notice.setTrackingLockProblem(lockFile, QString());
  EXPECT_FALSE(shown.isVisible());
}
