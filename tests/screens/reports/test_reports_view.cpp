// The Reports screen against stored days, a data store that loads them, a save chooser that
// answers when told and a desktop that records: the range controls, the Export menu, each
// export's success, cancel and failure (an unusable temporary folder, a destination that cannot
// be a file, a full disk under an existing file), replacing a file, a second export while the
// chooser is open, the exports' work off the window's thread, the banners, the sections and the
// keyboard; plus screenshots.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrlQuery>
#include <sys/mount.h>
#include <sys/resource.h>
#include <atomic>
#include <csignal>

#include "core/format.h"
#include "core/past_days.h"
#include "core/work_pools.h"
#include "core/summary_builder.h"
#include "core/theme.h"
#include "platform/defaults.h"
#include "reports/csv_report.h"
#include "reports/file_delivery.h"
#include "reports/pdf_exporter.h"
#include "reports/report_services.h"
#include "screens/reports/save_chooser.h"
#include "screens/reports/report_widgets.h"
#include "reports/reports_model.h"
#include "screens/reports/reports_view.h"
#include "shell/components/charts/score_line_chart.h"
#include "shell/components/score_ring.h"
#include "tests/support/stored_days.h"
#include "tests/support/files.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_desktop.h"
#include "tests/support/fake_report_services.h"
#include "tests/support/motion.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using namespace screentest;
using tamsindor::testing::waitUntil;

using tamsindor::testing::readAll;
using tamsindor::testing::writeFile;

namespace {

QStringList labelTexts(const QWidget* widget) {
  QStringList texts;
  for (const QLabel* label : widget->findChildren<QLabel*>()) texts << label->text();
  return texts;
}

// A folder holding exactly what is in it, hidden files included.
QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The days of February and March up to today, as a month of use.
void storeMonth(ScreenTest& test, TempStore& store) {
  for (int back = 29; back >= 0; --back) {
    const Date date = *calendar::addDays(day(kToday, 12), -back);
    const Date start = calendar::startOfDay(date) + 9 * 3600.0;
    const double v = back % 5;
    std::vector<AppUsageRecord> records;
    if (back % 7 == 3) continue;  // a day away from the computer
    records = sessions(start, {{"com.example.mail", 10 + v},
                               {"com.example.editor", 50 + 12 * v},
                               {"com.example.social", 5 + 3 * (4 - v)},
                               {"com.example.terminal", 20},
                               {"com.example.chat", 8},
                               {"com.example.design", 15 + 5 * v},
                               {"com.example.video", 6.0 + 4 * (back % 3)},
                               {"com.example.docs", 25}});
    if (back < 15) records.push_back(sessions(records.back().endTime + 5, {{"com.example.sheets", 30 + v}}).front());
    const DailySummary summary = SummaryBuilder::buildDailySummary(records, date, store.standard());
    ASSERT_TRUE(SharedStore::saveDailySummary(store.suite(), summary));
    ASSERT_TRUE(store.standard().set(calendar::trackerDayKey(date), codec::encode(records)));
  }
  (void)test;
}

class ReportsViewTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Exports make their folders here, so that a test sees exactly what they leave.
    ASSERT_TRUE(tmp.isValid());
    savedTmp = qEnvironmentVariable("TMPDIR");
    qputenv("TMPDIR", tmp.path().toLocal8Bit());
    ASSERT_TRUE(out.isValid());
  }
  void TearDown() override {
    setCsvExportStartHookForTesting({});
    setPdfExportStartHookForTesting({});
    view.reset();
    qputenv("TMPDIR", savedTmp.toLocal8Bit());
    ScreenTest::TearDown();
  }

  // The screen as the main window shows it, with its range loaded.
  ReportsView& show(ReportType type = ReportType::weekly) {
    if (!dataStore) {
      makeStore();
      load();
    }
    view = std::make_unique<ReportsView>(*dataStore, ReportsView::Services{&desktop, &chooser, publisher, &store->standard(), &store->suite()});
    view->resize(1000, 1400);
    view->show();
    if (type != view->model().selectedReport()) view->reportTypeButton(type)->click();
    waitLoaded();
    return *view;
  }
  void waitLoaded() {
    const QFuture<void> future = view->model().reloadRange();
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 20000)) << "the range did not load";
    QCoreApplication::processEvents();
  }
  // Waits until the running CSV exports have ended.
  void waitForCsv() {
    ASSERT_TRUE(waitUntil([&] { return !view->isExportingCSV(); }, 30000)) << "the CSV export did not end";
  }
  // Waits until the chooser has been asked `count` questions in all.
  void waitForChooser(size_t count) {
    ASSERT_TRUE(waitUntil([&] { return chooser.requests.size() >= count; }, 30000)) << "the chooser was not asked";
  }
  QString destination(const QString& name) const { return out.filePath(name); }

  QTemporaryDir tmp;
  QTemporaryDir out;
  QString savedTmp;
  tamsindor::testing::FakeDesktop desktop;
  tamsindor::testing::FakeSaveChooser chooser;
  NotionPublisher* publisher = nullptr;
  std::unique_ptr<ReportsView> view;
};

