#pragma once
// The three desktop widgets and how each draws a FocusEntry: small (the score ring), medium (the
// ring and three of today's numbers) and large (the score, the week's daily scores as bars and
// three of today's numbers). Plain drawing on any QPainter (the window, an image).
#include <QImage>
#include <QLocale>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/date.h"
#include "widget/focus_entry.h"

class QPainter;
class QRectF;

namespace tamsindor {

enum class WidgetFamily { small, medium, large };

struct WidgetKind {
  WidgetFamily family;
  QString name;         // the command-line name: "small", "medium", "large"
  QString kind;         // "TamsindorSmall", ...
  QString displayName;  // "Focus Score", ...
  QString description;
  QSize size;           // in logical pixels
};

const WidgetKind& widgetKind(WidgetFamily family);
// By command-line name, case-insensitive; none for any other text.
std::optional<WidgetFamily> widgetFamilyFromName(QStringView name);

// Draws the widget of `family` for `entry` filling `bounds`; `now` decides whether the entry's
// date reads as today.
void paintWidget(QPainter& painter, const QRectF& bounds, WidgetFamily family, const FocusEntry& entry, Date now);
// The widget at its size as an image for a screen of `devicePixelRatio`.
QImage renderWidget(WidgetFamily family, const FocusEntry& entry, Date now, qreal devicePixelRatio = 1.0);

// What the widget says to assistive technology and in its window title:
// "Focus Score: 76 out of 100, Great", or "Focus Score: No data yet".
QString widgetAccessibleText(WidgetFamily family, const FocusEntry& entry);

// The texts the views compute, for tests and for the drawing alike.
// "Today" when `date` is on `now`'s day, else the date as "MMM d".
QString dayLabelText(Date date, Date now);
// "76 — Great" with data, "No data yet" without.
QString scoreLineText(const FocusEntry& entry);
// "Updated 3:45 PM" (the locale's short time) for a date of today, else "MMM d".
QString updateLineText(Date date, Date now);
// The narrow weekday name of `day` in `locale` ("M" for a Monday in English, "L" in French);
// the English one where the locale's has no letter (the C locale numbers its days, 1 for Monday).
QString narrowWeekdayText(Date day, const QLocale& locale = QLocale());

}  // namespace tamsindor
