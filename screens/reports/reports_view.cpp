/*
 * Builds the reports screen once and then keeps it in step with the report model and with the
 * exports it starts. A new range from the model rebuilds the summary, comparison and daily
 * sections and refreshes the chart, while the controls write to the model and read the result
 * back. PDF and CSV exports run in the background, each with its own watcher; a finished file
 * joins a queue that asks for a destination one file at a time. Outcomes are kept as optional
 * texts and a path, and the banners are refreshed from them after each change.
 */
#include "screens/reports/reports_view.h"

#include <cstdio>

#include <QAction>
#include <QDateEdit>
#include <QFontMetrics>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/data_store.h"
#include "core/format.h"
#include "core/theme.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "reports/csv_report.h"
#include "reports/email_report.h"
#include "reports/file_delivery.h"
#include "reports/pdf_report.h"
#include "reports/report_services.h"
#include "screens/reports/save_chooser.h"
#include "screens/reports/report_widgets.h"
#include "reports/reports_model.h"
#include "shell/components/widget_kit.h"
#include "shell/components/charts/score_line_chart.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "shell/components/score_ring.h"
#include "shell/components/section_header.h"
#include "draw/style.h"
#include "shell/components/trend_arrow.h"
#include "draw/icons.h"

namespace tamsindor::reports {

using kit::Backdrop;
using kit::LayoutButton;

namespace {

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent = nullptr) {
  return tamsindor::makeLabel(text, tamsindor::font(size, weight), color, parent);
}

// A section card: padding 20, corner radius 16, a leading column with spacing 16.
GlassCard* sectionCard(QVBoxLayout*& stack) {
  // `stack` is an out parameter: the caller fills the card through it after this returns. The
  // layout belongs to `inner`, so it must not be used once the card is gone.
  auto* inner = new QWidget;
  stack = new QVBoxLayout(inner);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  return new GlassCard(inner, 20, 16);
}

// The custom type leaves the switch by break and takes the title below, as a value outside the
// enum would.
QString summaryTitle(ReportType type) {
  switch (type) {
    case ReportType::weekly:
      return QStringLiteral("Your Weekly Report");
    case ReportType::monthly:
      return QStringLiteral("Your Monthly Report");
    case ReportType::custom:
      break;
  }
  return QStringLiteral("Custom Report");
}

// A day counts as active when it has some screen time. Seven days of which two have none give 5.
// The daily list filters by the same test, so the count above it and its rows agree.
int64_t activeDays(const DayList& days) {
  return std::count_if(days.begin(), days.end(), [](const DailySummary& d) { return d.totalScreenTime > 0; });
}

QDate toQDate(Date date) { return calendar::localDate(date); }
// Noon is used as the way in because some time zones skip midnight on the day the clocks change,
// while noon exists; startOfDay then finds the real start of that local day.
Date fromQDate(QDate date) {
  return calendar::startOfDay(Date::fromQDateTime(QDateTime(date, QTime(12, 0), Qt::LocalTime)));
}

// Keeps the chooser's answer from reaching a screen that is gone.
template <typename F>
auto guarded(QObject* owner, F f) {
  // The QPointer turns null when the owner is destroyed, and `f`, which usually holds a raw
  // `this`, is then not run. The check and the call are not locked together, so the callback has
  // to arrive on the owner's thread.
  return [owner = QPointer<QObject>(owner), f = std::move(f)](auto&&... args) {
    if (owner) f(std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

ReportsView::ReportsView(DataStore& dataStore, Services services, QWidget* parent)
    : QWidget(parent), dataStore_(dataStore), services_(services),
      model_(std::make_unique<ReportsModel>(dataStore, *services.store, *services.suite)) {
  Q_ASSERT(services_.desktop != nullptr && services_.chooser != nullptr && services_.store != nullptr &&
           services_.suite != nullptr);
  setAccessibleName(QStringLiteral("Reports"));

  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(24);
  column->addWidget(makeHeader());
  column->addWidget(makeSelector(), 0, Qt::AlignLeft);
  column->addWidget(makeCustomRow());
  column->addWidget(makeProgressRow(), 0, Qt::AlignLeft);
  column->addWidget(makeExportedBanner());
  column->addWidget(makeErrorBanner());
  column->addWidget(makeNotionRow());
  // The call fills in summaryStack_ as well as returning the card. The comparison and daily cards
  // below work the same way, and rebuildSections adds its content to these three stacks later.
  column->addWidget(sectionCard(summaryStack_));
  QVBoxLayout* chartStack = nullptr;
  GlassCard* chartCard = sectionCard(chartStack);
  chartHeader_ = new SectionHeader(QStringLiteral("Focus Score"), QString(), {}, QStringLiteral("See all"));
  chart_ = new HoverableScoreLineChart({}, std::nullopt);
  chartStack->addWidget(chartHeader_);
  chartStack->addWidget(chart_);
  column->addWidget(chartCard);
  column->addWidget(sectionCard(comparisonStack_));
  column->addWidget(sectionCard(dailyStack_));
  column->addStretch(1);
  QScrollArea* scroll = kit::fillWithScrollPage(this, page);
  scroll->setFocusPolicy(Qt::NoFocus);

  // These two headers are fixed and go in first, so each rebuilt content lands below them. The
  // summary has no fixed header: its title and range change with the selection, so makeSummary
  // builds them.
  comparisonStack_->addWidget(sectionHeader(QStringLiteral("App Comparison"),
                                            QStringLiteral("First half vs second half of period")));
  dailyStack_->addWidget(sectionHeader(QStringLiteral("Daily Reports"), QStringLiteral("Export any single day as a PDF")));

  connect(model_.get(), &ReportsModel::rangeChanged, this, &ReportsView::rebuildSections);
  connect(model_.get(), &ReportsModel::isLoadingChanged, this, [this](bool loading) { loadingLabel_->setVisible(loading); });
  // The first fill is done by hand, as no signal has asked for it yet. It must stay after the
  // builders above, because these methods use the buttons, pickers, banners and stacks those
  // create.
  refreshNotionDatabase();
  refreshSelection();
  refreshFeedback();
  rebuildSections();
}

// A running export's result is dropped with its watcher; its folder goes with the result.
ReportsView::~ReportsView() {
  // The watchers are children of this view and are deleted by the base class destructor, when the
  // members here are already gone. Disconnecting first keeps a late progress or finished signal
  // from running a handler on them. The work itself is not cancelled by this.
  for (PdfJob& job : pdfJobs_) job.watcher->disconnect(this);
  for (CsvJob& job : csvJobs_) job.watcher->disconnect(this);
}

void ReportsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. Only a show made by the program, such as a switch to this screen, loads the range
  // again.
  if (!event->spontaneous()) model_->reloadRange();
}

// --- Header and controls ---

QWidget* ReportsView::makeHeader() {
  auto* box = new QWidget;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(label(QStringLiteral("Reports"), 26, QFont::Bold, Theme::textPrimary(), box));
  texts->addWidget(label(QStringLiteral("Export, share, and review your focus history"), 13, QFont::Normal,
                         Theme::textTertiary(), box));

  loadingLabel_ = label(QStringLiteral("Loading…"), 12, QFont::Normal, Theme::textTertiary(), box);
  loadingLabel_->setAccessibleName(QStringLiteral("Loading the range"));
  loadingLabel_->hide();

  auto* button = new MenuButton(Theme::surfaceAlt(), 8, Theme::border(), box);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAccessibleName(QStringLiteral("Export"));
  button->setToolTip(QStringLiteral("Export or share this report"));
  auto* inside = new QHBoxLayout(button);
  inside->setContentsMargins(14, 8, 14, 8);
  inside->setSpacing(6);
  inside->addWidget(new SymbolView(QStringLiteral("square.and.arrow.up"), Theme::textSecondary(), 12), 0,
                    Qt::AlignVCenter);
  inside->addWidget(label(QStringLiteral("Export"), 13, QFont::Medium, Theme::textSecondary()), 0, Qt::AlignVCenter);
  exportButton_ = button;

  exportMenu_ = new QMenu(button);
  const QColor iconColor = Theme::textSecondary();
  // The colour is captured by reference, which holds only because the lambda is used up within
  // this method. It returns the action so that the callers can keep it, to enable it or to reach
  // it later.
  auto item = [this, &iconColor](const char* symbol, const QString& title, void (ReportsView::*action)()) {
    QAction* added = exportMenu_->addAction(symbolIcon(QLatin1String(symbol), iconColor), title);
    connect(added, &QAction::triggered, this, action);
    return added;
  };
  pdfAction_ = item("doc.richtext.fill", QStringLiteral("Export as PDF"), &ReportsView::exportWholeRangeAsPDF);
  csvAction_ = item("tablecells", QStringLiteral("Export as CSV"), &ReportsView::exportCSV);
  exportMenu_->addSeparator();
  notionAction_ = item("square.and.arrow.up.on.square", QStringLiteral("Send to Notion"), &ReportsView::sendToNotion);
  emailAction_ = item("envelope", QStringLiteral("Email Report…"), &ReportsView::emailReport);
  // The menu, not the greyed-out item, takes the hover, so "Send to Notion" can still say why
  // it is off; the other items carry no tool tip.
  exportMenu_->setToolTipsVisible(true);
  // The stored database ID is read again each time the menu is about to open, so one that was set
  // or cleared in the meantime is noticed without rebuilding the screen.
  connect(exportMenu_, &QMenu::aboutToShow, this, &ReportsView::refreshNotionDatabase);
  connect(button, &QAbstractButton::clicked, this, [this, button] {
    // The offset lines up the right edges of the menu and the button: for a button 90 wide and a
    // menu 200 wide the menu starts 110 to the left of the button, 4 below it. Enter and the Down
    // arrow get here too, as they also end in clicked.
    exportMenu_->popup(button->mapToGlobal(QPoint(button->width() - exportMenu_->sizeHint().width(), button->height() + 4)));
  });

  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->addLayout(texts);
  row->addStretch(1);
  row->addWidget(loadingLabel_, 0, Qt::AlignVCenter);
  row->addSpacing(12);
  row->addWidget(button, 0, Qt::AlignVCenter);
  return box;
}

QWidget* ReportsView::makeSelector() {
  auto* bar = new Backdrop(Theme::surfaceAlt(), 8, Theme::border());
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  // The buttons are stored in the order of kAllReportTypes, and the other methods find a type's
  // button by its index there. Adding a button out of that order would break the match.
  for (ReportType type : kAllReportTypes) {
    auto* button = new TextButton(rawValue(type), tamsindor::font(13), Theme::textSecondary(), bar);
    button->setPadding(20, 8);
    button->setCheckable(true);
    connect(button, &QAbstractButton::clicked, this, [this, type] {
      model_->setSelectedReport(type);
      // A checkable button toggles itself when clicked, so pressing the type already chosen would
      // leave it unchecked. The refresh sets the checks again from the model.
      refreshSelection();
    });
    typeButtons_.push_back(button);
    row->addWidget(button);
  }
  return bar;
}

TextButton* ReportsView::reportTypeButton(ReportType type) const {
  // The index in kAllReportTypes is also the index of the button, so the answer holds only after
  // makeSelector has run. A type that is not in the list gives null.
  for (size_t i = 0; i < kAllReportTypes.size(); ++i) {
    if (kAllReportTypes[i] == type) return typeButtons_[i];
  }
  return nullptr;
}

QWidget* ReportsView::makeCustomRow() {
  auto* frame = new Backdrop(Theme::surfaceAlt(), 10, Theme::border());
  customRow_ = frame;
  auto picker = [frame](const QString& name) {
    auto* edit = new QDateEdit(frame);
    edit->setCalendarPopup(true);
    // A short format with a two-digit year, such as M/d/yy, would leave the century open, so the
    // locale's own format is used only when it spells out all four digits of the year.
    edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat).contains(QLatin1String("yyyy"))
                               ? QLocale().dateFormat(QLocale::ShortFormat)
                               : QStringLiteral("MMM d, yyyy"));
    edit->setAccessibleName(name);
    edit->setFont(tamsindor::font(12));
    return edit;
  };
  fromPicker_ = picker(QStringLiteral("From"));
  toPicker_ = picker(QStringLiteral("To"));
  connect(fromPicker_, &QDateEdit::dateChanged, this, [this](QDate date) {
    model_->setCustomStart(fromQDate(date));
    // The dates are read back from the model, so the pickers show what it kept, and the new start
    // also moves the earliest date the other picker offers.
    refreshSelection();
  });
  connect(toPicker_, &QDateEdit::dateChanged, this, [this](QDate date) {
    model_->setCustomEnd(fromQDate(date));
    refreshSelection();
  });
  daysWithData_ = label(QString(), 12, QFont::Normal, Theme::textTertiary(), frame);

  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(16);
  auto pair = [&](const QString& caption, QDateEdit* edit) {
    auto* box = new QHBoxLayout;
    box->setSpacing(8);
    box->addWidget(label(caption, 12, QFont::Normal, Theme::textTertiary(), frame), 0, Qt::AlignVCenter);
    box->addWidget(edit, 0, Qt::AlignVCenter);
    row->addLayout(box);
  };
  pair(QStringLiteral("From"), fromPicker_);
  pair(QStringLiteral("To"), toPicker_);
  row->addStretch(1);
  row->addWidget(daysWithData_, 0, Qt::AlignVCenter);
  return frame;
}

QWidget* ReportsView::makeProgressRow() {
  auto* frame = new StatusFrame(Theme::blue(), true);
  // This row and the three banners after it are built once and empty. Whether they are seen, and
  // with what text, is decided in refreshFeedback.
  progressRow_ = frame;
  progressBar_ = new QProgressBar(frame);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedSize(90, 8);
  progressBar_->setAccessibleName(QStringLiteral("PDF progress"));
  QPalette bar = progressBar_->palette();
  bar.setColor(QPalette::Highlight, Theme::blue());
  bar.setColor(QPalette::Base, Theme::surfaceRaised());
  bar.setColor(QPalette::Window, Theme::surfaceRaised());
  progressBar_->setPalette(bar);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  row->addWidget(progressBar_, 0, Qt::AlignVCenter);
  progressLabel_ = label(QStringLiteral("Generating PDF report…"), 13, QFont::Normal, Theme::textSecondary(), frame);
  row->addWidget(progressLabel_);
  return frame;
}

QWidget* ReportsView::makeExportedBanner() {
  auto* frame = new StatusFrame(Theme::green(), true);
  exportedBanner_ = frame;
  exportedLabel_ = label(QString(), 13, QFont::Normal, Theme::textSecondary(), frame);
  exportedLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  openButton_ = new TextButton(QStringLiteral("Open"), tamsindor::font(12, QFont::DemiBold), Theme::blue(), frame);
  openButton_->setToolTip(QStringLiteral("Show the file in its folder"));
  auto* dismiss = new TextButton(QStringLiteral("Dismiss"), tamsindor::font(12), Theme::textTertiary(), frame);
  connect(openButton_, &QAbstractButton::clicked, this, [this] {
    // The button shows the file in its folder and does not open it. The path is checked because it
    // is optional and is cleared by Dismiss and by a new PDF export.
    if (!exportedPath_) return;
    services_.desktop->revealFile(*exportedPath_,
                                  guarded(this, [this](bool shown) { showDesktopOutcome(shown, noFileManagerText()); }));
  });
  connect(dismiss, &QAbstractButton::clicked, this, [this] {
    // The stored path is cleared and not just the banner hidden, since the next refresh would show
    // the banner again for as long as a path is set. The other Dismiss buttons follow the same
    // rule.
    exportedPath_.reset();
    refreshFeedback();
  });
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  row->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), Theme::green(), 13, 0, frame));
  row->addWidget(exportedLabel_, 1);
  row->addWidget(openButton_);
  row->addWidget(dismiss);
  return frame;
}