// --- Controls ---

TEST_F(ReportsViewTest, TheRangeControlsSelectAndReloadTheRange) {
  storeWeek();
  ReportsView& v = show();
  EXPECT_EQ(v.model().cachedSummaries().size(), 7u);
  for (ReportType type : kAllReportTypes) {
    const bool selected = type == ReportType::weekly;
    EXPECT_EQ(v.reportTypeButton(type)->fill().isValid(), selected) << rawValue(type).toStdString();
    EXPECT_EQ(v.reportTypeButton(type)->color(), selected ? Theme::background() : Theme::textSecondary());
  }
  EXPECT_FALSE(v.customRangeRow()->isVisible());

  v.reportTypeButton(ReportType::monthly)->click();
  waitLoaded();
  EXPECT_EQ(v.model().selectedReport(), ReportType::monthly);
  EXPECT_EQ(v.reportTypeButton(ReportType::monthly)->fill(), Theme::blue());
  EXPECT_FALSE(v.reportTypeButton(ReportType::weekly)->fill().isValid());

  // Custom: today and the 13 days before it; the To picker stops at today, the From picker at
  // the chosen end.
  v.reportTypeButton(ReportType::custom)->click();
  waitLoaded();
  ASSERT_TRUE(v.customRangeRow()->isVisible());
  EXPECT_EQ(v.fromPicker()->date(), QDate(2025, 2, 27));
  EXPECT_EQ(v.toPicker()->date(), QDate(2025, 3, 12));
  EXPECT_EQ(v.toPicker()->maximumDate(), QDate(2025, 3, 12));
  EXPECT_EQ(v.daysWithDataLabel()->text(), QStringLiteral("7 days with data"));

  v.fromPicker()->setDate(QDate(2025, 3, 10));
  waitLoaded();
  EXPECT_EQ(v.model().cachedSummaries().size(), 3u);
  EXPECT_EQ(v.daysWithDataLabel()->text(), QStringLiteral("3 days with data"));
  EXPECT_EQ(v.toPicker()->minimumDate(), QDate(2025, 3, 10));
  v.toPicker()->setDate(QDate(2025, 3, 10));
  waitLoaded();
  EXPECT_EQ(v.fromPicker()->maximumDate(), QDate(2025, 3, 10));
  EXPECT_EQ(v.daysWithDataLabel()->text(), QStringLiteral("1 days with data"));
  // A date past today cannot be picked.
  v.toPicker()->setDate(QDate(2025, 3, 20));
  EXPECT_LE(v.toPicker()->date(), QDate(2025, 3, 12));
  waitLoaded();

  // Leaving Custom hides the row and keeps the dates for the way back.
  v.reportTypeButton(ReportType::weekly)->click();
  waitLoaded();
  EXPECT_FALSE(v.customRangeRow()->isVisible());
  v.reportTypeButton(ReportType::custom)->click();
  waitLoaded();
  EXPECT_EQ(v.fromPicker()->date(), QDate(2025, 3, 10));
  EXPECT_EQ(v.toPicker()->date(), calendar::localDate(v.model().customEnd()));

  // A range of days without screen time.
  v.fromPicker()->setDate(QDate(2025, 1, 1));
  v.toPicker()->setDate(QDate(2025, 1, 5));
  waitLoaded();
  EXPECT_EQ(v.daysWithDataLabel()->text(), QStringLiteral("0 days with data"));
}

TEST_F(ReportsViewTest, TheExportMenuAndTheTypesWorkFromPointerAndKeyboard) {
  ReportsView& v = show();
  const auto actions = v.exportMenu()->actions();
  QStringList titles;
  for (QAction* action : actions) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
  EXPECT_EQ(titles, (QStringList{"Export as PDF", "Export as CSV", "-", "Send to Notion", "Email Report…"}));
  EXPECT_FALSE(v.notionAction()->isEnabled());
  EXPECT_TRUE(v.pdfAction()->isEnabled() && v.csvAction()->isEnabled() && v.emailAction()->isEnabled());

  // The connection made in Settings shows the next time the menu opens.
  store->standard().set(QLatin1String(kNotionDatabaseIDKey), QStringLiteral("db-1"));
  QTest::mouseClick(v.exportButton(), Qt::LeftButton);
  ASSERT_TRUE(v.exportMenu()->isVisible());
  EXPECT_TRUE(v.notionAction()->isEnabled());
  EXPECT_EQ(v.notionDatabaseID(), QStringLiteral("db-1"));
  v.exportMenu()->hide();

  // From the keyboard: Tab reaches the button, Return opens the menu.
  v.activateWindow();
  v.exportButton()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(v.exportButton()->hasFocus());
  const QImage focused = v.exportButton()->grab().toImage();
  v.exportButton()->clearFocus();
  EXPECT_NE(v.exportButton()->grab().toImage(), focused) << "no visible focus on the Export button";
  v.exportButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v.exportButton(), Qt::Key_Return);
  ASSERT_TRUE(v.exportMenu()->isVisible());
  v.exportMenu()->hide();

  // The report types: a visible focus, also on the selected (filled) one, and Space or Return
  // selects.
  for (ReportType type : {ReportType::weekly, ReportType::monthly}) {
    TextButton* button = v.reportTypeButton(type);
    button->setFocus(Qt::TabFocusReason);
    const QImage withFocus = button->grab().toImage();
    button->clearFocus();
    EXPECT_NE(button->grab().toImage(), withFocus) << "no visible focus on " << rawValue(type).toStdString();
  }
  v.reportTypeButton(ReportType::monthly)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v.reportTypeButton(ReportType::monthly), Qt::Key_Return);
  EXPECT_EQ(v.model().selectedReport(), ReportType::monthly);
  v.reportTypeButton(ReportType::custom)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(v.reportTypeButton(ReportType::custom), Qt::Key_Space);
  EXPECT_EQ(v.model().selectedReport(), ReportType::custom);
}

