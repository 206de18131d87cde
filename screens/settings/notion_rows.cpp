/*
 * Builds three alternative rows and an error line, and switches between the rows as the user
 * pastes a secret, picks a database, saves and disconnects. No current row is stored: state()
 * works it out from the stored database id, tokenStored_ and databases_, and refresh() repaints
 * from that. The asynchronous actions set isWorking_ or keyringBusy_, refresh, call the service
 * and finish in a callback that clears the flag and refreshes again. A new path that changes these
 * members has to end in refresh() too, or the old row stays on screen.
 */
#include "screens/settings/notion_rows.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme.h"
#include "platform/defaults.h"
#include "screens/settings/settings_parts.h"
#include "shell/components/primitives.h"
#include "draw/style.h"

namespace tamsindor {

using reports::NotionDatabase;
using reports::NotionResult;
using reports::NotionService;

namespace {

const QString kDatabaseNameKey = QString::fromLatin1(NotionService::kDatabaseNameKey);

QWidget* row(QWidget* parent, QHBoxLayout** layout) {
  auto* widget = new QWidget(parent);
  *layout = new QHBoxLayout(widget);
  (*layout)->setContentsMargins(0, 0, 0, 0);
  (*layout)->setSpacing(10);
  return widget;
}

// The layout buttons draw no disabled look of their own: a disabled one is shown faded.
void setButtonEnabled(QWidget* button, bool enabled) {
  button->setEnabled(enabled);
  if (enabled) {
    button->setGraphicsEffect(nullptr);
    return;
  }
  // refresh() runs on each change in the secret field; a button that is already faded keeps its
  // effect rather than getting a new one.
  if (button->graphicsEffect() == nullptr) {
    auto* fade = new QGraphicsOpacityEffect(button);
    fade->setOpacity(0.45);
    button->setGraphicsEffect(fade);
  }
}

// The error line. It stays one line whatever the message, cut with "…" to the room it has, so
// that a long message (an answer quoted from Notion) never pushes the settings card apart; the
// whole message is its tool tip and what a screen reader reads.
class OneLineLabel final : public QLabel {
 public:
  explicit OneLineLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Its width comes from the layout, never from the message.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }

  void setMessage(const QString& message) {
    message_ = message;
    setAccessibleName(message);
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    fit();
  }

 private:
  // Cuts message_ anew from the full text each time, so a label that grows shows more of it again.
  // The tool tip is filled when the text was cut and empty when it fits.
  void fit() {
    const QString shown = fontMetrics().elidedText(message_, Qt::ElideRight, std::max(0, contentsRect().width()));
    if (shown != text()) setText(shown);
    setToolTip(shown == message_ ? QString() : message_);
  }

  QString message_;
};

void setButtonTitle(kit::LayoutButton* button, const QString& title) {
  button->setText(title);
  button->setAccessibleName(title);
  if (QLabel* label = settingsparts::buttonLabel(button)) label->setText(title);
}

}  // namespace

