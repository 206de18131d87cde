/*
 * Builds the settings page once, as a column of cards, and keeps its controls in step with the
 * stored preferences. A control calls a setter, the setter writes the store and, for some
 * preferences, runs a follow-up when the value differs from before. The store's change signal then
 * leads to refresh(), which redraws the controls from what is stored, so the setters themselves
 * touch no slider or switch. refresh() only reads and blocks the controls' signals, which keeps
 * this circle from feeding itself. The sections have to exist before the first refresh(), because
 * it uses their widgets without checking them.
 */
#include "screens/settings/settings_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "core/categorizer.h"
#include "core/data_store.h"
#include "core/preferences.h"
#include "core/theme.h"
#include "core/tracker.h"
#include "core/usage_clearing.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/login_item.h"
#include "shell/components/tinted_slider.h"
#include "shell/components/toggle_switch.h"
#include "screens/settings/category_overrides_view.h"
#include "screens/settings/settings_model.h"
#include "screens/settings/settings_parts.h"
#include "shell/components/glass_card.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

#ifndef TAMSINDOR_SUPPORT_EMAIL
// A build can define its own value. It has to be a plain string literal, because supportAddress()
// wraps it in QStringLiteral.
#define TAMSINDOR_SUPPORT_EMAIL "support@halvoro.com"
#endif

namespace tamsindor {

using kit::LayoutButton;
namespace st = settings;

namespace {

QLabel* label(const QString& text, double size, QFont::Weight weight, const QColor& color, QWidget* parent = nullptr) {
  return makeLabel(text, tamsindor::font(size, weight), color, parent);
}

// The titled card of one section: the symbol and the upper-case title above the content.
QWidget* settingsSection(const QString& symbol, const QColor& color, const QString& title, QWidget* content) {
  // `content` arrives without a parent; adding it to a layout that sits on a widget makes it that
  // widget's child. The sections rely on this for most of the widgets they create.
  auto* stack = new QWidget;
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(new SymbolView(symbol, color, 13, 0, stack), 0, Qt::AlignVCenter);
  QFont caps = tamsindor::font(13, QFont::DemiBold);
  caps.setCapitalization(QFont::AllUppercase);
  caps.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  header->addWidget(makeLabel(title, caps, Theme::textPrimary(), stack));
  header->addStretch(1);
  column->addLayout(header);
  column->addWidget(content);
  auto* card = new GlassCard(stack, 20, 16);
  card->setAccessibleName(title);
  return card;
}

// The two texts of a row's left side.
QWidget* settingsRowLabel(const QString& title, const QString& subtitle) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(label(title, 13, QFont::Medium, Theme::textPrimary(), box));
  auto* sub = label(subtitle, 11, QFont::Normal, Theme::textTertiary(), box);
  sub->setWordWrap(true);
  column->addWidget(sub);
  return box;
}

// A label on the left, flexible space, the control on the right.
QWidget* controlRow(QWidget* left, QWidget* control) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // The stretch of 1 gives all spare width to the left side, which holds the control at the right
  // edge.
  layout->addWidget(left, 1, Qt::AlignVCenter);
  layout->addWidget(control, 0, Qt::AlignVCenter);
  return row;
}

// The new switch is written to `*toggle` before the row is built, so the caller can connect it as
// soon as this returns. The row owns it.
QWidget* settingsToggleRow(const QString& title, const QString& subtitle, ToggleSwitch** toggle) {
  *toggle = new ToggleSwitch;
  // The hidden label still names the switch.
  (*toggle)->setAccessibleName(title);
  return controlRow(settingsRowLabel(title, subtitle), *toggle);
}

// A symbol and an 11-point text, 6 apart: the error and count lines.
QWidget* noteRow(const QString& symbol, const QColor& symbolColor, const QColor& textColor, QLabel** text) {
  // The text starts empty. The caller gets its label through `text` and decides when the row is
  // visible.
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(new SymbolView(symbol, symbolColor, 11, 0, row), 0, Qt::AlignVCenter);
  *text = label(QString(), 11, QFont::Normal, textColor, row);
  (*text)->setWordWrap(true);
  layout->addWidget(*text, 1);
  return row;
}

QVBoxLayout* sectionContent(QWidget* content) {
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  return column;
}

// The rounded tile of the About row: the focus gradient under the symbol in white.
class AppTile : public QWidget {
 public:
  explicit AppTile(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(48, 48); }