// --- CSV ---

TEST_F(ReportsViewTest, ACsvIsSavedWhereChosenAndShownInItsFolder) {
  storeWeek();
  ReportsView& v = show();
  v.csvAction()->trigger();
  waitForChooser(1);
  EXPECT_EQ(chooser.requests[0].suggestedName, QStringLiteral("Tamsindor_2025-03-06_to_2025-03-12.csv"));
  // Written into a folder of its own until the chooser answers.
  ASSERT_EQ(entries(tmp.path()).size(), 1);
  EXPECT_TRUE(entries(tmp.path()).constFirst().startsWith(QStringLiteral("tamsindor-csv-")));

  const QString target = destination(QStringLiteral("week.csv"));
  chooser.answer(0, target);
  const QByteArray bytes = readAll(target);
  ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), buildCSV(v.model().cachedSummaries(), clock::now()));
  EXPECT_TRUE(entries(tmp.path()).isEmpty()) << "the temporary folder stayed";
  ASSERT_TRUE(v.exportedBanner()->isVisible());
  EXPECT_EQ(v.exportedLabel()->text(), QStringLiteral("Saved: week.csv"));
  EXPECT_EQ(v.exportedPath().value_or(QString()), target);

  v.openButton()->click();
  ASSERT_EQ(desktop.revealedFiles.size(), 1u);
  EXPECT_EQ(desktop.revealedFiles[0], target);
  EXPECT_TRUE(v.exportedBanner()->isVisible()) << "Open keeps the banner";

  // Cancelling a second CSV leaves the earlier banner and no temporary file.
  v.exportCSV();
  waitForChooser(2);
  chooser.answer(1, std::nullopt);
  EXPECT_TRUE(entries(tmp.path()).isEmpty());
  EXPECT_EQ(v.exportedPath().value_or(QString()), target);
  EXPECT_FALSE(v.errorBanner()->isVisible());
}

TEST_F(ReportsViewTest, SavingOverAFileReplacesItAndAFailedSaveLeavesItAlone) {
  storeWeek();
  ReportsView& v = show();
  const QString target = destination(QStringLiteral("report.csv"));
  ASSERT_TRUE(writeFile(target, "old report"));
  v.exportCSV();
  waitForChooser(1);
  chooser.answer(0, target);
  EXPECT_TRUE(readAll(target).startsWith("\xEF\xBB\xBF")) << "the file was not replaced";
  EXPECT_EQ(entries(out.path()), QStringList{QStringLiteral("report.csv")}) << "something was left beside it";

  // A place that cannot hold a file: a path under a regular file.
  v.exportCSV();
  waitForChooser(2);
  chooser.answer(1, target + QStringLiteral("/inside.csv"));
  ASSERT_TRUE(v.errorBanner()->isVisible());
  EXPECT_TRUE(v.exportError()->startsWith(QStringLiteral("Could not save the file")));
  EXPECT_EQ(v.exportedPath().value_or(QString()), target) << "a failed CSV save keeps the earlier banner";
  EXPECT_TRUE(entries(tmp.path()).isEmpty());

  // A folder in the way of the chosen name.
  ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("taken.csv")));
  v.exportCSV();
  EXPECT_FALSE(v.errorBanner()->isVisible()) << "a new export clears the error";
  waitForChooser(3);
  chooser.answer(2, destination(QStringLiteral("taken.csv")));
  EXPECT_TRUE(v.errorBanner()->isVisible());
  EXPECT_TRUE(QFileInfo(destination(QStringLiteral("taken.csv"))).isDir());
}