NotionSettingsRows::NotionSettingsRows(NotionService& service, QWidget* parent)
    : QWidget(parent), service_(service) {
  setObjectName(QStringLiteral("notionSettingsRows"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  // Not connected: the explanation, the secret and "Connect".
  notConnectedRow_ = new QWidget(this);
  auto* notConnected = new QVBoxLayout(notConnectedRow_);
  notConnected->setContentsMargins(0, 0, 0, 0);
  notConnected->setSpacing(10);
  explanation_ = makeLabel(
      QStringLiteral("Paste an internal integration secret and share a database with it. The database needs Name, "
                     "Focus Score, Week Start, Deep Work (hrs) and Context Switches columns."),
      tamsindor::font(11), Theme::textTertiary(), notConnectedRow_);
  explanation_->setWordWrap(true);
  notConnected->addWidget(explanation_);
  QHBoxLayout* secretLayout = nullptr;
  QWidget* secretRow = row(notConnectedRow_, &secretLayout);
  tokenField_ = new QLineEdit(secretRow);
  tokenField_->setObjectName(QStringLiteral("notionToken"));
  // A password field: the secret is never shown, copied out or offered to input methods.
  tokenField_->setEchoMode(QLineEdit::Password);
  tokenField_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
  tokenField_->setContextMenuPolicy(Qt::NoContextMenu);
  tokenField_->setPlaceholderText(QStringLiteral("Integration secret"));
  tokenField_->setAccessibleName(QStringLiteral("Integration secret"));
  tokenField_->setFont(tamsindor::font(13));
  secretLayout->addWidget(tokenField_, 1);
  connect_ = settingsparts::actionButton(QStringLiteral("Connect"), Theme::blue(), secretRow);
  connect_->setObjectName(QStringLiteral("notionConnect"));
  secretLayout->addWidget(connect_);
  notConnected->addWidget(secretRow);
  column->addWidget(notConnectedRow_);

  // Picking: the shared databases and "Save", and under them a note when the list is partial.
  pickingRow_ = new QWidget(this);
  auto* picking = new QVBoxLayout(pickingRow_);
  picking->setContentsMargins(0, 0, 0, 0);
  picking->setSpacing(6);
  QHBoxLayout* pickingLayout = nullptr;
  QWidget* pickerRow = row(pickingRow_, &pickingLayout);
  picking->addWidget(pickerRow);
  // Created under pickingRow_, but adding them to pickingLayout moves this label, the combo box
  // and "Save" into pickerRow, the widget that carries the layout.
  auto* pickerLabel = makeLabel(QStringLiteral("Database"), tamsindor::font(13), Theme::textPrimary(), pickingRow_);
  pickingLayout->addWidget(pickerLabel);
  picker_ = new QComboBox(pickingRow_);
  picker_->setObjectName(QStringLiteral("notionDatabase"));
  picker_->setAccessibleName(QStringLiteral("Database"));
  picker_->setFont(tamsindor::font(13));
  pickerLabel->setBuddy(picker_);
  pickingLayout->addWidget(picker_, 1);
  save_ = settingsparts::actionButton(QStringLiteral("Save"), Theme::blue(), pickingRow_);
  save_->setObjectName(QStringLiteral("notionSave"));
  pickingLayout->addWidget(save_);
  listNote_ = makeLabel(QString(), tamsindor::font(11), Theme::textTertiary(), pickingRow_);
  listNote_->setObjectName(QStringLiteral("notionListNote"));
  listNote_->setWordWrap(true);
  picking->addWidget(listNote_);
  column->addWidget(pickingRow_);

  // Connected: where reports go and "Disconnect".
  QHBoxLayout* connectedLayout = nullptr;
  connectedRow_ = row(this, &connectedLayout);
  connectedLayout->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), Theme::green(), 13, 0, connectedRow_));
  connectedLabel_ = makeLabel(QString(), tamsindor::font(13), Theme::textPrimary(), connectedRow_);
  connectedLabel_->setWordWrap(true);
  connectedLayout->addWidget(connectedLabel_, 1);
  disconnect_ = settingsparts::textButton(QStringLiteral("Disconnect"), tamsindor::font(12, QFont::DemiBold),
                                          Theme::red(), QColor(), 0, QColor(), 4, 2, connectedRow_);
  disconnect_->setObjectName(QStringLiteral("notionDisconnect"));
  connectedLayout->addWidget(disconnect_);
  column->addWidget(connectedRow_);

  errorLabel_ = new OneLineLabel(this);
  errorLabel_->setFont(tamsindor::font(11));
  setTextColor(errorLabel_, Theme::red());
  errorLabel_->setObjectName(QStringLiteral("notionError"));
  errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(errorLabel_);

  QObject::connect(tokenField_, &QLineEdit::textChanged, this, &NotionSettingsRows::refresh);
  QObject::connect(connect_, &QAbstractButton::clicked, this, &NotionSettingsRows::connectNotion);
  // `activated` fires for a choice by the user and not for changes made in code, so
  // applyDatabases(), which fills the box itself, has to set pickedID_ on its own.
  QObject::connect(picker_, &QComboBox::activated, this, [this](int index) {
    pickedID_ = picker_->itemData(index).toString();
    refresh();
  });
  QObject::connect(save_, &QAbstractButton::clicked, this, &NotionSettingsRows::saveNotionDatabase);
  QObject::connect(disconnect_, &QAbstractButton::clicked, this, &NotionSettingsRows::disconnectNotion);

  // Without a stored id the keyring is not asked, and tokenStored_ is settled as false at once.
  // With one it stays empty, which state() reports as checking.
  if (databaseID().isEmpty()) {
    tokenStored_ = false;
  } else {
    // The keyring is asked once the page is up; until it answers, the rows say "checking".
    QTimer::singleShot(0, this, &NotionSettingsRows::checkStoredToken);
  }
  refresh();
}

QString NotionSettingsRows::databaseID() const { return service().storedDatabaseID().value_or(QString()); }
QString NotionSettingsRows::databaseName() const { return service().storedDatabaseName(); }

// A stored id is looked at first, so databases_ left over from picking does not bring the picker
// back once a save has succeeded. If the token is known to be missing, the id counts for nothing:
// with an id stored, tokenStored_ false and two databases listed the result is picking, and with
// none listed it is notConnected.
NotionSettingsRows::State NotionSettingsRows::state() const {
  if (!databaseID().isEmpty()) {
    if (!tokenStored_.has_value()) return State::checking;
    if (*tokenStored_) return State::connected;
  }
  return databases_.empty() ? State::notConnected : State::picking;
}

void NotionSettingsRows::checkStoredToken() {
  if (keyringBusy_ || databaseID().isEmpty() || tokenStored_.has_value()) return;
  keyringBusy_ = true;
  refresh();
  service().readToken(this, [this](const reports::NotionTokenResult& read) {
    keyringBusy_ = false;
    tokenStored_ = read.token.has_value();
    // An empty error is taken as an answer that no token is there and gets its own wording;
    // otherwise the message from the read is shown. The database id stays stored either way, but
    // no longer counts as connected.
    if (!read.token) {
      error_ = read.error.isEmpty()
                   ? QStringLiteral("The Notion secret is no longer in the keyring. Connect again to keep sending reports.")
                   : read.error;
    }
    refresh();
  });
}

