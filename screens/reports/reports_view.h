#pragma once
// The "Reports" section: the header with the Export menu, the report-type selector, the custom
// range, the status rows of the exports, the summary card, the Focus Score chart, the App
// Comparison and the Daily Reports list. The range is loaded off the main thread by the
// ReportsModel; the sections are rebuilt once per load, never while painting.
//
// Exports: the PDF is prepared and rendered on the thread pool into a folder of its own while the
// progress row counts its pages; the CSV is built and written there too, a day at a time, into a
// folder of its own. The window's thread only copies the loaded range for them, so that it keeps
// painting however long an export runs. Then the save chooser asks where the file goes, one
// question at a time, and the file is put in place beside the destination and renamed over it,
// so a failed save leaves an existing file as it was.
#include <QFutureWatcher>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/model.h"
#include "reports/csv_report.h"
#include "reports/pdf_exporter.h"
#include "reports/report_range.h"

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QProgressBar;
class QTemporaryDir;
class QVBoxLayout;

namespace tamsindor {
class DataStore;
class Defaults;
class Desktop;
class ScoreRing;
class HoverableScoreLineChart;
class SectionHeader;
}  // namespace tamsindor

namespace tamsindor::reports {

class NotionPublisher;
class ReportsModel;
class SaveChooser;
class TextButton;

class ReportsView : public QWidget {
  Q_OBJECT

 public:
  // What the screen reaches out to. `desktop`, `chooser`, `store` (the record lists, and where
  // the Notion connection keeps its database) and `suite` (the summaries) are required and must
  // outlive the screen and its loads; without `notion`, a send says that Notion is not
  // configured.
  struct Services {
    Desktop* desktop = nullptr;
    SaveChooser* chooser = nullptr;
    NotionPublisher* notion = nullptr;
    Defaults* store = nullptr;
    Defaults* suite = nullptr;
  };

  ReportsView(DataStore& dataStore, Services services, QWidget* parent = nullptr);
  ~ReportsView() override;

  ReportsModel& model() const { return *model_; }

  // --- Feedback of the exports ---
  bool isExportingPDF() const { return !pdfJobs_.empty(); }
  // A CSV is being built and written; its progress shows in the progress row as the PDF's does.
  bool isExportingCSV() const { return !csvJobs_.empty(); }
  const std::optional<QString>& exportedPath() const { return exportedPath_; }
  const std::optional<QString>& exportError() const { return exportError_; }
  const std::optional<QString>& notionStatus() const { return notionStatus_; }
  // The database that "Send to Notion" publishes to, as stored; read again each time the Export
  // menu opens.
  const QString& notionDatabaseID() const { return notionDatabaseID_; }
  // Exports waiting for, or at, the save chooser.
  size_t pendingSaves() const { return deliveries_.size(); }

  // --- Actions ---
  // The whole loaded range (no day) or one day as a PDF; returns at once.
  void exportPDF(const std::optional<DailySummary>& day = std::nullopt);
  // The loaded range as a CSV; returns at once. A second export while one runs gets a file of its
  // own and waits its turn at the chooser.
  void exportCSV();
  void sendToNotion();
  void emailReport();
  // "Tamsindor_" and the first loaded day (the data store's week start when none is loaded),
  // "_to_" and the last one when it differs, "." and `extension`.
  QString exportFileName(const QString& extension) const;

  // The "Avg Score" tile's text: the average as a whole number, an exact half to the even
  // neighbour (72.5 reads 72, where the ring beside it reads 73).
  static QString avgScoreText(double average);
  // What the screen says when the desktop has no program for the e-mail, or for showing a
  // saved file.
  static QString noMailProgramText();
  static QString noFileManagerText();