QWidget* ReportsView::makeErrorBanner() {
  auto* frame = new StatusFrame(Theme::red(), true);
  errorBanner_ = frame;
  errorLabel_ = label(QString(), 13, QFont::Normal, Theme::textSecondary(), frame);
  errorLabel_->setWordWrap(true);
  errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* dismiss = new TextButton(QStringLiteral("Dismiss"), tamsindor::font(12), Theme::textTertiary(), frame);
  connect(dismiss, &QAbstractButton::clicked, this, [this] {
    exportError_.reset();
    refreshFeedback();
  });
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 12, 12, 12);
  row->setSpacing(10);
  row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), Theme::red(), 13, 0, frame), 0,
                 Qt::AlignVCenter);
  row->addWidget(errorLabel_, 1);
  row->addWidget(dismiss, 0, Qt::AlignVCenter);
  return frame;
}

QWidget* ReportsView::makeNotionRow() {
  auto* frame = new StatusFrame(Theme::blue(), false);
  notionRow_ = frame;
  notionLabel_ = label(QString(), 13, QFont::Normal, Theme::textSecondary(), frame);
  auto* dismiss = new TextButton(QStringLiteral("Dismiss"), tamsindor::font(12), Theme::textTertiary(), frame);
  connect(dismiss, &QAbstractButton::clicked, this, [this] {
    notionStatus_.reset();
    refreshFeedback();
  });
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(12, 12, 12, 12);
  row->addWidget(notionLabel_, 1);
  row->addWidget(dismiss);
  return frame;
}

