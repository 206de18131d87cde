#pragma once
// The content of the settings screen's Notion card: paste an internal integration secret, test
// it, pick one of the databases shared with the integration and save the choice; once saved,
// where reports go and a way to disconnect. The network and the keyring belong to NotionService;
// the rows keep the chosen database's name under "notion.databaseName" and the rest in memory.
//
// The connected state needs a stored token as well as a stored database: a save the keyring
// refuses stays on the picker with the secret still in the field and the keyring's message
// underneath, and a database id left without a token (the keyring lost or refused it) is not
// shown as connected.
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "reports/notion_service.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace tamsindor {

namespace kit {
class LayoutButton;
}  // namespace kit

class NotionSettingsRows : public QWidget {
  Q_OBJECT

 public:
  enum class State { checking, notConnected, picking, connected };

  // `service` must outlive the rows; the database's name is kept in its store.
  explicit NotionSettingsRows(reports::NotionService& service, QWidget* parent = nullptr);

  State state() const;
  // The stored preferences ("" while absent).
  QString databaseID() const;
  QString databaseName() const;
  const std::vector<reports::NotionDatabase>& databases() const { return databases_; }
  QString pickedID() const { return pickedID_; }
  bool isWorking() const { return isWorking_; }
  // A keyring operation (the stored-token check, a save, a disconnect) has not answered yet.
  bool isWaitingForKeyring() const { return keyringBusy_; }
  std::optional<QString> error() const { return error_; }

  // The four actions.
  void connectNotion();
  // `truncated`: the listing stopped before Notion's last page; the picker then says so.
  void applyDatabases(const std::vector<reports::NotionDatabase>& databases, bool truncated = false);
  void saveNotionDatabase();
  void disconnectNotion();

  // The parts as shown, for tests.
  QLabel* explanationLabel() const { return explanation_; }
  QLineEdit* tokenField() const { return tokenField_; }
  kit::LayoutButton* connectButton() const { return connect_; }
  QComboBox* databasePicker() const { return picker_; }
  kit::LayoutButton* saveButton() const { return save_; }
  QLabel* listNoteLabel() const { return listNote_; }
  QLabel* connectedLabel() const { return connectedLabel_; }
  kit::LayoutButton* disconnectButton() const { return disconnect_; }
  // The error line: one line, cut with "…" to its width; the whole message is its tool tip and
  // accessible name.
  QLabel* errorLabel() const { return errorLabel_; }

 private:
  reports::NotionService& service() const { return service_; }
  // Whether the keyring holds a token, asked once when a database id is stored.
  void checkStoredToken();
  // Shows the state and the error line as they stand now.
  void refresh();

  reports::NotionService& service_;
  std::vector<reports::NotionDatabase> databases_;
  bool databasesTruncated_ = false;
  QString pickedID_;
  bool isWorking_ = false;
  // A keyring operation is waiting for its answer: every button is off until it comes.
  bool keyringBusy_ = false;
  std::optional<bool> tokenStored_;
  std::optional<QString> error_;

  QWidget* notConnectedRow_ = nullptr;
  QLabel* explanation_ = nullptr;
  QLineEdit* tokenField_ = nullptr;
  kit::LayoutButton* connect_ = nullptr;
  QWidget* pickingRow_ = nullptr;
  QComboBox* picker_ = nullptr;
  kit::LayoutButton* save_ = nullptr;
  QLabel* listNote_ = nullptr;
  QWidget* connectedRow_ = nullptr;
  QLabel* connectedLabel_ = nullptr;
  kit::LayoutButton* disconnect_ = nullptr;
  QLabel* errorLabel_ = nullptr;  // a one-line label (see notion_rows.cpp)
};

}  // namespace tamsindor
