#pragma once
// The reports screen's way to Notion: publishes through a NotionService (the application's own,
// made where the program starts) and turns its outcome into the screen's result.
#include "reports/notion_service.h"
#include "reports/report_services.h"

namespace tamsindor::reports {

class NotionServicePublisher final : public NotionPublisher {
 public:
  // `service` must outlive the publisher.
  explicit NotionServicePublisher(NotionService& service) : service_(service) {}

  void sendReport(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& scoreHistory,
                  const QString& kind, const QString& rangeLabel, Result done) override;

 private:
  NotionService& service_;
};

}  // namespace tamsindor::reports
