/*
 * Supplies the fixed message that sends the user to Settings for a token.
 */
#include "reports/report_services.h"

namespace tamsindor::reports {

QString notionNotConfiguredText() {
  return QStringLiteral("Notion integration not configured. Add your token in Settings.");
}

}  // namespace tamsindor::reports