// The disk fills up while the export is copied beside the existing file.
TEST_F(ReportsViewTest, AFullDiskLeavesTheExistingFileAsItWas) {
  storeWeek();
  ReportsView& v = show();
  QTemporaryDir mountPoint;
  ASSERT_TRUE(mountPoint.isValid());
  const bool mounted = ::mount("tmpfs", mountPoint.path().toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
  QString folder = mountPoint.path();
  struct rlimit saved {};
  if (!mounted) {
    // Without the right to mount, the file size limit stands in for the full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved);
  }
  const QString target = folder + QStringLiteral("/report.csv");
  ASSERT_TRUE(writeFile(target, "old report"));
  if (mounted) {
    // Fill what is left.
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  v.exportCSV();
  // The limit only once the export's own file is written, off the main thread.
  waitForChooser(1);
  if (!mounted) {
    struct rlimit tiny = saved;
    tiny.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &tiny);
  }
  chooser.answer(0, target);
  if (!mounted) setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_TRUE(v.errorBanner()->isVisible());
  EXPECT_EQ(v.errorLabel()->text().toStdString(), mounted ? "Could not save the file: No space left on the device."
                                                          : "Could not save the file: File too large.");
  EXPECT_EQ(readAll(target), QByteArray("old report"));
  QStringList left = entries(folder);
  left.removeAll(QStringLiteral("filler"));
  EXPECT_EQ(left, QStringList{QStringLiteral("report.csv")}) << "a partial copy was left";
  if (!mounted) return;

  // The temporary folder on the full disk: the exports fail before any chooser.
  qputenv("TMPDIR", folder.toLocal8Bit());
  v.exportCSV();
  waitForCsv();
  EXPECT_TRUE(v.exportError().value_or(QString()).contains(QStringLiteral("No space left")));
  v.exportPDF();
  ASSERT_TRUE(waitUntil([&] { return !v.isExportingPDF(); }, 30000));
  EXPECT_EQ(v.exportError().value_or(QString()), QStringLiteral("Failed to write the PDF file."));
  EXPECT_EQ(chooser.requests.size(), 1u);
  left = entries(folder);
  left.removeAll(QStringLiteral("filler"));
  EXPECT_EQ(left, QStringList{QStringLiteral("report.csv")});
  ::umount(mountPoint.path().toLocal8Bit().constData());
}

TEST_F(ReportsViewTest, AnUnusableTemporaryFolderFailsTheExportWithoutAChooser) {
  storeWeek();
  ReportsView& v = show();
  const QString blocker = tmp.filePath(QStringLiteral("not-a-folder"));
  ASSERT_TRUE(writeFile(blocker, "x"));
  qputenv("TMPDIR", blocker.toLocal8Bit());
  v.exportCSV();
  waitForCsv();
  EXPECT_TRUE(v.errorBanner()->isVisible());
  EXPECT_TRUE(v.exportError().value_or(QString()).startsWith(QStringLiteral("Could not make a temporary folder")));
  v.exportPDF();
  EXPECT_TRUE(v.isExportingPDF());
  ASSERT_TRUE(waitUntil([&] { return !v.isExportingPDF(); }, 30000));
  EXPECT_EQ(v.exportError().value_or(QString()), QStringLiteral("Failed to write the PDF file."));
  EXPECT_FALSE(v.progressRow()->isVisible());
  EXPECT_TRUE(chooser.requests.empty());
}

// --- Off the window's thread ---

// Holds an export's worker at its start until the test lets it go, and records its thread.
class HeldWorker {
 public:
  std::function<void()> hook() {
    return [this] {
      thread_.store(QThread::currentThread());
      entered_.release();
      held_.tryAcquire(1, 30000);
    };
  }
  bool waitEntered() { return entered_.tryAcquire(1, 30000); }
  void release() { held_.release(); }
  QThread* thread() const { return thread_.load(); }

 private:
  QSemaphore entered_;
  QSemaphore held_;
  std::atomic<QThread*> thread_{nullptr};
};

// Both exports do their work on a pool thread, and the screen shows the running export until its
// result arrives; a screen left while a CSV is still written leaves nothing behind.
TEST_F(ReportsViewTest, ExportsRunOffTheWindowThreadWhileTheScreenShowsThem) {
  storeWeek();
  ReportsView& v = show();
  HeldWorker csv;
  setCsvExportStartHookForTesting(csv.hook());
  v.csvAction()->trigger();
  ASSERT_TRUE(csv.waitEntered()) << "the CSV export did not start";
  QCoreApplication::processEvents();
  EXPECT_NE(csv.thread(), QThread::currentThread());
  EXPECT_TRUE(v.isExportingCSV());
  EXPECT_TRUE(v.progressRow()->isVisible());
  EXPECT_EQ(v.progressLabel()->text(), QStringLiteral("Generating CSV report…"));
  EXPECT_TRUE(chooser.requests.empty()) << "offered before it was written";
  csv.release();
  waitForChooser(1);
  EXPECT_FALSE(v.isExportingCSV());
  EXPECT_FALSE(v.progressRow()->isVisible());
  chooser.answer(0, destination(QStringLiteral("week.csv")));
  EXPECT_EQ(readAll(destination(QStringLiteral("week.csv"))),
            QByteArray("\xEF\xBB\xBF") + buildCSV(v.model().cachedSummaries(), clock::now()).toUtf8());

  // The PDF's report is prepared there too, from the range as it was when the export started.
  HeldWorker pdf;
  setPdfExportStartHookForTesting(pdf.hook());
  v.pdfAction()->trigger();
  ASSERT_TRUE(pdf.waitEntered()) << "the PDF export did not start";
  EXPECT_NE(pdf.thread(), QThread::currentThread());
  EXPECT_TRUE(v.progressRow()->isVisible());
  EXPECT_EQ(v.progressLabel()->text(), QStringLiteral("Generating PDF report…"));
  v.reportTypeButton(ReportType::monthly)->click();
  waitLoaded();
  pdf.release();
  waitForChooser(2);
  EXPECT_EQ(chooser.requests[1].suggestedName, QStringLiteral("Tamsindor_2025-03-06_to_2025-03-12.pdf"));
  chooser.answer(1, std::nullopt);
  setPdfExportStartHookForTesting({});

  // Leaving the screen while a CSV is being written: its folder goes when it ends.
  HeldWorker left;
  setCsvExportStartHookForTesting(left.hook());
  v.exportCSV();
  ASSERT_TRUE(left.waitEntered());
  view.reset();
  left.release();
  ASSERT_TRUE(work::waitForIdle(QDeadlineTimer(30000)));
  QCoreApplication::processEvents();
  setCsvExportStartHookForTesting({});
  EXPECT_TRUE(entries(tmp.path()).isEmpty()) << "the export's folder stayed";
  EXPECT_EQ(chooser.requests.size(), 2u);
}

// --- PDF ---

TEST_F(ReportsViewTest, APdfRendersWithProgressAndIsSavedOrCancelled) {
  storeWeek();
  ReportsView& v = show();
  v.pdfAction()->trigger();
  EXPECT_TRUE(v.isExportingPDF());
  EXPECT_TRUE(v.progressRow()->isVisible());
  EXPECT_FALSE(v.exportedBanner()->isVisible());
  waitForChooser(1);
  EXPECT_FALSE(v.progressRow()->isVisible()) << "the progress row goes before the chooser opens";
  EXPECT_EQ(chooser.requests[0].suggestedName, QStringLiteral("Tamsindor_2025-03-06_to_2025-03-12.pdf"));
  const QString target = destination(QStringLiteral("week.pdf"));
  chooser.answer(0, target);
  EXPECT_TRUE(readAll(target).startsWith("%PDF-"));
  EXPECT_EQ(v.exportedLabel()->text(), QStringLiteral("Saved: week.pdf"));
  EXPECT_TRUE(entries(tmp.path()).isEmpty());

  // One day from the Daily Reports list, newest first; then cancelled.
  ASSERT_EQ(v.dailyExportButtons().size(), 7u);
  v.dailyExportButtons()[1]->click();
  EXPECT_FALSE(v.exportedBanner()->isVisible()) << "a new PDF export clears the banner";
  waitForChooser(2);
  EXPECT_EQ(chooser.requests[1].suggestedName, QStringLiteral("Tamsindor_2025-03-11.pdf"));
  chooser.answer(1, std::nullopt);
  EXPECT_FALSE(v.exportedPath());
  EXPECT_TRUE(entries(tmp.path()).isEmpty()) << "a cancelled export left its file";
  EXPECT_EQ(entries(out.path()), QStringList{QStringLiteral("week.pdf")});
}

TEST_F(ReportsViewTest, ASecondExportWaitsForTheChooserAndKeepsItsOwnFile) {
  storeWeek();
  ReportsView& v = show();
  v.exportCSV();
  waitForChooser(1);
  const QStringList first = entries(tmp.path());
  ASSERT_EQ(first.size(), 1);

  // While the chooser is open: another CSV and a PDF of the same range, offered in that order.
  v.exportCSV();
  waitForCsv();
  v.exportPDF();
  ASSERT_TRUE(waitUntil([&] { return !v.isExportingPDF(); }, 30000));
  EXPECT_EQ(chooser.requests.size(), 1u) << "one question at a time";
  EXPECT_EQ(v.pendingSaves(), 3u);
  EXPECT_EQ(entries(tmp.path()).size(), 3) << "every export has its own folder";

  chooser.answer(0, destination(QStringLiteral("a.csv")));
  ASSERT_EQ(chooser.requests.size(), 2u);
  chooser.answer(1, destination(QStringLiteral("b.csv")));
  ASSERT_EQ(chooser.requests.size(), 3u);
  EXPECT_EQ(chooser.requests[2].suggestedName, QStringLiteral("Tamsindor_2025-03-06_to_2025-03-12.pdf"));
  chooser.answer(2, destination(QStringLiteral("c.pdf")));
  EXPECT_TRUE(readAll(destination(QStringLiteral("a.csv"))).startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(readAll(destination(QStringLiteral("a.csv"))), readAll(destination(QStringLiteral("b.csv"))));
  EXPECT_TRUE(readAll(destination(QStringLiteral("c.pdf"))).startsWith("%PDF-"));
  EXPECT_TRUE(entries(tmp.path()).isEmpty());

  // Leaving the screen with a question open removes the waiting files.
  v.exportCSV();
  v.exportCSV();
  waitForCsv();
  EXPECT_EQ(entries(tmp.path()).size(), 2);
  view.reset();
  EXPECT_TRUE(entries(tmp.path()).isEmpty());
  chooser.answer(3, destination(QStringLiteral("late.csv")));  // the screen is gone: nothing happens
  EXPECT_FALSE(QFile::exists(destination(QStringLiteral("late.csv"))));
}

// --- Notion and e-mail ---

TEST_F(ReportsViewTest, NotionSendsShowTheirStatusAndErrors) {
  storeWeek();
  // No publisher connected.
  ReportsView& bare = show();
  bare.sendToNotion();
  EXPECT_EQ(bare.exportError().value_or(QString()), QStringLiteral("Notion integration not configured. Add your token in Settings."));
  EXPECT_FALSE(bare.notionRow()->isVisible());

  tamsindor::testing::FakeNotionPublisher fake;
  publisher = &fake;
  ReportsView& v = show();
  v.sendToNotion();
  ASSERT_EQ(fake.sends.size(), 1u);
  EXPECT_EQ(fake.sends[0].kind, QStringLiteral("Weekly"));
  EXPECT_EQ(fake.sends[0].rangeLabel, v.model().dataRangeLabel());
  EXPECT_EQ(fake.sends[0].summary.days.size(), 7u);
  EXPECT_EQ(v.notionLabel()->text(), QStringLiteral("Sending to Notion…"));
  fake.sends[0].done(std::nullopt);
  EXPECT_EQ(v.notionLabel()->text(), QStringLiteral("Sent to Notion."));
  EXPECT_TRUE(v.notionRow()->isVisible());

  // A failure removes the row and shows the error, literally.
  v.sendToNotion();
  fake.sends[1].done(QStringLiteral("Notion API error: 100% \\ wrong"));
  EXPECT_FALSE(v.notionRow()->isVisible());
  EXPECT_EQ(v.errorLabel()->text(), QStringLiteral("Notion API error: 100% \\ wrong"));

  // An error and a Notion status together; a PDF export clears both.
  v.sendToNotion();
  EXPECT_FALSE(v.errorBanner()->isVisible());
  fake.sends[2].done(std::nullopt);
  v.exportCSV();  // leaves the status
  EXPECT_TRUE(v.notionRow()->isVisible());
  v.exportPDF();
  EXPECT_FALSE(v.notionRow()->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !v.isExportingPDF(); }, 30000));
}

