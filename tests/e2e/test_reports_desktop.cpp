// The Reports screen on the test session's real X display and session bus, with the real Linux
// desktop behind it, on a desktop that has no program for anything: no launcher on the PATH, no
// browser named, empty XDG folders, no file manager on the bus. "Email Report…" and the saved
// file's "Open" say so on screen, and the log never holds the report's text: Qt's own complaint
// quotes the whole mailto: address.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/linux/linux_desktop.h"
#include "reports/email_report.h"
#include "screens/reports/report_widgets.h"
#include "reports/reports_model.h"
#include "screens/reports/reports_view.h"
#include "tests/support/stored_days.h"
#include "tests/support/event_loop.h"
#include "tests/support/files.h"
#include "tests/support/fake_report_services.h"
#include "tests/support/session.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using tamsindor::testing::readAll;
using tamsindor::testing::waitUntil;

namespace {

// The screen is drawn on the session's X display, so that QDesktopServices is the one of a real
// desktop (offscreen Qt refuses every address itself). Set before the test main picks its default.
const bool onTheDisplay = [] {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') setenv("QT_QPA_PLATFORM", "xcb", 0);
  return true;
}();

// Every line logged while it lives.
class LogCapture {
 public:
  LogCapture() {
    lines().clear();
    next() = qInstallMessageHandler(&record);
  }
  ~LogCapture() { qInstallMessageHandler(next()); }
  QStringList captured() const {
    const QMutexLocker lock(&mutex());
    return lines();
  }

 private:
  static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
      const QMutexLocker lock(&mutex());
      lines() << message;
    }
    if (next() != nullptr) next()(type, context, message);
  }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }
  static QtMessageHandler& next() {
    static QtMessageHandler handler = nullptr;
    return handler;
  }
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
};

class ReportsDesktopTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(QGuiApplication::platformName() == QLatin1String("xcb") &&
                                QDBusConnection::sessionBus().isConnected(),
                            "needs the X display and session bus of the test session");
    ScreenTest::SetUp();
    ASSERT_TRUE(empty.isValid() && out.isValid());
    for (const char* name : {"PATH", "BROWSER", "DEFAULT_BROWSER", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
      saved.emplace_back(name, qgetenv(name));
    }
    // Nothing to launch a program with, and nothing that names one.
    qputenv("PATH", empty.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
    qputenv("XDG_DATA_DIRS", empty.path().toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", empty.path().toLocal8Bit());
  }
  void TearDown() override {
    view.reset();
    for (const auto& [name, value] : saved) {
      if (value.isNull()) {
        qunsetenv(name);
      } else {
        qputenv(name, value);
      }
    }
    ScreenTest::TearDown();
  }

  QTemporaryDir empty;
  QTemporaryDir out;
  std::vector<std::pair<const char*, QByteArray>> saved;
  LinuxDesktop desktop;  // the session bus
  tamsindor::testing::FakeSaveChooser chooser;
  std::unique_ptr<ReportsView> view;
};

TEST_F(ReportsDesktopTest, NoProgramIsSaidOnScreenAndTheReportStaysOutOfTheLog) {
  storeWeek();
  makeStore();
  load();
  const LogCapture log;

  // The set-up really is a desktop without programs, and Qt says so in the log with the whole
  // address: what the e-mail report must not let through.
  ASSERT_FALSE(QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:?subject=probe&body=marker-7f3a"))));
  ASSERT_TRUE(log.captured().join(QLatin1Char('\n')).contains(QStringLiteral("marker-7f3a")))
      << "Qt no longer names the address it could not open: " << log.captured().join(QLatin1Char('\n')).toStdString();

  view = std::make_unique<ReportsView>(*dataStore, ReportsView::Services{&desktop, &chooser, nullptr, &store->standard(), &store->suite()});
  view->resize(1000, 1000);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  const QFuture<void> loaded = view->model().reloadRange();
  ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }, 20000));
  QCoreApplication::processEvents();

  view->emailAction()->trigger();
  ASSERT_TRUE(view->errorBanner()->isVisible());
  EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("No mail program is set up on this computer."));
  const QString logged = log.captured().join(QLatin1Char('\n'));
  for (const QString& part : {QStringLiteral("mailto:?subject=Tamsindor"), QStringLiteral("HIGHLIGHTS"),
                              QStringLiteral("COACHING"), QStringLiteral("Tamsindor%20Weekly"),
                              view->model().rangeTopInsight()}) {
    EXPECT_FALSE(logged.contains(part)) << "the log holds the report: " << part.toStdString() << "\n"
                                        << logged.toStdString();
  }

  // A saved file that nothing can show: no file manager answers on the bus, no program opens
  // its folder.
  view->errorBanner()->findChild<QAbstractButton*>()->click();
  ASSERT_FALSE(view->errorBanner()->isVisible());
  view->exportCSV();
  ASSERT_TRUE(waitUntil([&] { return chooser.requests.size() == 1u; }, 30000)) << "the CSV was not offered";
  chooser.answer(0, out.filePath(QStringLiteral("week.csv")));
  ASSERT_TRUE(view->exportedBanner()->isVisible());
  view->openButton()->click();
  ASSERT_TRUE(waitUntil([&] { return view->errorBanner()->isVisible(); }, 10000)) << "Open said nothing";
  EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("No file manager is set up on this computer to show this file."));
  EXPECT_TRUE(view->exportedBanner()->isVisible());
  ASSERT_TRUE(view->grab().save(screenshotPath(QStringLiteral("reports_no_programs.png"))));
}

