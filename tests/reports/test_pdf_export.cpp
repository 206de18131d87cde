// The PDF report as a file, read back with poppler's tools: page count and media box, the text
// a reader finds, fonts embedded and nothing drawn as an image; exports that fail or run at the
// same time. Every page of the seeded month is also saved as a PNG in the build folder
// (pdf_pages/) for a person to look at.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "pdf_fixture.h"
#include "reports/pdf_exporter.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using namespace tamsindor::testing;

namespace {

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Draws the pages of `pdf` as pictures (pdftoppm `options`) into <test programs>/<folder>, for a
// person to look at, and says how many it drew. They are drawn in a folder of this run's own and
// then put in place whole, so that copies of a test running at once never write into one folder.
qsizetype drawPages(const QString& pdf, const QString& folder, const QStringList& options) {
  const QString pictures = QCoreApplication::applicationDirPath() + QLatin1Char('/') + folder;
  QTemporaryDir drawn(pictures + QStringLiteral(".XXXXXX"));
  if (!drawn.isValid()) return 0;
  run(QStringLiteral("pdftoppm"), QStringList{QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96")} +
                                      options + QStringList{pdf, drawn.filePath(QStringLiteral("page"))});
  const qsizetype count = QDir(drawn.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files).size();
  QDir(pictures).removeRecursively();
  if (QDir().rename(drawn.path(), pictures)) drawn.setAutoRemove(false);
  return count;
}

class PdfExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }

  static PdfExportResult exported(const PDFReportView& report) {
    QFuture<PdfExportResult> future = exportPDF(report);
    future.waitForFinished();
    return future.result();
  }
};

TEST_F(PdfExportTest, AMonthReadsBackWithItsPagesTextAndVectorDrawing) {
  const std::vector<DailySummary> days = fixtureDays(QDate(2025, 3, 3), 30, 24, 9);
  const PDFReportView report = fixtureReport(days, ReportType::monthly);
  const PdfExportResult result = exported(report);
  ASSERT_TRUE(result.ok()) << result.errorText().toStdString();
  EXPECT_EQ(QFileInfo(result.path).fileName(), QStringLiteral("Tamsindor_Report_2025-03-03.pdf"));
  // A folder of its own, readable by the user alone, not the shared temporary folder itself.
  const QFileInfo folder(QFileInfo(result.path).absolutePath());
  EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

  const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), result.path});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("MediaBox:\\s+0\\.00\\s+0\\.00\\s+595\\.28\\s+841\\.94"))))
      << info.toStdString();
  EXPECT_EQ(QFileInfo(result.path).size() < 1024 * 1024, true);

  const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), result.path, QStringLiteral("-")});
  for (const QString& expected :
       {QStringLiteral("Monthly Focus Report"), QStringLiteral("Mar 3 – Apr 1"), QStringLiteral("SNAPSHOT"),
        QStringLiteral("Day-by-Day Performance (cont.)"), QStringLiteral("Categories & Top Applications"),
        QStringLiteral("Code Editor"), QStringLiteral("Terminal"), QStringLiteral("Page 1 of 4"),
        QStringLiteral("Page 4 of 4"), QStringLiteral("Mon Mar 3"), QStringLiteral("Tue Apr 1"),
        QStringLiteral("processed entirely on your device")}) {
    EXPECT_TRUE(text.contains(expected)) << "missing: " << expected.toStdString();
  }
  // Nothing is drawn as an image; every font travels with the file.
  const QString images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), result.path});
  EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 2) << images.toStdString();
  const QStringList fonts = run(QStringLiteral("pdffonts"), {result.path}).trimmed().split(QLatin1Char('\n'));
  ASSERT_GT(fonts.size(), 2);
  for (qsizetype i = 2; i < fonts.size(); ++i) {
    EXPECT_TRUE(fonts[i].contains(QRegularExpression(QStringLiteral("\\syes\\s+(yes|no)\\s+yes\\s")))) << fonts[i].toStdString();
  }

  // Every page as a picture, for a person to look at.
  EXPECT_EQ(drawPages(result.path, QStringLiteral("pdf_pages"), {}), 4);
}