TEST_F(ReportsViewTest, TheEmailReportOpensAMessageAndChangesNoBanner) {
  storeWeek();
  ReportsView& v = show();
  v.sendToNotion();  // no publisher: an error banner to keep
  const QString notion = v.exportError().value_or(QString());
  v.emailAction()->trigger();
  ASSERT_EQ(desktop.openedUrls.size(), 1u);
  const QUrl url = desktop.openedUrls[0];
  EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
  EXPECT_TRUE(url.path().isEmpty());
  EXPECT_TRUE(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded)
                  .startsWith(QStringLiteral("Tamsindor Weekly Report")));
  EXPECT_TRUE(v.errorBanner()->isVisible());
  EXPECT_EQ(v.errorLabel()->text(), notion);
}

// The desktop takes neither the message nor the saved file: the screen says so, in its error
// banner, and a later success takes that word back while other errors stay.
TEST_F(ReportsViewTest, NoProgramForTheMessageOrTheFileIsSaidOnScreen) {
  storeWeek();
  ReportsView& v = show();
  const QString noMail = QStringLiteral("No mail program is set up on this computer.");
  const QString noFileManager = QStringLiteral("No file manager is set up on this computer to show this file.");

  desktop.accept = false;
  v.emailAction()->trigger();
  ASSERT_TRUE(v.errorBanner()->isVisible());
  EXPECT_EQ(v.errorLabel()->text(), noMail);
  desktop.accept = true;
  v.emailAction()->trigger();
  EXPECT_FALSE(v.errorBanner()->isVisible()) << "the mail program took it this time";

  v.exportCSV();
  waitForChooser(1);
  chooser.answer(0, destination(QStringLiteral("week.csv")));
  ASSERT_TRUE(v.exportedBanner()->isVisible());
  desktop.reveal = false;
  v.openButton()->click();
  ASSERT_EQ(desktop.revealedFiles.size(), 1u);
  EXPECT_TRUE(v.exportedBanner()->isVisible()) << "the saved file is still named";
  ASSERT_TRUE(v.errorBanner()->isVisible());
  EXPECT_EQ(v.errorLabel()->text(), noFileManager);
  desktop.reveal = true;
  v.openButton()->click();
  EXPECT_FALSE(v.errorBanner()->isVisible());

  // Another error is not the desktop's to take down.
  v.sendToNotion();
  const std::optional<QString> notion = v.exportError();
  ASSERT_TRUE(notion.has_value());
  v.emailAction()->trigger();
  v.openButton()->click();
  EXPECT_EQ(v.exportError(), notion);
}