// --- State shown ---

void ReportsView::refreshSelection() {
  const ReportType selected = model_->selectedReport();
  for (size_t i = 0; i < kAllReportTypes.size(); ++i) {
    const bool on = kAllReportTypes[i] == selected;
    // Check state and look are set together: the chosen segment gets a heavier font on a blue
    // fill, and the invalid colour given to the others means no fill.
    typeButtons_[i]->setChecked(on);
    typeButtons_[i]->setLook(tamsindor::font(13, on ? QFont::DemiBold : QFont::Normal),
                             on ? Theme::background() : Theme::textSecondary(), on ? Theme::blue() : QColor());
  }
  customRow_->setVisible(selected == ReportType::custom);
  // Setting a range can move a picker's date and emit dateChanged. Unblocked, that would write a
  // half-updated date into the model and call this method again from within itself. The blockers
  // last until the end of the method.
  const QSignalBlocker blockFrom(fromPicker_);
  const QSignalBlocker blockTo(toPicker_);
  const QDate start = toQDate(model_->customStart());
  const QDate end = toQDate(model_->customEnd());
  const QDate today = toQDate(clock::now());
  // The To picker offers nothing after today, the From picker nothing after the chosen end; a
  // start after today (a clock set back) is offered as it stands.
  fromPicker_->setDateRange(QDate(1970, 1, 1), std::max(end, start));
  // For a start on 3 March, an end on 10 March and today being 12 March, From offers dates up to
  // the 10th and To offers the 3rd to the 12th. The ranges are set before the dates, because a
  // picker holds a date to the range it has at that moment.
  toPicker_->setDateRange(start, std::max(today, start));
  fromPicker_->setDate(start);
  toPicker_->setDate(end);
}

