#include "reports/report_services.h"

namespace tamsindor::reports {

namespace {

NotionPublisher* installedPublisher = nullptr;

}  // namespace

NotionPublisher* NotionPublisher::shared() { return installedPublisher; }

void NotionPublisher::setShared(NotionPublisher* publisher) { installedPublisher = publisher; }

QString notionNotConfiguredText() {
  return QStringLiteral("Notion integration not configured. Add your token in Settings.");
}

}  // namespace tamsindor::reports
