#pragma once
// The symbol registry: small line icons of our own, keyed by the symbol names the screens use
// ("brain.head.profile", "checkmark.circle.fill", ...), drawn in any colour at any size.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace tamsindor {

// The symbol `symbolName` in `color`, sharp at every size and device pixel ratio it is drawn at
// (the disabled mode fades the colour). An unknown name gives a neutral placeholder glyph.
QIcon symbolIcon(const QString& symbolName, const QColor& color);

// The tray's icon: the application's tile (the focus gradient inside a dark rim) under the
// symbol in white, so that it stands out on light and dark panels alike.
QIcon trayIcon();

// The symbol as a pixmap of `size` by `size` logical pixels for a screen of `devicePixelRatio`.
// An unknown name gives the placeholder glyph; a size of 0 or less gives a null pixmap.
QPixmap symbolPixmap(const QString& symbolName, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// Draws the symbol as shapes (never an image), centred in `box` at the side of its smaller edge:
// its ink in `color`, the details cut into it in `cutColor` (the colour behind the symbol). For
// drawings that must stay vector, like a PDF page.
void paintSymbolShapes(QPainter& painter, const QRectF& box, const QString& symbolName, const QColor& color,
                       const QColor& cutColor);

// The side in logical pixels of a symbol set beside text of `pointSize` points.
int symbolPixelSize(double pointSize);

// Whether `symbolName` has a drawing of its own (not the placeholder).
bool hasSymbol(const QString& symbolName);
// Every registered symbol name, in the registry's order.
QStringList symbolNames();
// The resource holding the drawing of `symbolName`, or an empty text for an unknown name.
QString symbolResourcePath(const QString& symbolName);

}  // namespace tamsindor
