#pragma once
// The publisher that sends a report to Notion, as the Reports screen asks for it. It answers
// through a callback on the main thread, so the screen never blocks on it and stays usable
// meanwhile. The save chooser is the screen's own (screens/reports/save_chooser.h).
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/model.h"

namespace tamsindor::reports {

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
};

// Where the Notion connection names its database; empty or absent when none is chosen.
inline constexpr const char* kNotionDatabaseIDKey = "notion.databaseID";
// What a send says when no publisher can reach Notion.
QString notionNotConfiguredText();

}  // namespace tamsindor::reports