// "Send to Notion" stays off without a connection, and its hover says why: the tool tip really
// shows over the disabled item, and goes once a database is connected.
TEST_F(ReportsViewTest, TheDisabledNotionItemSaysWhyOnHover) {
  ReportsView& v = show();
  const QString why = QStringLiteral("Connect Notion in Settings to send reports there.");
  const auto hover = [&](QAction* action) {
    QToolTip::hideText();
    QTest::mouseClick(v.exportButton(), Qt::LeftButton);
    QMenu* menu = v.exportMenu();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QPoint at = menu->actionGeometry(action).center();
    QTest::mouseMove(menu, at + QPoint(1, 0));
    QTest::mouseMove(menu, at);
    const bool shown = waitUntil([] { return QToolTip::isVisible(); }, 5000);
    const QString text = shown ? QToolTip::text() : QString();
    menu->hide();
    QToolTip::hideText();
    return text;
  };
  EXPECT_FALSE(v.notionAction()->isEnabled());
  EXPECT_EQ(hover(v.notionAction()), why);

  // Connected in Settings: the next opening of the menu enables the item and drops the reason.
  store->standard().set(QLatin1String(kNotionDatabaseIDKey), QStringLiteral("db-1"));
  QTest::mouseClick(v.exportButton(), Qt::LeftButton);
  v.exportMenu()->hide();
  EXPECT_TRUE(v.notionAction()->isEnabled());
  EXPECT_NE(v.notionAction()->toolTip(), why);
}

