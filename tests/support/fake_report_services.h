#pragma once
// A save chooser that records each question and answers only when the test says so, and a
// Notion publisher that records each send and answers the same way.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "reports/report_services.h"
#include "screens/reports/save_chooser.h"

namespace tamsindor::testing {

class FakeSaveChooser final : public reports::SaveChooser {
 public:
  struct Request {
    QString suggestedName;
    Answer done;
    bool answered = false;
  };
  void chooseDestination(QWidget*, const QString& suggestedName, Answer done) override {
    requests.push_back({suggestedName, std::move(done), false});
  }
  // Answers question `index` with `destination` (none: the user cancelled).
  void answer(size_t index, std::optional<QString> destination) {
    Request& request = requests.at(index);
    request.answered = true;
    Answer done = request.done;
    done(std::move(destination));
  }
  size_t open() const {
    size_t count = 0;
    for (const Request& r : requests) count += r.answered ? 0 : 1;
    return count;
  }
  std::vector<Request> requests;
};

class FakeNotionPublisher final : public reports::NotionPublisher {
 public:
  struct Send {
    WeeklySummary summary;
    std::vector<FocusScoreHistory> history;
    QString kind;
    QString rangeLabel;
    Result done;
  };
  void sendReport(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& history, const QString& kind,
                  const QString& rangeLabel, Result done) override {
    sends.push_back({summary, history, kind, rangeLabel, std::move(done)});
  }
  std::vector<Send> sends;
};

}  // namespace tamsindor::testing