// Sends the secret in the field to the service and waits for the list of databases. The guard
// drops a second call while a request or a keyring operation is pending.
void NotionSettingsRows::connectNotion() {
  if (isWorking_ || keyringBusy_ || tokenField_->text().isEmpty()) return;
  isWorking_ = true;
  error_.reset();
  refresh();
  service().connectAndListDatabases(
      tokenField_->text(), this, [this](const NotionResult<reports::NotionDatabaseList>& result) {
        if (result.ok()) {
          applyDatabases(result.value().databases, result.value().truncated);
          return;
        }
        error_ = result.error().description();
        isWorking_ = false;
        refresh();
      });
}

// Fills the picker from a listing and selects the first database, keeping pickedID_ and the box's
// index in step. After an empty listing there is nothing to pick, so the message appears under the
// secret field, whose text is kept for another try.
void NotionSettingsRows::applyDatabases(const std::vector<NotionDatabase>& databases, bool truncated) {
  databases_ = databases;
  databasesTruncated_ = truncated;
  if (!databases_.empty()) {
    pickedID_ = databases_.front().id;
  } else {
    pickedID_.clear();
    error_ = QStringLiteral("No databases are shared with this integration yet.");
  }
  picker_->clear();
  for (const NotionDatabase& database : databases_) picker_->addItem(database.name, database.id);
  picker_->setCurrentIndex(databases_.empty() ? -1 : 0);
  isWorking_ = false;
  refresh();
}

void NotionSettingsRows::saveNotionDatabase() {
  if (keyringBusy_ || pickedID_.isEmpty()) return;
  keyringBusy_ = true;
  refresh();
  // The callback works with this copy, so the name it stores belongs to the id that was saved even
  // if pickedID_ has changed by then.
  const QString id = pickedID_;
  service().saveConfiguration(tokenField_->text(), id, this, [this, id](const reports::NotionStoreResult& saved) {
    keyringBusy_ = false;
    if (!saved.ok) {
      // Nothing was stored: the picker and the secret stay for another try.
      error_ = saved.error;
      refresh();
      return;
    }
    // The name is written here, once the service has reported success. An id not found in
    // databases_ stores an empty name, which refresh() shows as "your database".
    QString name;
    for (const NotionDatabase& database : databases_) {
      if (database.id == id) {
        name = database.name;
        break;
      }
    }
    service().store().set(kDatabaseNameKey, name);
    // Both are set before the field is cleared: clear() on a filled field emits textChanged, which
    // runs refresh() at once, and that pass should already see the saved state.
    tokenStored_ = true;
    error_.reset();
    tokenField_->clear();
    refresh();
  });
}

// The stored id and name, the listing and the secret are dropped whether or not the keyring
// removed the token. A failed removal thus also ends at notConnected, with its message in the
// error line.
void NotionSettingsRows::disconnectNotion() {
  if (keyringBusy_) return;
  keyringBusy_ = true;
  refresh();
  service().disconnect(this, [this](const reports::NotionStoreResult& removed) {
    keyringBusy_ = false;
    Defaults& defaults = service().store();
    defaults.set(QString::fromLatin1(NotionService::kDatabaseIDKey), QString());
    defaults.set(kDatabaseNameKey, QString());
    databases_.clear();
    databasesTruncated_ = false;
    picker_->clear();
    tokenField_->clear();
    tokenStored_ = false;
    if (!removed.ok) error_ = removed.error;
    refresh();
  });
}

// Repaints from the members and the stored preferences and changes neither, so it may be called
// more than once without harm. While the state is checking, none of the three rows is visible.
void NotionSettingsRows::refresh() {
  const State current = state();
  notConnectedRow_->setVisible(current == State::notConnected);
  pickingRow_->setVisible(current == State::picking);
  connectedRow_->setVisible(current == State::connected);

  setButtonTitle(connect_, isWorking_ ? QStringLiteral("Connecting\u2026") : QStringLiteral("Connect"));
  // The three buttons follow the same conditions as the guards at the top of their handlers;
  // change both together.
  setButtonEnabled(connect_, !keyringBusy_ && !isWorking_ && !tokenField_->text().isEmpty());
  setButtonEnabled(save_, !keyringBusy_ && !pickedID_.isEmpty());
  setButtonEnabled(disconnect_, !keyringBusy_);
  picker_->setEnabled(!keyringBusy_);

  const QString name = databaseName();
  connectedLabel_->setText(QStringLiteral("Sending reports to ") +
                           (name.isEmpty() ? QStringLiteral("your database") : name));

  // A partial list is not presented as the whole.
  listNote_->setText(QStringLiteral("Showing the first %1 databases; more are shared with this integration.")
                         .arg(databases_.size()));
  listNote_->setVisible(databasesTruncated_ && !databases_.empty());

  // The cast holds because the constructor puts a OneLineLabel in errorLabel_, which the header
  // declares as a plain QLabel; another class there would make this undefined behaviour.
  static_cast<OneLineLabel*>(errorLabel_)->setMessage(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
}

}  // namespace tamsindor