// The file dialog offers the export's own type first and everything after it.
TEST_F(ReportsViewTest, TheSaveDialogOffersTheExportsTypeFirst) {
  EXPECT_EQ(saveNameFilters(QStringLiteral("Tamsindor_2025-03-06_to_2025-03-12.csv")),
            (QStringList{QStringLiteral("CSV files (*.csv)"), QStringLiteral("All Files (*)")}));
  EXPECT_EQ(saveNameFilters(QStringLiteral("Tamsindor_2025-03-11.pdf")),
            (QStringList{QStringLiteral("PDF documents (*.pdf)"), QStringLiteral("All Files (*)")}));
  EXPECT_EQ(saveNameFilters(QStringLiteral("notes")), QStringList{QStringLiteral("All Files (*)")});

  // The real dialog, as the screen opens it.
  QWidget owner;
  owner.show();
  FileDialogSaveChooser dialogs;
  for (const QString& name : {QStringLiteral("week.csv"), QStringLiteral("week.pdf")}) {
    bool answered = false;
    dialogs.chooseDestination(&owner, name, [&](std::optional<QString> chosen) {
      answered = true;
      EXPECT_FALSE(chosen.has_value());
    });
    QFileDialog* dialog = owner.findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), saveNameFilters(name));
    EXPECT_EQ(dialog->selectedNameFilter(), saveNameFilters(name).constFirst());
    dialog->reject();
    EXPECT_TRUE(answered);
    delete dialog;
  }
}

// --- Sections and banners ---