  // --- Parts, for tests ---
  QWidget* exportButton() const { return exportButton_; }
  QMenu* exportMenu() const { return exportMenu_; }
  QAction* pdfAction() const { return pdfAction_; }
  QAction* csvAction() const { return csvAction_; }
  QAction* notionAction() const { return notionAction_; }
  QAction* emailAction() const { return emailAction_; }
  TextButton* reportTypeButton(ReportType type) const;
  QWidget* customRangeRow() const { return customRow_; }
  QDateEdit* fromPicker() const { return fromPicker_; }
  QDateEdit* toPicker() const { return toPicker_; }
  QLabel* daysWithDataLabel() const { return daysWithData_; }
  QWidget* progressRow() const { return progressRow_; }
  QProgressBar* progressBar() const { return progressBar_; }
  QLabel* progressLabel() const { return progressLabel_; }
  QWidget* exportedBanner() const { return exportedBanner_; }
  QLabel* exportedLabel() const { return exportedLabel_; }
  TextButton* openButton() const { return openButton_; }
  QWidget* errorBanner() const { return errorBanner_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QWidget* notionRow() const { return notionRow_; }
  QLabel* notionLabel() const { return notionLabel_; }
  QWidget* summaryContent() const { return summaryContent_; }
  QWidget* comparisonContent() const { return comparisonContent_; }
  QWidget* dailyContent() const { return dailyContent_; }
  ScoreRing* summaryRing() const { return ring_; }
  HoverableScoreLineChart* scoreChart() const { return chart_; }
  // The daily list's "Export PDF" buttons, newest day first.
  const std::vector<TextButton*>& dailyExportButtons() const { return dailyButtons_; }

 Q_SIGNALS:
  // The feedback fields changed (an export started, ended, was saved or dismissed).
  void feedbackChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Delivery {
    std::shared_ptr<QTemporaryDir> directory;  // the export's own folder; the file goes with it
    QString path;
    QString suggestedName;
    bool isPDF = false;
  };
  struct PdfJob {
    QFutureWatcher<PdfExportResult>* watcher = nullptr;
    QString suggestedName;
  };
  struct CsvJob {
    QFutureWatcher<CsvExportResult>* watcher = nullptr;
    QString suggestedName;
  };

  QWidget* makeHeader();
  QWidget* makeSelector();
  QWidget* makeCustomRow();
  QWidget* makeProgressRow();
  QWidget* makeExportedBanner();
  QWidget* makeErrorBanner();
  QWidget* makeNotionRow();

  void rebuildSections();
  QWidget* makeSummary();
  QWidget* makeComparison();
  QWidget* makeDailyList();
  void replaceContent(QWidget*& slot, QWidget* content);

  void refreshSelection();
  void refreshFeedback();
  void refreshProgress();
  void refreshNotionDatabase();
  void exportWholeRangeAsPDF();
  void onPdfFinished(QFutureWatcher<PdfExportResult>* watcher);
  void onCsvFinished(QFutureWatcher<CsvExportResult>* watcher);
  void offer(Delivery delivery);
  void askNext();
  void finishDelivery(const Delivery& delivery, const std::optional<QString>& destination);
  // Shows `failure` in the error banner when the desktop did not take a request; takes it down
  // again when a later one succeeds.
  void showDesktopOutcome(bool handled, const QString& failure);

  DataStore& dataStore_;
  Services services_;
  std::unique_ptr<ReportsModel> model_;

  std::optional<QString> exportedPath_;
  std::optional<QString> exportError_;
  std::optional<QString> notionStatus_;
  QString notionDatabaseID_;
  std::vector<PdfJob> pdfJobs_;
  std::vector<CsvJob> csvJobs_;
  std::deque<Delivery> deliveries_;  // the front one is at the chooser while asking_ is true
  bool asking_ = false;
  uint64_t notionSend_ = 0;  // the newest send; an older one's answer is dropped

  QWidget* exportButton_ = nullptr;
  QMenu* exportMenu_ = nullptr;
  QAction* pdfAction_ = nullptr;
  QAction* csvAction_ = nullptr;
  QAction* notionAction_ = nullptr;
  QAction* emailAction_ = nullptr;
  QLabel* loadingLabel_ = nullptr;
  std::vector<TextButton*> typeButtons_;
  QWidget* customRow_ = nullptr;
  QDateEdit* fromPicker_ = nullptr;
  QDateEdit* toPicker_ = nullptr;
  QLabel* daysWithData_ = nullptr;
  QWidget* progressRow_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* progressLabel_ = nullptr;
  QWidget* exportedBanner_ = nullptr;
  QLabel* exportedLabel_ = nullptr;
  TextButton* openButton_ = nullptr;
  QWidget* errorBanner_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* notionRow_ = nullptr;
  QLabel* notionLabel_ = nullptr;
  QVBoxLayout* summaryStack_ = nullptr;
  QVBoxLayout* comparisonStack_ = nullptr;
  QVBoxLayout* dailyStack_ = nullptr;
  QWidget* summaryContent_ = nullptr;
  QWidget* comparisonContent_ = nullptr;
  QWidget* dailyContent_ = nullptr;
  ScoreRing* ring_ = nullptr;
  HoverableScoreLineChart* chart_ = nullptr;
  SectionHeader* chartHeader_ = nullptr;
  std::vector<TextButton*> dailyButtons_;
};

}  // namespace tamsindor::reports