void ReportsView::refreshFeedback() {
  // This is the one place that shows or hides the feedback rows, so whatever changes the export
  // lists, the saved path, the error or the Notion status has to call it afterwards. It emits
  // feedbackChanged on each call, even when nothing looks different.
  progressRow_->setVisible(isExportingPDF() || isExportingCSV());
  // The row names the PDF while one renders, the CSV while only a CSV is written.
  const bool pdf = isExportingPDF() || !isExportingCSV();
  progressLabel_->setText(pdf ? QStringLiteral("Generating PDF report…") : QStringLiteral("Generating CSV report…"));
  progressBar_->setAccessibleName(pdf ? QStringLiteral("PDF progress") : QStringLiteral("CSV progress"));
  exportedBanner_->setVisible(exportedPath_.has_value());
  if (exportedPath_) {
    exportedLabel_->setText(QStringLiteral("Saved: ") + QFileInfo(*exportedPath_).fileName());
    exportedLabel_->setToolTip(*exportedPath_);
  }
  errorBanner_->setVisible(exportError_.has_value());
  if (exportError_) errorLabel_->setText(*exportError_);
  notionRow_->setVisible(notionStatus_.has_value());
  if (notionStatus_) notionLabel_->setText(*notionStatus_);
  refreshProgress();
  Q_EMIT feedbackChanged();
}

void ReportsView::refreshProgress() {
  int done = 0;
  int total = 0;
  const auto add = [&done, &total](const QFutureWatcherBase* watcher) {
    // The jobs are added up into one bar: a PDF at 3 of 10 pages and a CSV at 5 of 30 days read 8
    // of 40. When a job ends it leaves both sums, so the bar may jump. The max with 0 keeps a
    // watcher without a sensible range from taking away from the others.
    done += std::max(0, watcher->progressValue() - watcher->progressMinimum());
    total += std::max(0, watcher->progressMaximum() - watcher->progressMinimum());
  };
  for (const PdfJob& job : pdfJobs_) add(job.watcher);
  for (const CsvJob& job : csvJobs_) add(job.watcher);
  // Busy until the first export knows its length (pages of a PDF, days of a CSV).
  progressBar_->setRange(0, total);
  progressBar_->setValue(done);
}

void ReportsView::refreshNotionDatabase() {
  // A missing value and an empty one are treated alike: the menu item is disabled and its tool tip
  // tells how to connect.
  notionDatabaseID_ = services_.store->stringValue(QLatin1String(kNotionDatabaseIDKey)).value_or(QString());
  notionAction_->setEnabled(!notionDatabaseID_.isEmpty());
  notionAction_->setToolTip(notionDatabaseID_.isEmpty()
                                ? QStringLiteral("Connect Notion in Settings to send reports there.")
                                : QString());
}

// --- Sections, rebuilt once per load ---

void ReportsView::replaceContent(QWidget*& slot, QWidget* content) {
  // Deleting a widget also takes it out of its layout, so the caller only has to add the new one.
  // A null slot is fine, as on the first build. The delete is immediate, so nothing may still be
  // using the old content.
  delete slot;
  slot = content;
}

