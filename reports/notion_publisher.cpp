#include "reports/notion_publisher.h"

namespace tamsindor::reports {

void NotionServicePublisher::sendReport(const WeeklySummary& summary,
                                        const std::vector<FocusScoreHistory>& scoreHistory, const QString& kind,
                                        const QString& rangeLabel, Result done) {
  // No context: the screen's own callback decides whether it still cares, and `done` must run
  // exactly once.
  service_.sendReport(summary, scoreHistory, kind, rangeLabel, nullptr,
                     [done = std::move(done)](const NotionResult<NotionService::Sent>& result) {
                       if (result.ok()) {
                         done(std::nullopt);
                       } else {
                         done(result.error().description());
                       }
                     });
}

}  // namespace tamsindor::reports
