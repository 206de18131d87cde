#pragma once
// What the Reports screen asks of the world outside it: the chooser that asks the user where an
// export goes, and the publisher that sends a report to Notion. Both answer through a callback
// on the main thread, so the screen never blocks on them and stays usable meanwhile.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/model.h"

class QWidget;

namespace tamsindor::reports {

class SaveChooser {
 public:
  using Answer = std::function<void(std::optional<QString> destination)>;
  virtual ~SaveChooser() = default;

  // Asks where to save a file, proposing `suggestedName`. `done` hears the chosen path, or none
  // when the user cancels; it is called at most once, on the main thread, and not at all once
  // `parent` is gone.
  virtual void chooseDestination(QWidget* parent, const QString& suggestedName, Answer done) = 0;

  // The process-wide chooser: the desktop's file dialog unless one was installed.
  static SaveChooser& shared();
  // Installs `chooser` (not owned; nullptr restores the file dialog).
  static void setShared(SaveChooser* chooser);
};

// The file types a save dialog offers for `suggestedName`: its own type first ("CSV files
// (*.csv)", "PDF documents (*.pdf)"), then "All Files (*)", which alone is offered for any other.
QStringList saveNameFilters(const QString& suggestedName);

// The save chooser of the desktop: a window-modal file dialog in save mode, which offers the
// file's own type first (saveNameFilters), confirms before replacing a file and starts in the
// folder of the previous save.
class FileDialogSaveChooser final : public SaveChooser {
 public:
  void chooseDestination(QWidget* parent, const QString& suggestedName, Answer done) override;
};

// Sends a report to the user's Notion database.
class NotionPublisher {
 public:
  // None on success, else the error's description as the user should read it.
  using Result = std::function<void(std::optional<QString> error)>;
  virtual ~NotionPublisher() = default;

  // Creates the page of `summary` in the database stored under "notion.databaseID", with the
  // token of the keychain. `kind` is "Weekly", "Monthly" or "Custom"; `rangeLabel` the days the
  // report covers. `done` runs once on the main thread when the send has ended.
  virtual void sendReport(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& scoreHistory,
                          const QString& kind, const QString& rangeLabel, Result done) = 0;

  // The installed publisher, or nullptr while there is none.
  static NotionPublisher* shared();
  // Installs `publisher` (not owned; nullptr removes it).
  static void setShared(NotionPublisher* publisher);
};

// Where the Notion connection names its database; empty or absent when none is chosen.
inline constexpr const char* kNotionDatabaseIDKey = "notion.databaseID";
// What a send says when no publisher can reach Notion.
QString notionNotConfiguredText();

}  // namespace tamsindor::reports