void ReportsView::rebuildSections() {
  const DayList& days = model_->cachedSummaries();
  daysWithData_->setText(QStringLiteral("%1 days with data").arg(activeDays(days)));

  // For each section the new content is built first, then the old one is deleted, then the new one
  // is added. The builders also renew ring_ and dailyButtons_, so by the time the old widgets go
  // these no longer point into them.
  QWidget* summary = makeSummary();
  replaceContent(summaryContent_, summary);
  summaryStack_->addWidget(summary);

  chartHeader_->setSubtitle(model_->rangeLabel());
  chart_->setHistory(model_->cachedScoreHistory());

  QWidget* comparison = makeComparison();
  replaceContent(comparisonContent_, comparison);
  comparisonStack_->addWidget(comparison);

  QWidget* daily = makeDailyList();
  replaceContent(dailyContent_, daily);
  dailyStack_->addWidget(daily);
}

QWidget* ReportsView::makeSummary() {
  auto* box = new QWidget;
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);

  auto* header = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(label(model_->rangeLabel(), 11, QFont::Normal, Theme::textTertiary(), box));
  texts->addWidget(label(summaryTitle(model_->selectedReport()), 18, QFont::Bold, Theme::textPrimary(), box));
  header->addLayout(texts);
  header->addStretch(1);
  const double avg = model_->cachedAvgScore();
  ring_ = new ScoreRing(roundHalfAway(avg), 72, 7, true, !model_->cachedScoreHistory().empty(), box);
  header->addWidget(ring_, 0, Qt::AlignVCenter);
  stack->addLayout(header);

  const DayList& days = model_->cachedSummaries();
  const int64_t active = activeDays(days);
  // The test is on active days and not on an empty list, so a range whose days all lack screen
  // time also shows the empty state. The title and the ring are already in place and stay.
  if (active == 0) {
    stack->addWidget(makeEmptyState(QStringLiteral("chart.bar.doc.horizontal"),
                                    {QStringLiteral("No data for this period")}, 20, box));
    return box;
  }

  auto* insight = new Backdrop(Theme::surfaceRaised(), 10);
  auto* insightRow = new QHBoxLayout(insight);
  insightRow->setContentsMargins(14, 14, 14, 14);
  QLabel* insightText = label(model_->rangeTopInsight(), 14, QFont::Normal, Theme::textSecondary(), insight);
  insightText->setWordWrap(true);
  insightRow->addWidget(insightText);
  // A wrapped label needs the card's width to find its height; a one-line insight keeps the box
  // as narrow as its text.
  const int oneLine = QFontMetrics(insightText->font()).horizontalAdvance(insightText->text()) + 28 + 2;
  insight->setMaximumWidth(oneLine);
  stack->addWidget(insight);

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(20);
  const struct {
    QString value;
    const char* caption;
    QColor color;
  } stats[] = {
      {formatDuration(model_->cachedTotalProductive()), "Deep Work", Theme::green()},
      {QString::number(model_->cachedTotalSwitches()), "Switches", Theme::amber()},
      {avgScoreText(avg), "Avg Score", Theme::blue()},
      {QString::number(active), "Active Days", Theme::violet()},
  };
  // The value and its caption are separate labels, stacked per tile. The average goes through
  // avgScoreText and can differ by one from the ring above, as explained there.
  for (const auto& stat : stats) {
    auto* tile = new QVBoxLayout;
    tile->setSpacing(2);
    QLabel* value = tamsindor::makeLabel(stat.value, tamsindor::font(20, QFont::Bold, true), stat.color, box);
    value->setAccessibleName(QLatin1String(stat.caption));
    tile->addWidget(value);
    tile->addWidget(label(QLatin1String(stat.caption), 11, QFont::Normal, Theme::textTertiary(), box));
    tiles->addLayout(tile);
  }
  tiles->addStretch(1);
  stack->addLayout(tiles);
  stack->addWidget(new Rule(Qt::Horizontal, 0, box));

  auto* tips = new QVBoxLayout;
  tips->setSpacing(10);
  QFont captionFont = tamsindor::font(12, QFont::DemiBold);
  captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
  tips->addWidget(tamsindor::makeLabel(QStringLiteral("COACHING TIPS"), captionFont, Theme::textTertiary(), box));
  const std::vector<CoachingTip>& list = model_->rangeCoachingTips();
  // At most three tips are shown, fewer when the model has fewer; with none the caption stands
  // alone.
  for (size_t i = 0; i < std::min<size_t>(3, list.size()); ++i) {
    auto* tipRow = new QHBoxLayout;
    tipRow->setSpacing(10);
    auto* symbolBox = new QVBoxLayout;
    // The small top margin and the stretch below keep the symbol beside the title's first line
    // when the body wraps over several lines.
    symbolBox->setContentsMargins(0, 1, 0, 0);
    symbolBox->addWidget(new SymbolView(list[i].icon, Theme::blue(), 12, 16, box));
    symbolBox->addStretch(1);
    tipRow->addLayout(symbolBox);
    auto* tipTexts = new QVBoxLayout;
    tipTexts->setSpacing(2);
    QLabel* title = label(list[i].title, 13, QFont::DemiBold, Theme::textPrimary(), box);
    title->setWordWrap(true);
    QLabel* body = label(list[i].body, 12, QFont::Normal, Theme::textSecondary(), box);
    body->setWordWrap(true);
    tipTexts->addWidget(title);
    tipTexts->addWidget(body);
    tipRow->addLayout(tipTexts, 1);
    tips->addLayout(tipRow);
  }
  stack->addLayout(tips);
  return box;
}