TEST_F(ReportsViewTest, TheSectionsShowTheLoadedRangeOrTheirEmptyStates) {
  ReportsView& empty = show();
  const QStringList none = labelTexts(&empty);
  EXPECT_TRUE(none.contains(QStringLiteral("No data for this period")));
  EXPECT_TRUE(none.contains(QStringLiteral("No app history yet")));
  EXPECT_TRUE(none.contains(QStringLiteral("No days with data in this period")));
  EXPECT_TRUE(none.contains(QStringLiteral("Days you use your computer in this period appear here.")));
  EXPECT_FALSE(empty.summaryRing()->hasData());
  // Only today's empty entry is loaded: the file is named for today alone.
  EXPECT_EQ(empty.exportFileName(QStringLiteral("csv")), QStringLiteral("Tamsindor_2025-03-12.csv"));
  // With no day loaded at all the file name falls back to the week's start.
  empty.reportTypeButton(ReportType::custom)->click();
  empty.fromPicker()->setDate(QDate(2025, 1, 1));
  empty.toPicker()->setDate(QDate(2025, 1, 5));
  waitLoaded();
  ASSERT_TRUE(empty.model().cachedSummaries().empty());
  EXPECT_EQ(empty.exportFileName(QStringLiteral("csv")),
            QStringLiteral("Tamsindor_") + isoDayFormatter().string(dataStore->weeklySummary().weekStartDate) +
                QStringLiteral(".csv"));
  view.reset();
  dataStore.reset();
  tracker.reset();
  store->pastDays().clear();

  storeWeek();
  ReportsView& v = show();
  const QStringList texts = labelTexts(v.summaryContent());
  EXPECT_TRUE(texts.contains(QStringLiteral("Your Weekly Report")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Last 7 days")));
  EXPECT_TRUE(texts.contains(formatDuration(v.model().cachedTotalProductive())));
  EXPECT_TRUE(texts.contains(QString::number(v.model().cachedTotalSwitches())));
  QLabel* avgTile = nullptr;
  for (QLabel* label : v.summaryContent()->findChildren<QLabel*>()) {
    if (label->accessibleName() == QLatin1String("Avg Score")) avgTile = label;
  }
  ASSERT_NE(avgTile, nullptr);
  EXPECT_EQ(avgTile->text(), ReportsView::avgScoreText(v.model().cachedAvgScore()));
  EXPECT_TRUE(texts.contains(QStringLiteral("COACHING TIPS")));
  EXPECT_TRUE(texts.contains(v.model().rangeTopInsight()));
  EXPECT_EQ(v.summaryRing()->score(), roundHalfAway(v.model().cachedAvgScore()));
  EXPECT_EQ(v.scoreChart()->history().size(), v.model().cachedScoreHistory().size());

  const AppComparison comparison = v.model().appComparisonRows();
  ASSERT_FALSE(comparison.rows.empty());
  const QStringList comparisonTexts = labelTexts(v.comparisonContent());
  EXPECT_TRUE(comparisonTexts.contains(QStringLiteral("Second half")));
  EXPECT_EQ(v.comparisonContent()->findChildren<ComparisonBar*>().size(), 2 * comparison.rows.size());
  EXPECT_DOUBLE_EQ(v.comparisonContent()->findChildren<ComparisonBar*>().front()->fraction(),
                   std::min(1.0, comparison.rows[0].thisWeek / comparison.barScale));

  // Newest first, with the day's line.
  const QStringList daily = labelTexts(v.dailyContent());
  const DailySummary& newest = v.model().cachedSummaries().back();
  EXPECT_EQ(daily.indexOf(monthDayFormatter().string(newest.date)), 0);
  EXPECT_TRUE(daily.contains(QStringLiteral("Score %1 · %2 deep work")
                                 .arg(newest.focusScore)
                                 .arg(formatDurationDetailed(newest.productiveTime))));

  // Dismissing a banner leaves the others.
  v.sendToNotion();
  v.exportCSV();
  waitForChooser(1);
  chooser.answer(0, destination(QStringLiteral("w.csv")));
  ASSERT_TRUE(v.exportedBanner()->isVisible());
  for (QAbstractButton* button : v.exportedBanner()->findChildren<QAbstractButton*>()) {
    if (button->text() == QStringLiteral("Dismiss")) button->click();
  }
  EXPECT_FALSE(v.exportedBanner()->isVisible());
  EXPECT_FALSE(v.errorBanner()->isVisible()) << "the CSV export cleared the error";
}

// The tile formats the average with "%.0f": an exact half goes to the even neighbour, while the
// ring rounds it away from zero (72.5: 73 in the ring, 72 in the tile).
TEST(ReportsAvgScoreTest, TheTileTakesAnExactHalfToTheEvenNeighbour) {
  const struct {
    double average;
    const char* text;
  } cases[] = {{72.5, "72"}, {73.5, "74"}, {0.5, "0"}, {99.5, "100"}, {2.5, "2"}, {71.5, "72"},
               {72.4, "72"}, {72.6, "73"}, {72.50001, "73"}, {0.0, "0"}, {100.0, "100"}, {0.49, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReportsView::avgScoreText(c.average), QLatin1String(c.text)) << c.average;
  }
  EXPECT_EQ(roundHalfAway(72.5), 73) << "the ring's rounding";
}

TEST_F(ReportsViewTest, DeliverFileCopiesWholeOrNotAtAll) {
  QTemporaryDir source;
  const QString from = source.filePath(QStringLiteral("a.csv"));
  ASSERT_TRUE(writeFile(from, "new"));
  EXPECT_TRUE(deliverFile(source.filePath(QStringLiteral("missing")), destination(QStringLiteral("x"))));
  EXPECT_FALSE(QFile::exists(destination(QStringLiteral("x"))));
  ASSERT_FALSE(deliverFile(from, destination(QStringLiteral("x"))));
  EXPECT_EQ(readAll(destination(QStringLiteral("x"))), QByteArray("new"));
  EXPECT_FALSE(QFile::exists(from)) << "moved, not copied";
}

TEST_F(ReportsViewTest, ScreenshotsOfAMonth) {
  // Rings and bars drawn where they settle.
  const tamsindor::testing::ReducedMotion still;
  storeMonth(*this, *store);
  makeStore();
  load();
  ReportsView& v = show(ReportType::monthly);
  v.resize(1000, 2200);
  QCoreApplication::processEvents();
  ASSERT_TRUE(v.grab().save(screenshotPath(QStringLiteral("reports_month.png"))));
  v.resize(1000, 900);
  v.sendToNotion();
  v.exportPDF();
  ASSERT_TRUE(v.grab(QRect(0, 0, 1000, 360)).save(screenshotPath(QStringLiteral("reports_progress.png"))));
  v.exportCSV();
  // Whichever export is offered first is saved; the other waits at the chooser.
  waitForChooser(1);
  chooser.answer(0, destination(QStringLiteral("month.") + QFileInfo(chooser.requests[0].suggestedName).suffix()));
  ASSERT_TRUE(v.exportedBanner()->isVisible());
  ASSERT_TRUE(v.grab().save(screenshotPath(QStringLiteral("reports_banners.png"))));
  ASSERT_TRUE(waitUntil([&] { return !v.isExportingPDF(); }, 30000));
  v.reportTypeButton(ReportType::custom)->click();
  waitLoaded();
  ASSERT_TRUE(v.grab(QRect(0, 0, 1000, 420)).save(screenshotPath(QStringLiteral("reports_custom.png"))));
}

}  // namespace