 protected:
  // The gradient goes down first and the symbol over it. The pixel ratio is read at each paint, so
  // it stays right after a move to a screen with another scale.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(roundedPanelShape(QRectF(rect()), 12, false), QBrush(Theme::focusGradient()));
    drawSymbol(painter, QRectF(rect()), QStringLiteral("brain.head.profile"), Qt::white, 22, devicePixelRatioF());
  }
};

// Stores `value` with `set`; true when what the page shows for it (`shown` before) changed.
bool storeBool(const Preferences& preferences, bool (Preferences::*shown)() const,
               bool (Preferences::*set)(bool) const, bool value) {
  // The old value has to be read before the write. The comparison is with what the getter
  // returned, default included: storing false where nothing is stored and the default is false
  // does write the value, yet returns false, so no follow-up runs.
  const bool old = (preferences.*shown)();
  (preferences.*set)(value);
  return old != value;
}

}  // namespace

QString SettingsView::supportAddress() { return QStringLiteral(TAMSINDOR_SUPPORT_EMAIL); }

SettingsView::SettingsView(DataStore& dataStore, Services services, ActivityTracker& tracker, QWidget* parent)
    : QWidget(parent), dataStore_(dataStore), services_(services), tracker_(tracker) {
  setAccessibleName(QStringLiteral("Settings"));
  auto* page = new QWidget;
  auto* stack = new QVBoxLayout(page);
  stack->setContentsMargins(24, 24, 24, 24);
  stack->setSpacing(28);

  auto* header = new QWidget(page);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  headerColumn->setSpacing(4);
  headerColumn->addWidget(label(QStringLiteral("Settings"), 26, QFont::Bold, Theme::textPrimary(), header));
  headerColumn->addWidget(label(QStringLiteral("Customize how Tamsindor tracks and alerts you"), 13, QFont::Normal,
                                Theme::textTertiary(), header));
  stack->addWidget(header);

  stack->addWidget(trackingSection());
  stack->addWidget(generalSection());
  stack->addWidget(notificationsSection());
  stack->addWidget(categoriesSection());
  // The Notion section: an empty slot, hidden until setNotionRows() fills it.
  notionSlot_ = new QWidget;
  notionSlot_->setObjectName(QStringLiteral("notionRows"));
  auto* slotLayout = new QVBoxLayout(notionSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  notionSection_ = settingsSection(QStringLiteral("doc.text.fill"), Theme::textSecondary(), QStringLiteral("Notion"),
                                   notionSlot_);
  notionSection_->hide();
  stack->addWidget(notionSection_);
  stack->addWidget(dataSection());
  stack->addWidget(aboutSection());
  // Takes the spare height, so that the cards stay together at the top of a tall window.
  stack->addStretch(1);
  scroll_ = kit::fillWithScrollPage(this, page);
  scroll_->setFocusPolicy(Qt::NoFocus);
  // With the bar permanently shown, the width left for the cards does not depend on the length of
  // the page.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // Connected before syncLaunchAtLogin() runs, since that may write the store after refresh() has
  // drawn the switches. With "on" stored but the item not enabled, the switch is first drawn on,
  // the sync stores "off", and this connection redraws it. Having this object as receiver ends the
  // connection when the page is destroyed.
  connect(&services_.store, &Defaults::valueChanged, this, &SettingsView::onStoredValueChanged);
  refresh();
  // The login item's real state, stored each time the page is made.
  syncLaunchAtLogin();
}

// Null while no sheet has been opened.
CategoryOverridesView* SettingsView::categoryOverridesSheet() const { return sheet_; }

// An open sheet or dialog is a child of the screen and goes with it.
SettingsView::~SettingsView() = default;

// Made for each call instead of being kept, so the page holds no second copy of the preferences
// beside the store.
Preferences SettingsView::preferences() const { return Preferences(services_.store); }

ActivityTracker& SettingsView::tracker() const { return tracker_; }

void SettingsView::setNotionRows(QWidget* rows) {
  // Null leaves the section hidden. Otherwise the slot's layout takes ownership of the rows; a
  // further call adds its rows below the earlier ones and removes nothing.
  if (rows == nullptr) return;
  notionSlot_->layout()->addWidget(rows);
  notionSection_->show();
}

// --- Sections ---

QWidget* SettingsView::trackingSection() {
  auto* content = new QWidget;
  QVBoxLayout* column = sectionContent(content);
  // Makes one slider row and hands back the slider and its value label through the pointers, which
  // refresh() later uses. The slider counts whole steps from 0, not seconds: 5 to 60 in steps of 5
  // gives positions 0 to 11. The fixed widths keep the two rows aligned and stop the slider from
  // shifting when the text grows from "5s" to "60s".
  auto sliderRow = [&](const QString& title, const QString& subtitle, TintedSlider** slider, QLabel** value,
                       const st::SliderSpec& spec) {
    auto* group = new QWidget;
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    *slider = new TintedSlider(Theme::blue(), group);
    (*slider)->setFixedWidth(140);
    (*slider)->setRange(0, spec.positions());
    (*slider)->setSingleStep(1);
    (*slider)->setPageStep(1);
    (*slider)->setAccessibleName(title);
    row->addWidget(*slider);
    *value = label(QString(), 13, QFont::DemiBold, Theme::blue(), group);
    (*value)->setFixedWidth(36);
    (*value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(*value);
    return controlRow(settingsRowLabel(title, subtitle), group);
  };
  column->addWidget(sliderRow(QStringLiteral("Minimum session length"),
                              QStringLiteral("Sessions shorter than this are ignored"), &minSessionSlider_,
                              &minSessionLabel_, st::minSessionSlider()));
  column->addWidget(new Rule(Qt::Horizontal));
  column->addWidget(sliderRow(QStringLiteral("Data flush interval"), QStringLiteral("How often usage is saved to disk"),
                              &flushSlider_, &flushLabel_, st::flushIntervalSlider()));
  // Connected once both rows exist, as the slider pointers are filled while the rows are built.
  // Position 3 of this slider stands for 5 + 3 × 5 = 20 seconds. valueChanged() is also emitted
  // for changes made by code, which is why refresh() has to block it.
  connect(minSessionSlider_, &QSlider::valueChanged, this,
          [this](int position) { setMinSessionSeconds(st::valueAtPosition(position, st::minSessionSlider())); });
  connect(flushSlider_, &QSlider::valueChanged, this,
          [this](int position) { setFlushInterval(st::valueAtPosition(position, st::flushIntervalSlider())); });
  return settingsSection(QStringLiteral("eye.fill"), Theme::blue(), QStringLiteral("Tracking"), content);
}

QWidget* SettingsView::generalSection() {
  auto* content = new QWidget;
  QVBoxLayout* column = sectionContent(content);
  column->addWidget(settingsToggleRow(QStringLiteral("Launch at login"),
                                      QStringLiteral("Start Tamsindor automatically when you log in"), &launchSwitch_));
  launchErrorRow_ = noteRow(QStringLiteral("exclamationmark.triangle.fill"), Theme::red(), Theme::textSecondary(),
                            &launchErrorLabel_);
  // Stays hidden until applyLaunchAtLogin() has an error to show.
  launchErrorRow_->hide();
  column->addWidget(launchErrorRow_);
  column->addWidget(new Rule(Qt::Horizontal));
  column->addWidget(settingsToggleRow(QStringLiteral("Week starts on Monday"),
                                      QStringLiteral("Affects weekly summaries and charts"), &weekStartSwitch_));
  // clicked() carries the new checked state and comes from a click, not from setChecked().
  // Redrawing a switch from the store therefore does not call its setter.
  connect(launchSwitch_, &QAbstractButton::clicked, this, &SettingsView::setLaunchAtLogin);
  connect(weekStartSwitch_, &QAbstractButton::clicked, this, &SettingsView::setWeekStartsMonday);
  return settingsSection(QStringLiteral("gearshape.fill"), Theme::textSecondary(), QStringLiteral("General"), content);
}

QWidget* SettingsView::notificationsSection() {
  auto* content = new QWidget;
  QVBoxLayout* column = sectionContent(content);
  column->addWidget(settingsToggleRow(QStringLiteral("Focus score alerts"),
                                      QStringLiteral("Notify when today's score drops below 50"), &focusScoreSwitch_));
  column->addWidget(new Rule(Qt::Horizontal));
  column->addWidget(settingsToggleRow(QStringLiteral("Goal alerts"),
                                      QStringLiteral("Notify when a goal is achieved or a limit is reached"),
                                      &goalAlertsSwitch_));
  connect(focusScoreSwitch_, &QAbstractButton::clicked, this, &SettingsView::setFocusScoreNotify);
  connect(goalAlertsSwitch_, &QAbstractButton::clicked, this, &SettingsView::setGoalAlerts);
  return settingsSection(QStringLiteral("bell.fill"), Theme::amber(), QStringLiteral("Notifications"), content);
}

QWidget* SettingsView::categoriesSection() {
  auto* content = new QWidget;
  QVBoxLayout* column = sectionContent(content);
  manage_ = settingsparts::actionButton(QStringLiteral("Manage"), Theme::blue());
  connect(manage_, &QAbstractButton::clicked, this, &SettingsView::showCategoryOverrides);
  column->addWidget(controlRow(
      settingsRowLabel(QStringLiteral("Customize app categories"),
                       QStringLiteral("Override how any tracked app is classified (e.g. YouTube \u2192 Productive)")),
      manage_));
  overrideCountRow_ = noteRow(QStringLiteral("checkmark.circle.fill"), Theme::blue(), Theme::blue(), &overrideCountLabel_);
  // Not hidden here: the refresh() at the end of the constructor sets its visibility from the
  // number of overrides.
  column->addWidget(overrideCountRow_);
  return settingsSection(QStringLiteral("tag.fill"), Theme::blue(), QStringLiteral("App Categories"), content);
}

QWidget* SettingsView::dataSection() {
  auto* content = new QWidget;
  QVBoxLayout* column = sectionContent(content);
  auto* notice = new kit::Backdrop(withOpacity(Theme::green(), 0.07), 10, withOpacity(Theme::green(), 0.2));
  auto* noticeRow = new QHBoxLayout(notice);
  noticeRow->setContentsMargins(12, 12, 12, 12);
  noticeRow->setSpacing(10);
  noticeRow->addWidget(new SymbolView(QStringLiteral("checkmark.seal.fill"), Theme::green(), 14, 0, notice), 0,
                       Qt::AlignVCenter);
  auto* noticeText = label(
      QStringLiteral("All data is stored on this device. Nothing leaves it unless you send a report to Notion."), 12,
      QFont::Normal, Theme::textSecondary(), notice);
  noticeText->setWordWrap(true);
  noticeRow->addWidget(noticeText, 1);
  column->addWidget(notice);
  column->addWidget(new Rule(Qt::Horizontal));
  resetSettings_ = settingsparts::actionButton(QStringLiteral("Reset Settings"), Theme::amber());
  // The button opens a question first; the reset runs from the confirming button of that dialog.
  // Clearing the data works the same way.
  connect(resetSettings_, &QAbstractButton::clicked, this, &SettingsView::confirmResetSettings);
  column->addWidget(controlRow(
      settingsRowLabel(QStringLiteral("Reset all settings to defaults"),
                       QStringLiteral("Restores tracking, general and notification settings to their original values")),
      resetSettings_));
  column->addWidget(new Rule(Qt::Horizontal));
  clearData_ = settingsparts::actionButton(QStringLiteral("Clear Data"), Theme::red());
  connect(clearData_, &QAbstractButton::clicked, this, &SettingsView::confirmClearData);
  column->addWidget(controlRow(settingsRowLabel(QStringLiteral("Clear all tracking data"),
                                                QStringLiteral("Permanently deletes all recorded sessions and summaries")),
                               clearData_));
  // Hidden until clearAllData() reports a failure, and hidden again by the next run that succeeds.
  clearError_ = label(QString(), 11, QFont::Normal, Theme::red(), content);
  clearError_->setWordWrap(true);
  clearError_->hide();
  column->addWidget(clearError_);
  return settingsSection(QStringLiteral("lock.shield.fill"), Theme::green(), QStringLiteral("Data & Privacy"), content);
}

QWidget* SettingsView::aboutSection() {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addWidget(new AppTile(content), 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(label(QStringLiteral("Tamsindor"), 15, QFont::Bold, Theme::textPrimary(), content));
  version_ = label(QString(), 12, QFont::Normal, Theme::textTertiary(), content);
  texts->addWidget(version_);
  const QString address = supportAddress();
  // The two invalid colours stand for no fill and no outline, and the padding is 0, which leaves a
  // button that looks like plain blue text.
  support_ = settingsparts::textButton(address, tamsindor::font(12), Theme::blue(), QColor(), 4,
                                       QColor(), 0, 0, content);
  support_->setToolTip(QStringLiteral("mailto:") + address);
  // The address is captured by value because the click comes long after this function has
  // returned.
  connect(support_, &QAbstractButton::clicked, this,
          [this, address] { services_.desktop.openUrl(QUrl(QStringLiteral("mailto:") + address), {}); });
  // The alignment keeps the button as wide as its text; without it the clickable area would
  // stretch across the column.
  texts->addWidget(support_, 0, Qt::AlignLeft);
  row->addLayout(texts);
  row->addStretch(1);
  return settingsSection(QStringLiteral("info.circle.fill"), Theme::blue(), QStringLiteral("About"), content);
}

// --- Stored preferences ---

// As stored, unchecked: the sliders make what they show of it.
double SettingsView::minSessionSeconds() const {
  return preferences().storedMinSessionSeconds().value_or(Preferences::kMinSessionSeconds.defaultValue);
}
// Can lie outside the slider's range: with 300 stored this returns 300 while the slider shows 120.
// setFlushInterval() compares against this number, not against the one shown.
double SettingsView::flushInterval() const {
  return preferences().storedFlushIntervalSeconds().value_or(Preferences::kFlushIntervalSeconds.defaultValue);
}
bool SettingsView::launchAtLogin() const { return preferences().launchAtLogin(); }
bool SettingsView::focusScoreNotify() const { return preferences().focusScoreNotify(); }
bool SettingsView::goalAlerts() const { return preferences().goalAlerts(); }
bool SettingsView::weekStartsMonday() const { return preferences().weekStartsMonday(); }

void SettingsView::setMinSessionSeconds(double seconds) {
  // The next flush reads it; nothing to run.
  preferences().setMinSessionSeconds(seconds);
}

void SettingsView::setFlushInterval(double seconds) {
  // Read before the write, or the comparison below could never differ. With nothing stored the old
  // value is the default of 30, so choosing 30 stores it but leaves the running timer alone, while
  // choosing 40 restarts it. The restart comes after the write so that it finds the new interval
  // in the store.
  const double old = flushInterval();
  preferences().setFlushIntervalSeconds(seconds);
  if (old != seconds) restartFlush();
}

void SettingsView::setLaunchAtLogin(bool on) {
  // The login item is touched when the stored state changes, not when the same state is set again.
  // applyLaunchAtLogin() may call back into this setter after a failure.
  if (storeBool(preferences(), &Preferences::launchAtLogin, &Preferences::setLaunchAtLogin, on)) applyLaunchAtLogin(on);
}

void SettingsView::setFocusScoreNotify(bool on) {
  // The result is dropped because this preference has no follow-up to run here; the same holds for
  // the goal alerts.
  storeBool(preferences(), &Preferences::focusScoreNotify, &Preferences::setFocusScoreNotify, on);
}

void SettingsView::setGoalAlerts(bool on) {
  storeBool(preferences(), &Preferences::goalAlerts, &Preferences::setGoalAlerts, on);
}

void SettingsView::setWeekStartsMonday(bool on) {
  if (storeBool(preferences(), &Preferences::weekStartsMonday, &Preferences::setWeekStartsMonday, on)) {
    // Reloads after the write, so whatever the load reads from the store is already the new first
    // day of the week.
    reloadAfterWeekStartChange();
  }
}

// --- Handlers and actions ---

void SettingsView::restartFlush() {
  ActivityTracker& t = tracker();
  // Stopped first, so that a timeout of the old interval cannot fall between the two calls.
  t.flushTimer().stop();
  t.restartFlushTimer();
}

// Brings the login item to the wanted state. No value from the call means success. A text means
// failure: it is kept as it is in launchAtLoginError_, shown with a prefix in the row under the
// switch, and the stored value is set back to the item's real state. Example: switching on stores
// true, registering fails, the item is still not enabled, so false is stored. That change runs
// this function again with false, which matches the status and returns at the check, so the
// recursion ends one level down.
void SettingsView::applyLaunchAtLogin(bool enabled) {
  LoginItem& item = services_.loginItem;
  // Only "enabled" counts as registered: a switch turned off while the item awaits approval
  // calls nothing.
  if (enabled == (item.status() == LoginItem::Status::enabled)) return;
  const std::optional<QString> error = enabled ? item.registerItem() : item.unregisterItem();
  if (!error) return;
  launchAtLoginError_ = *error;
  launchErrorLabel_->setText(QStringLiteral("Could not change login item: ") + *error);
  launchErrorRow_->show();
  // Back to the real state; the handler this runs finds the two in agreement.
  setLaunchAtLogin(item.status() == LoginItem::Status::enabled);
}

void SettingsView::syncLaunchAtLogin() {
  // The system's state wins over the stored one, for instance after the login item was removed
  // outside the application. As the new value was just read from the item, applyLaunchAtLogin()
  // normally finds agreement and registers nothing. A status other than enabled, such as waiting
  // for approval, is stored as off.
  const bool registered = services_.loginItem.status() == LoginItem::Status::enabled;
  if (storeBool(preferences(), &Preferences::launchAtLogin, &Preferences::setLaunchAtLogin, registered)) {
    applyLaunchAtLogin(registered);
  }
}

void SettingsView::reloadAfterWeekStartChange() { dataStore_.loadData(); }

void SettingsView::resetSettingsToDefaults() {
  // Goes through the setters instead of removing the keys, so the follow-ups run where a value
  // really changes: a flush interval of 60 becomes 30 and restarts the timer, one already at 30
  // does not. Afterwards the defaults are stored explicitly. Category overrides are left as they
  // are.
  setMinSessionSeconds(Preferences::kMinSessionSeconds.defaultValue);
  setFlushInterval(Preferences::kFlushIntervalSeconds.defaultValue);
  setLaunchAtLogin(Preferences::kDefaultLaunchAtLogin);
  setFocusScoreNotify(Preferences::kDefaultFocusScoreNotify);
  setGoalAlerts(Preferences::kDefaultGoalAlerts);
  setWeekStartsMonday(Preferences::kDefaultWeekStartsMonday);
}

bool SettingsView::clearAllData() {
  // Clears the past days and the tracker's own records together. The data is reloaded on failure
  // as well, since part of it may already be gone and the screens should show what is left. The
  // message is set either way but is visible only after a failure.
  const bool cleared = usage::clearAllData(tracker().pastDays(), tracker());
  clearError_->setText(
      QStringLiteral("Not all data could be deleted: the data store refused the change. Try again."));
  clearError_->setVisible(!cleared);
  dataStore_.loadData();
  return cleared;
}

QString SettingsView::appVersionString() { return QCoreApplication::applicationVersion(); }

void SettingsView::showCategoryOverrides() {
  // An open sheet is brought to the front instead of making a second one. This needs sheet_ to
  // read as null once the closed sheet has deleted itself, or the next click would use a dead
  // pointer.
  if (sheet_) {
    sheet_->raise();
    sheet_->activateWindow();
    return;
  }
  sheet_ = new CategoryOverridesView(dataStore_, preferences(), this);
  sheet_->setAttribute(Qt::WA_DeleteOnClose);
  sheet_->setWindowModality(Qt::WindowModal);
  // open() returns at once, so the count cannot be reread after it; the signal does that when the
  // sheet is closed.
  connect(sheet_, &QDialog::finished, this, &SettingsView::refreshOverrideCount);
  sheet_->open();
}

QMessageBox* SettingsView::confirmation(const QString& title, const QString& message, const QString& action,
                                        const std::function<void()>& run) {
  // Prepares the question but does not open it: the caller stores the pointer first and then calls
  // open(). The dialog deletes itself on closing. `run` is called when the destructive button is
  // clicked, with this page as context, so it cannot run after the page is gone.
  auto* dialog = new QMessageBox(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setWindowTitle(title);
  // Keeps Qt from reading the texts as rich text.
  dialog->setTextFormat(Qt::PlainText);
  dialog->setText(title);
  QFont bold = dialog->font();
  bold.setBold(true);
  // The name is the one Qt gives the label inside its message box. If no such label is found, the
  // title merely stays in the normal weight.
  if (auto* titleLabel = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) titleLabel->setFont(bold);
  dialog->setInformativeText(message);
  QPushButton* destroy = dialog->addButton(action, QMessageBox::DestructiveRole);
  destroy->setObjectName(QStringLiteral("confirm"));
  setTextColor(destroy, Theme::red());
  connect(destroy, &QAbstractButton::clicked, this, run);
  QPushButton* cancel = dialog->addButton(QMessageBox::Cancel);
  cancel->setText(QStringLiteral("Cancel"));
  cancel->setIcon(QIcon());
  // Enter in the freshly opened dialog and Escape both lead to Cancel, so deleting or resetting
  // takes a deliberate choice of the other button.
  dialog->setDefaultButton(cancel);
  dialog->setEscapeButton(cancel);
  return dialog;
}

void SettingsView::confirmResetSettings() {
  // One question at a time: a repeated call raises the open dialog. As with the sheet, the pointer
  // has to become null when the dialog deletes itself.
  if (resetDialog_) {
    resetDialog_->raise();
    return;
  }
  QMessageBox* dialog = confirmation(
      QStringLiteral("Reset Settings"),
      QStringLiteral("All preferences will be restored to their default values. Your tracking data will not be affected."),
      QStringLiteral("Reset to Defaults"), [this] { resetSettingsToDefaults(); });
  // Stored before open(), which does not wait for an answer; a later call already finds the dialog
  // here.
  resetDialog_ = dialog;
  dialog->open();
}

void SettingsView::confirmClearData() {
  if (clearDialog_) {
    clearDialog_->raise();
    return;
  }
  QMessageBox* dialog = confirmation(QStringLiteral("Clear All Data"),
                                     QStringLiteral("This will permanently delete all recorded sessions, summaries, "
                                                    "and score history. This cannot be undone."),
                                     QStringLiteral("Delete Everything"), [this] { clearAllData(); });
  // The answer arrives through the lambda, which ignores the result of clearAllData() because the
  // page itself shows a failure.
  clearDialog_ = dialog;
  dialog->open();
}

// --- Drawing ---

void SettingsView::refresh() {
  const auto showSlider = [this](TintedSlider* slider, QLabel* label, const st::SliderSpec& spec) {
    // Reads the raw number, so that an absent or unusable one can be told apart and replaced by
    // the default. A flush interval of 300 is shown as 120, at the last position, with the label
    // "120s".
    const double value = st::shownSliderValue(services_.store.numberValue(spec.key), spec);
    // Without the blocker, drawing would write. A stored 12.9 has its nearest step at position 2,
    // which stands for 15; the slider's signal would then store 15 over it. Blocked, the store
    // keeps 12.9 and the label, made from the value and not from the position, says "12s".
    const QSignalBlocker block(slider);
    slider->setValue(st::sliderPosition(value, spec));
    label->setText(st::sliderLabel(value));
  };
  showSlider(minSessionSlider_, minSessionLabel_, st::minSessionSlider());
  showSlider(flushSlider_, flushLabel_, st::flushIntervalSlider());
  const auto showSwitch = [](ToggleSwitch* toggle, bool on) {
    // The setters listen to clicked(), which setChecked() does not emit; the blocker holds back
    // toggled() as well.
    const QSignalBlocker block(toggle);
    toggle->setChecked(on);
  };
  showSwitch(launchSwitch_, launchAtLogin());
  showSwitch(weekStartSwitch_, weekStartsMonday());
  showSwitch(focusScoreSwitch_, focusScoreNotify());
  showSwitch(goalAlertsSwitch_, goalAlerts());
  version_->setText(QStringLiteral("Version ") + appVersionString() + QStringLiteral("  \u00B7  Linux desktop"));
  refreshOverrideCount();
}

void SettingsView::refreshOverrideCount() {
  // The text is empty when there are no overrides, and that hides the whole row, symbol included.
  // Two overrides give "2 custom overrides active".
  const QString text = st::overrideCountText(Categorizer::loadCategoryOverrides(services_.store).size());
  overrideCountLabel_->setText(text);
  overrideCountRow_->setVisible(!text.isEmpty());
}

void SettingsView::onStoredValueChanged(const QString& key) {
  // Tested first, so a change of the overrides rereads the count alone and leaves the sliders and
  // switches untouched. Other preference keys redraw the controls, and keys that are no preference
  // are ignored. This may run while a setter is still storing its value, so nothing reached from
  // here should write a preference.
  if (key == st::kCategoryOverridesKey) {
    refreshOverrideCount();
  } else if (Preferences::isPreferenceKey(key)) {
    refresh();
  }
}

void SettingsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Drawn anew: the version and the count are read each time.
  refresh();
}

}  // namespace tamsindor