QWidget* ReportsView::makeComparison() {
  const AppComparison comparison = model_->appComparisonRows();
  auto* box = new QWidget;
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  // There are two ways to have nothing to compare: no apps at all, or apps but no records in the
  // first half of the period. Each gets its own text, and the bars are left out in both cases.
  if (comparison.rows.empty() || comparison.firstHalfRecords.empty()) {
    stack->addWidget(makeEmptyState(QStringLiteral("chart.bar.doc.horizontal"),
                                    {comparison.rows.empty() ? QStringLiteral("No app history yet")
                                                             : QStringLiteral("Not enough history to compare halves")},
                                    24, box));
    return box;
  }
  for (const AppComparisonRow& row : comparison.rows) {
    auto* item = new QWidget(box);
    item->setAccessibleName(row.name);
    auto* lines = new QVBoxLayout(item);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    auto* top = new QHBoxLayout;
    auto* name = new kit::ElidedLabel(row.name, tamsindor::font(12, QFont::Medium), Theme::textPrimary(), item);
    top->addWidget(name, 1);
    // The second half is in thisWeek and the first half in lastWeek, whatever the length of the
    // period. With 90 against 60 the arrow gets 50 percent. An app without time in the first half
    // gets no arrow, as the division would be by zero.
    if (row.lastWeek > 0) {
      top->addWidget(new TrendArrow((row.thisWeek - row.lastWeek) / row.lastWeek * 100.0, true, item), 0,
                     Qt::AlignVCenter);
    }
    lines->addLayout(top);
    auto* bars = new QVBoxLayout;
    bars->setSpacing(3);
    // Both bars of every row are divided by the same barScale, so their lengths can be compared
    // between apps as well as within one. ComparisonBar turns a result that is not finite into an
    // empty bar.
    bars->addWidget(new ComparisonBar(Theme::blue(), row.thisWeek / comparison.barScale, item));
    bars->addWidget(new ComparisonBar(withAlpha(Theme::textTertiary(), 0.5), row.lastWeek / comparison.barScale, item));
    lines->addLayout(bars);
    stack->addWidget(item);
  }
  auto* legend = new QHBoxLayout;
  legend->setSpacing(16);
  // The colours repeat those given to the two bars above and have to be changed along with them.
  const std::pair<QString, QColor> items[] = {{QStringLiteral("Second half"), Theme::blue()},
                                              {QStringLiteral("First half"), withAlpha(Theme::textTertiary(), 0.5)}};
  for (const auto& [text, color] : items) {
    auto* swatch = new Backdrop(color, 2);
    swatch->setFixedSize(16, 6);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(5);
    pair->addWidget(swatch, 0, Qt::AlignVCenter);
    pair->addWidget(label(text, 10, QFont::Normal, Theme::textTertiary(), box), 0, Qt::AlignVCenter);
    legend->addLayout(pair);
  }
  legend->addStretch(1);
  stack->addLayout(legend);
  return box;
}

QWidget* ReportsView::makeDailyList() {
  // The old buttons are deleted with the old list soon after this returns, so the pointers to them
  // are dropped first. This also holds when the new list turns out empty.
  dailyButtons_.clear();
  std::vector<const DailySummary*> list;
  const DayList& days = model_->cachedSummaries();
  // Runs from the last day to the first, which puts the newest on top. The test comes before the
  // decrement, so the unsigned index visits 2, 1, 0 for three days and an empty range is skipped
  // without wrapping round.
  for (size_t i = days.size(); i-- > 0;) {
    if (days[i].totalScreenTime > 0) list.push_back(&days[i]);
  }
  auto* box = new QWidget;
  auto* stack = new QVBoxLayout(box);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  if (list.empty()) {
    stack->addWidget(makeEmptyState(QStringLiteral("doc.text"),
                                    {QStringLiteral("No days with data in this period"),
                                     QStringLiteral("Days you use your computer in this period appear here.")},
                                    24, box));
    return box;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const DailySummary& day = *list[i];
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 12, 0, 12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(monthDayFormatter().string(day.date), 13, QFont::Medium, Theme::textPrimary(), box));
    texts->addWidget(label(QStringLiteral("Score %1 · %2 deep work")
                               .arg(day.focusScore)
                               .arg(formatDurationDetailed(day.productiveTime)),
                           11, QFont::Normal, Theme::textTertiary(), box));
    row->addLayout(texts);
    row->addStretch(1);
    auto* button = new TextButton(QStringLiteral("Export PDF"), tamsindor::font(12, QFont::Medium), Theme::blue(), box);
    button->setPadding(4, 2);
    button->setAccessibleName(QStringLiteral("Export PDF of ") + monthDayFormatter().string(day.date));
    // The list points into the model's cached days, which the next load may replace, while the
    // button can be pressed much later. The click therefore gets its own copy of the day.
    const DailySummary copy = day;
    connect(button, &QAbstractButton::clicked, this, [this, copy] { exportPDF(copy); });
    dailyButtons_.push_back(button);
    row->addWidget(button, 0, Qt::AlignVCenter);
    stack->addLayout(row);
    // A rule goes between two rows and not after the last, so a single day has none.
    if (i + 1 < list.size()) stack->addWidget(new Rule(Qt::Horizontal, 0, box));
  }
  return box;
}

// --- Exports ---

QString ReportsView::exportFileName(const QString& extension) const {
  // The name comes from the first and last cached day, whether or not these had any activity.
  // Several days give both dates joined by "_to_", a single day gives one date. An empty range
  // falls back to the start of the current weekly summary, also as one date.
  const DayList& days = model_->cachedSummaries();
  const Date start = days.empty() ? dataStore_.weeklySummary().weekStartDate : days.front().date;
  const Date end = days.empty() ? start : days.back().date;
  QString middle = isoDayFormatter().string(start);
  if (end != start) middle += QStringLiteral("_to_") + isoDayFormatter().string(end);
  return QStringLiteral("Tamsindor_") + middle + QLatin1Char('.') + extension;
}