TEST_F(PdfExportTest, AYearFillsNineteenPages) {
  const PDFReportView report = fixtureReport(fixtureDays(QDate(2025, 1, 1), 365, 6, 11), ReportType::custom);
  const PdfExportResult result = exported(report);
  ASSERT_TRUE(result.ok());
  const QString info = run(QStringLiteral("pdfinfo"), {result.path});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+19\\n")))) << info.toStdString();
  const QString last = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("18"), QStringLiteral("-l"),
                                                         QStringLiteral("18"), result.path, QStringLiteral("-")});
  EXPECT_TRUE(last.contains(QStringLiteral("Wed Dec 31"))) << last.toStdString();
  EXPECT_TRUE(last.contains(QStringLiteral("Page 18 of 19")));
  // The summary page with its year of compact bars, for a person to look at.
  EXPECT_EQ(drawPages(result.path, QStringLiteral("pdf_pages_year"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                      QStringLiteral("-l"), QStringLiteral("1")}),
            1);
}

TEST_F(PdfExportTest, AnEmptyReportStillHasItsThreePages) {
  const PDFReportView report = fixtureReport({}, ReportType::weekly);
  const PdfExportResult result = exported(report);
  ASSERT_TRUE(result.ok());
  const QString info = run(QStringLiteral("pdfinfo"), {result.path});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
  const QString text = run(QStringLiteral("pdftotext"), {result.path, QStringLiteral("-")});
  for (const QString& expected :
       {QStringLiteral("No scored days in this range."), QStringLiteral("No days with data in this range."),
        QStringLiteral("No tracked time in this range."), QStringLiteral("No app activity recorded in this range."),
        QStringLiteral("Page 3 of 3")}) {
    EXPECT_TRUE(text.contains(expected)) << "missing: " << expected.toStdString();
  }
}

TEST_F(PdfExportTest, ExportsAtTheSameTimeNeverShareAFile) {
  const PDFReportView range = fixtureReport(fixtureDays(QDate(2025, 3, 3), 7), ReportType::weekly);
  // The same range twice, and a day that starts it: all three would name their file after Mar 3.
  PDFReportView day = makePDFReport({range.summary, range.scoreHistory}, ReportType::weekly, {}, &range.summary.days.front());
  day.summary.days = {range.summary.days.front()};
  std::vector<QFuture<PdfExportResult>> futures = {exportPDF(range), exportPDF(range), exportPDF(day)};
  QStringList paths;
  for (auto& future : futures) {
    future.waitForFinished();
    const PdfExportResult result = future.result();
    ASSERT_TRUE(result.ok());
    paths << result.path;
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {result.path}).contains(QStringLiteral("Pages:")));
  }
  paths.removeDuplicates();
  EXPECT_EQ(paths.size(), 3);
}

TEST_F(PdfExportTest, AFailedWriteLeavesNothingBehind) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const PDFReportView report = fixtureReport(fixtureDays(QDate(2025, 3, 3), 3), ReportType::weekly);
  const auto pages = PDFExporter::makePages(report);

  // A folder that does not exist cannot take the file.
  const QString missing = root.filePath(QStringLiteral("missing/report.pdf"));
  EXPECT_EQ(PDFExporter::writePDF(report, pages, missing, kPdfLayoutWidth, kPdfLayoutHeight, Date(0)),
            PDFExporter::ExportError::writeFailed);
  EXPECT_FALSE(QFileInfo::exists(missing));

  // A failed render keeps what stood at the path.
  const QString existing = root.filePath(QStringLiteral("kept.pdf"));
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("earlier");
  }
  EXPECT_EQ(PDFExporter::writePDF(report, pages, existing, 0, kPdfLayoutHeight, Date(0)),
            PDFExporter::ExportError::renderFailed);
  QFile kept(existing);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.pdf")});

  // No temporary folder can be made (the temporary folder is a file): the export fails.
  const QString notAFolder = root.filePath(QStringLiteral("not-a-folder"));
  {
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QByteArray savedTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", notAFolder.toUtf8());
  const PdfExportResult result = exported(report);
  if (savedTmp.isEmpty()) {
    qunsetenv("TMPDIR");
  } else {
    qputenv("TMPDIR", savedTmp);
  }
  EXPECT_EQ(result.error, PDFExporter::ExportError::writeFailed);
  EXPECT_EQ(result.errorText(), QStringLiteral("Failed to write the PDF file."));
  EXPECT_TRUE(result.path.isEmpty());
  EXPECT_TRUE(QFileInfo(notAFolder).isFile());
}

}  // namespace
