#pragma once
// The e-mail report: the range's summary as a plain-text message that opens, unaddressed, in
// the user's mail program. Nothing is sent by this program.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

#include "core/model.h"

namespace tamsindor {
class Desktop;
}

namespace tamsindor::reports {

// The message text: line feeds, no final line feed. `kind` is the report kind ("Weekly",
// "Monthly", "Custom"), `rangeLabel` the days it covers.
QString makeEmailBody(const WeeklySummary& summary, const QString& kind, const QString& rangeLabel);

// "Tamsindor <kind> Report — Score <score>".
QString emailSubject(const WeeklySummary& summary, const QString& kind);

// The UTF-8 bytes of `value` with every character but ASCII letters, digits and
// -._~!$'()*,;:@/ written as %XX, so that it stands as one query value.
QByteArray percentEncodeQueryValue(const QString& value);

// "mailto:<recipient>?subject=...&body=..." with both values percent-encoded; an invalid
// address when the parts do not form one.
QUrl emailReportUrl(const QString& recipient, const WeeklySummary& summary, const QString& kind,
                    const QString& rangeLabel);

// Opens the new message through `desktop`. `done` hears once whether a program took it (false:
// no mail program is set up, or the address is invalid). The address carries the whole report,
// so Qt's own complaints that would quote it are kept out of the log while it is handed over.
void openEmailReport(Desktop& desktop, const QString& recipient, const WeeklySummary& summary, const QString& kind,
                     const QString& rangeLabel, std::function<void(bool opened)> done);

}  // namespace tamsindor::reports