void ReportsView::exportPDF(const std::optional<DailySummary>& day) {
  // A new PDF starts with a clean slate: the saved path, the error and the Notion status all go.
  // With a day given only that day is reported, without one the whole range is.
  exportedPath_.reset();
  exportError_.reset();
  notionStatus_.reset();
  // The report is prepared on the pool from what it reads of the range, taken now: the range may
  // be replaced by a load while the export runs (its days are shared and never change). A day's
  // report needs the day, the score history and the tips, not the other days.
  PdfExportRequest request;
  if (!day) request.range.summaries = model_->cachedSummaries();
  request.range.scoreHistory = model_->cachedScoreHistory();
  request.range.coachingTips = model_->rangeCoachingTips();
  request.day = day;
  request.fallbackWeekStart = dataStore_.weeklySummary().weekStartDate;
  request.type = model_->selectedReport();
  request.dataRangeLabel = model_->dataRangeLabel();
  PdfJob job;
  // The name is fixed when the export starts, so a change of the range or type while it runs does
  // not rename the file that is offered at the end.
  job.suggestedName = day ? QStringLiteral("Tamsindor_") + isoDayFormatter().string(day->date) + QStringLiteral(".pdf")
                          : exportFileName(QStringLiteral("pdf"));
  job.watcher = new QFutureWatcher<PdfExportResult>(this);
  QFutureWatcher<PdfExportResult>* watcher = job.watcher;
  connect(watcher, &QFutureWatcherBase::progressValueChanged, this, &ReportsView::refreshProgress);
  connect(watcher, &QFutureWatcherBase::progressRangeChanged, this, &ReportsView::refreshProgress);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { onPdfFinished(watcher); });
  // The connections are made and the job is listed before the future is set. The watcher could
  // otherwise miss signals of a quick export, and onPdfFinished ignores a watcher it cannot find
  // in the list.
  pdfJobs_.push_back(job);
  watcher->setFuture(reports::exportPDF(std::move(request)));
  refreshFeedback();
}

void ReportsView::exportWholeRangeAsPDF() { exportPDF(); }

void ReportsView::onPdfFinished(QFutureWatcher<PdfExportResult>* watcher) {
  auto it = std::find_if(pdfJobs_.begin(), pdfJobs_.end(), [watcher](const PdfJob& j) { return j.watcher == watcher; });
  if (it == pdfJobs_.end()) return;
  // Copied out before the erase, which makes the iterator invalid. Removing the job at once also
  // means the refreshes below no longer count it as running.
  const PdfJob job = *it;
  pdfJobs_.erase(it);
  // Taken out of the future, not copied: the export's temporary folder then goes with the
  // delivery alone, not whenever the watcher and the finished task happen to be freed.
  QFuture<PdfExportResult> future = watcher->future();
  const PdfExportResult result = future.resultCount() > 0 ? future.takeResult() : PdfExportResult{};
  // This runs inside the watcher's own finished signal, so it must not be deleted on the spot;
  // deleteLater waits for the event loop.
  watcher->deleteLater();
  if (!result.ok()) {
    // A run that ended without a result has been given a default one above. A failure that carries
    // no error of its own is reported as a failed render.
    exportError_ = result.error ? result.errorText() : PDFExporter::errorDescription(PDFExporter::ExportError::renderFailed);
    refreshFeedback();
    return;
  }
  // The progress row is refreshed before the file is offered, so it is already up to date when the
  // chooser asks where to save.
  refreshFeedback();
  offer({result.directory, result.path, job.suggestedName, true});
}

void ReportsView::exportCSV() {
  // Only the error is cleared here. The banner of an earlier saved file and the Notion status stay
  // up while a CSV is written, unlike with a PDF.
  exportError_.reset();
  CsvJob job;
  job.suggestedName = exportFileName(QStringLiteral("csv"));
  job.watcher = new QFutureWatcher<CsvExportResult>(this);
  QFutureWatcher<CsvExportResult>* watcher = job.watcher;
  connect(watcher, &QFutureWatcherBase::progressValueChanged, this, &ReportsView::refreshProgress);
  connect(watcher, &QFutureWatcherBase::progressRangeChanged, this, &ReportsView::refreshProgress);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { onCsvFinished(watcher); });
  // Listed before the future is set, for the same reason as a PDF job: the finished handler looks
  // the watcher up here.
  csvJobs_.push_back(job);
  // Built from the range as it is now, which a load may replace while the export runs: the days
  // are shared, never changed.
  watcher->setFuture(reports::exportCSV(model_->cachedSummaries(), model_->cachedScoreHistory(), clock::now(),
                                        job.suggestedName));
  refreshFeedback();
}

void ReportsView::onCsvFinished(QFutureWatcher<CsvExportResult>* watcher) {
  auto it = std::find_if(csvJobs_.begin(), csvJobs_.end(), [watcher](const CsvJob& j) { return j.watcher == watcher; });
  if (it == csvJobs_.end()) return;
  const CsvJob job = *it;
  csvJobs_.erase(it);
  // Taken out of the future, not copied, as the PDF's: the folder goes with the delivery alone.
  QFuture<CsvExportResult> future = watcher->future();
  CsvExportResult result = future.resultCount() > 0 ? future.takeResult() : CsvExportResult{};
  watcher->deleteLater();
  // As with a PDF, a run without a result arrives here as a default one, and a failure without a
  // text of its own gets the general wording.
  if (!result.ok()) {
    exportError_ = result.error.value_or(QStringLiteral("Could not write the CSV file."));
    refreshFeedback();
    return;
  }
  refreshFeedback();
  offer({std::move(result.directory), result.path, job.suggestedName, false});
}