// What the process writes to its standard error while it lives.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const QString& path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
  }
  ~StandardErrorCapture() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

// Most desktops have xdg-open: Qt starts it detached and calls that success, whatever it finds.
// The desktop runs it itself and listens to its verdict: a failure status is "no program", a
// success or an opener still running after the hand-over time (the chosen program in the
// foreground) is "taken". What xdg-open says quotes the address, so none of it reaches our log.
TEST_F(ReportsDesktopTest, TheOpenersVerdictIsSaidOnScreenAndItsWordsStayOutOfTheLog) {
  storeWeek();
  makeStore();
  load();
  QTemporaryDir bin;
  ASSERT_TRUE(bin.isValid());
  qputenv("PATH", bin.path().toLocal8Bit() + ":/usr/bin:/bin");
  const QString handed = bin.filePath(QStringLiteral("handed"));
  const auto opener = [&](const QString& ending) {
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n"
                                "echo \"xdg-open: no method available for opening '$1'\" >&2\n%2\n")
                     .arg(handed, ending)
                     .toLocal8Bit());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(handed);
  };
  LinuxDesktop opening(QDBusConnection::sessionBus(), LinuxDesktop::Opener{QStringLiteral("xdg-open"), 300});
  view = std::make_unique<ReportsView>(*dataStore, ReportsView::Services{&opening, &chooser, nullptr, &store->standard(), &store->suite()});
  view->resize(1000, 1000);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  const QFuture<void> loaded = view->model().reloadRange();
  ASSERT_TRUE(waitUntil([&] { return loaded.isFinished(); }, 20000));
  QCoreApplication::processEvents();
  const QString noMail = QStringLiteral("No mail program is set up on this computer.");
  const QString errors = out.filePath(QStringLiteral("stderr.txt"));

  struct Case {
    const char* name;
    QString ending;
    bool said;
  };
  for (const Case& c : {Case{"no program", QStringLiteral("exit 3"), true},
                        Case{"a program took it", QStringLiteral("exit 0"), false},
                        Case{"no program again", QStringLiteral("exit 4"), true},
                        Case{"the program runs in the foreground", QStringLiteral("exec sleep 3"), false}}) {
    SCOPED_TRACE(c.name);
    opener(c.ending);
    {
      const StandardErrorCapture capture(errors);
      view->emailAction()->trigger();
      ASSERT_TRUE(waitUntil([&] { return QFile::exists(handed); }, 10000)) << "the opener never ran";
      if (c.said) {
        ASSERT_TRUE(waitUntil([&] { return view->errorBanner()->isVisible(); }, 10000));
        EXPECT_EQ(view->errorLabel()->text(), noMail);
      } else {
        ASSERT_TRUE(waitUntil([&] { return !view->errorBanner()->isVisible(); }, 10000));
        tamsindor::testing::pump(400);  // past the hand-over time: the word stays away
        EXPECT_FALSE(view->errorBanner()->isVisible());
      }
    }
    // The whole address reached the opener as one argument, and nothing of it our log.
    EXPECT_EQ(QUrl::fromEncoded(readAll(handed)), emailReportUrl(QString(), view->model().makeExportSummary().summary,
                                                                  QStringLiteral("Weekly"),
                                                                  view->model().dataRangeLabel()));
    const QByteArray logged = readAll(errors);
    EXPECT_FALSE(logged.contains("mailto") || logged.contains("no method")) << logged.toStdString();
  }

  // A saved file, no file manager on the bus, and an opener that finds nothing for its folder.
  opener(QStringLiteral("exit 3"));
  view->exportCSV();
  ASSERT_TRUE(waitUntil([&] { return chooser.requests.size() == 1u; }, 30000)) << "the CSV was not offered";
  chooser.answer(0, out.filePath(QStringLiteral("week.csv")));
  ASSERT_TRUE(view->exportedBanner()->isVisible());
  view->openButton()->click();
  ASSERT_TRUE(waitUntil([&] { return view->errorLabel()->text().contains(QStringLiteral("file manager")); }, 10000));
  EXPECT_EQ(QUrl(QString::fromUtf8(readAll(handed))), QUrl::fromLocalFile(out.path()));
}

}  // namespace
