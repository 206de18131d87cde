// The built program exports a seeded week from its Reports section as a person does it: a click
// on "Reports" in the sidebar, the Export menu, the save dialog given a path in a folder, once as
// CSV and once as PDF. The files that arrive in the folder are checked.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <optional>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/shared_store.h"
#include "core/summary_builder.h"
#include "tests/e2e/running_app.h"
#include "tests/support/temp_store.h"
#include "tests/support/session.h"

#ifndef TAMSINDOR_APP_BINARY
#define TAMSINDOR_APP_BINARY ""
#endif

using namespace tamsindor;

namespace {

using tamsindor::testing::waitFor;

// Runs xdotool; its standard output, or none when it failed.
std::optional<QString> xdotool(const QStringList& args) { return tamsindor::testing::run(QStringLiteral("xdotool"), args); }

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Six days before today and today's morning, the way the tracker stores them.
void storeWeek(TempStore& store) {
  Categorizer::saveCategoryOverrides(store.standard(), {{QStringLiteral("org.example.editor"), AppCategory::productive},
                                               {QStringLiteral("org.example.video"), AppCategory::entertainment}});
  const Date now = clock::now();
  for (int back = 1; back <= 6; ++back) {
    const Date day = calendar::startOfDay(*calendar::addDays(now, -back));
    std::vector<AppUsageRecord> records;
    Date t = day + 9 * 3600.0;
    for (int i = 0; i < 6; ++i) {
      AppUsageRecord r;
      r.id = newId();
      const bool work = i % 3 != 2;
      r.bundleIdentifier = work ? QStringLiteral("org.example.editor") : QStringLiteral("org.example.video");
      r.appName = work ? QStringLiteral("Editor") : QStringLiteral("Video");
      r.category = work ? AppCategory::productive : AppCategory::entertainment;
      r.startTime = t;
      r.sessionDuration = (work ? 40.0 + back * 3 : 12.0) * 60.0;
      r.endTime = t + r.sessionDuration;
      t = r.endTime + 30;
      records.push_back(r);
    }
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(day), codec::encode(records)));
    ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), SummaryBuilder::buildDailySummary(records, day, store.standard())));
  }
  store.standard().set(SharedStore::kPurgedKey, true);
  store.standard().set(QStringLiteral("hasCompletedOnboarding"), true);
  store.standard().set(QStringLiteral("settings.flushIntervalSeconds"), int64_t{3600});
}

class ReportsExport : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    TAMSINDOR_NEEDS_SESSION(display != nullptr && *display != '\0', "needs the X display of the test session");
    ASSERT_TRUE(QFile::exists(QStringLiteral(TAMSINDOR_APP_BINARY))) << "the program was not built";
    ASSERT_TRUE(out.isValid());
  }
  void TearDown() override {
    if (app && app->state() != QProcess::NotRunning) {
      app->terminate();
      if (!app->waitForFinished(5000)) {
        app->kill();
        app->waitForFinished(2000);
      }
    }
  }

  // Starts the program and returns its main window.
  QString start() {
    app = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    app->setProcessEnvironment(env);
    app->setProcessChannelMode(QProcess::ForwardedChannels);
    app->start(QStringLiteral(TAMSINDOR_APP_BINARY), {});
    EXPECT_TRUE(app->waitForStarted(5000));
    QString window;
    waitFor(
        [&] {
          const auto found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                      QString::number(app->processId()), QStringLiteral("--class"),
                                      QStringLiteral("^Tamsindor$")});
          if (found && !found->isEmpty()) window = found->split(QLatin1Char('\n')).constFirst();
          return !window.isEmpty() || app->state() == QProcess::NotRunning;
        },
        20000);
    return window;
  }

  // Clicks at a point of the main window.
  void clickAt(const QString& window, int x, int y) {
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
                         QString::number(y), QStringLiteral("click"), QStringLiteral("1")}));
  }
  void keys(const QStringList& names) {
    ASSERT_TRUE(xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} + names));
  }

  // Opens the Export menu, picks the item `downs` steps down, and answers the save dialog with
  // `path`.
  void exportTo(const QString& window, int width, int downs, const QString& path) {
    // The Export button sits at the top right of the screen, 24 points in from its edges.
    clickAt(window, width - 65, 53);
    QTest::qWait(600);
    QStringList steps;
    for (int i = 0; i < downs; ++i) steps << QStringLiteral("Down");
    keys(steps << QStringLiteral("Return"));
    // The dialog opens with its file name proposed and selected.
    ASSERT_TRUE(waitFor(
        [] {
          return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Save Report$")})
              .has_value();
        },
        30000))
        << "no save dialog";
    QTest::qWait(500);
    keys({QStringLiteral("ctrl+a")});
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), path}));
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path); }, 20000)) << "nothing arrived at " << path.toStdString();
  }

  TempStore store;
  QTemporaryDir out;
  std::unique_ptr<QProcess> app;
};

}  // namespace

TEST_F(ReportsExport, ASeededWeekIsExportedAsCsvAndPdf) {
  storeWeek(store);
  const QString window = start();
  ASSERT_FALSE(window.isEmpty()) << "no main window";
  ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}));
  const auto geometry = xdotool({QStringLiteral("getwindowgeometry"), window});
  ASSERT_TRUE(geometry);
  const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(*geometry);
  ASSERT_TRUE(size.hasMatch());
  const int width = size.captured(1).toInt();

  // "Reports", the last section of the sidebar list.
  clickAt(window, 100, 516);
  QTest::qWait(1500);

  const QString csv = out.filePath(QStringLiteral("week.csv"));
  exportTo(window, width, 2, csv);
  const QByteArray csvBytes = readAll(csv);
  ASSERT_TRUE(csvBytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
  const QString text = QString::fromUtf8(csvBytes.mid(3));
  EXPECT_TRUE(text.startsWith(QStringLiteral("RANGE SUMMARY\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("Days With Data,6\r\n"))) << text.left(400).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Editor")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));

  const QString pdf = out.filePath(QStringLiteral("week.pdf"));
  exportTo(window, width, 1, pdf);
  // The file is renamed into place whole; give the writer's rename a moment anyway.
  ASSERT_TRUE(waitFor([&] { return readAll(pdf).trimmed().endsWith("%%EOF"); }, 10000));
  const QByteArray pdfBytes = readAll(pdf);
  EXPECT_TRUE(pdfBytes.startsWith("%PDF-"));
  // The summary, one day-by-day page and the categories page, each with its own media box.
  EXPECT_EQ(pdfBytes.count("/MediaBox"), 3);
  // Nothing else was left in the folder.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{QStringLiteral("week.csv"), QStringLiteral("week.pdf")}));
}