void ReportsView::offer(Delivery delivery) {
  // Exports may finish in any order and while the chooser is open. Each file waits in the queue
  // with its folder, and files are offered in the order they were finished.
  deliveries_.push_back(std::move(delivery));
  askNext();
}

void ReportsView::askNext() {
  // Only one question is open at a time. A file that arrives meanwhile stays queued and is asked
  // about when the current answer has been dealt with.
  if (asking_ || deliveries_.empty()) return;
  // Set before the chooser is called, so an answer given from within that call already finds the
  // question marked as open. The name is copied for a similar reason: the answer removes the entry
  // it came from.
  asking_ = true;
  const QString name = deliveries_.front().suggestedName;
  services_.chooser->chooseDestination(this, name, guarded(this, [this](std::optional<QString> destination) {
    if (!asking_ || deliveries_.empty()) return;
    // The entry is taken off the queue and the question closed before the file is delivered,
    // because finishDelivery emits feedbackChanged and a listener could start something that
    // reaches askNext again. The local variable keeps the export's folder until the file has been
    // copied out of it.
    const Delivery delivery = std::move(deliveries_.front());
    deliveries_.pop_front();
    asking_ = false;
    finishDelivery(delivery, destination);
    // Moves on to the next waiting file, whether this one was saved, cancelled or failed. It does
    // nothing when the queue is empty.
    askNext();
  }));
}

void ReportsView::finishDelivery(const Delivery& delivery, const std::optional<QString>& destination) {
  if (!destination) {
    // Cancelled: the export's folder goes with the delivery. A cancelled PDF clears the banner;
    // a cancelled CSV leaves an earlier one.
    if (delivery.isPDF) exportedPath_.reset();
    refreshFeedback();
    return;
  }
  // deliverFile returns a text when it fails and nothing when it succeeds. A failure leaves
  // exportedPath_ alone, so the banner of an earlier file can stand next to the new error.
  if (const std::optional<QString> error = deliverFile(delivery.path, *destination)) {
    exportError_ = *error;
  } else {
    exportedPath_ = *destination;
  }
  refreshFeedback();
}

void ReportsView::sendToNotion() {
  exportError_.reset();
  // Unlike the services asserted in the constructor, this one may be null. The press is then
  // answered with an error instead of a status.
  if (services_.notion == nullptr) {
    notionStatus_.reset();
    exportError_ = notionNotConfiguredText();
    refreshFeedback();
    return;
  }
  notionStatus_ = QStringLiteral("Sending to Notion…");
  refreshFeedback();
  const ExportSummary summary = model_->makeExportSummary();
  // Each send takes a new number and a reply counts only while its number is the latest. After two
  // quick sends, the reply to send 1 finds the counter at 2 and is dropped, so it cannot overwrite
  // the status of the second.
  const uint64_t send = ++notionSend_;
  services_.notion->sendReport(summary.summary, summary.scoreHistory, rawValue(model_->selectedReport()),
                               model_->dataRangeLabel(), guarded(this, [this, send](std::optional<QString> error) {
                                 if (send != notionSend_) return;
                                 if (error) {
                                   // A failure replaces the "Sending" status, so the two rows do
                                   // not contradict each other; a success changes the status text
                                   // in place.
                                   notionStatus_.reset();
                                   exportError_ = *error;
                                 } else {
                                   notionStatus_ = QStringLiteral("Sent to Notion.");
                                 }
                                 refreshFeedback();
                               }));
}

void ReportsView::emailReport() {
  // The summary, type and label are read from the model at the moment of the click. Nothing is
  // shown while the mail program is being opened; only the outcome can raise or clear an error.
  const ExportSummary summary = model_->makeExportSummary();
  openEmailReport(*services_.desktop, QString(), summary.summary, rawValue(model_->selectedReport()),
                  model_->dataRangeLabel(),
                  guarded(this, [this](bool opened) { showDesktopOutcome(opened, noMailProgramText()); }));
}

void ReportsView::showDesktopOutcome(bool handled, const QString& failure) {
  // The failure text also serves as the key of the error. If the mail error is up and showing a
  // file in its folder succeeds, the texts differ and the mail error stays; a later mail that
  // opens clears it.
  if (!handled) {
    exportError_ = failure;
  } else if (exportError_ == failure) {
    // It worked this time: the earlier word that it could not is no longer true. Any other
    // error stays up.
    exportError_.reset();
  } else {
    // Nothing changed, so the rows are not refreshed and feedbackChanged is not emitted.
    return;
  }
  refreshFeedback();
}

QString ReportsView::avgScoreText(double average) {
  // The C library's "%.0f": an exact half goes to the even neighbour (72.5 reads 72), unlike
  // the ring beside it, which rounds halves away from zero. Qt's own printf rounds halves up.
  char text[32];
  // Without decimals there is no decimal separator that the locale could change. The size passed
  // keeps the write within the buffer, terminator included.
  std::snprintf(text, sizeof text, "%.0f", average);
  return QString::fromLatin1(text);
}

// showDesktopOutcome compares this text with the error on display, so it has to be the same on
// each call and differ from the file manager's text below.
QString ReportsView::noMailProgramText() { return QStringLiteral("No mail program is set up on this computer."); }

QString ReportsView::noFileManagerText() {
  return QStringLiteral("No file manager is set up on this computer to show this file.");
}

}  // namespace tamsindor::reports
