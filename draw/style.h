#pragma once
// Fonts, colour helpers and the dark widget palette that every screen shares.
//
// Sizes are in design points, as the screens give them; a design point is one logical pixel, for
// text as for layout. Inside a QWidget member function call these as
// tamsindor::font(...), since QWidget::font() hides the free function.
#include <QColor>
#include <QFont>

class QApplication;
class QPaintDevice;
class QPainter;

namespace tamsindor {

// The application font at `pointSize` points in `weight`. `rounded` asks for the rounded design of
// the system font; this desktop has none, so it is the same font (kept as a parameter so that
// callers say what they mean and a rounded family can be slotted in at one place).
QFont font(double pointSize, QFont::Weight weight = QFont::Normal, bool rounded = false);

// The same font sized for drawing with `painter` in its own coordinates: a point is one unit,
// whatever the device's resolution (a PDF page, an image, a window). Text drawn this way keeps its
// size relative to the shapes drawn around it.
QFont painterFont(const QPainter& painter, double pointSize, QFont::Weight weight = QFont::Normal,
                  bool rounded = false);
// The same for drawing on `device` (a null device counts as a 96-dpi screen).
QFont deviceFont(const QPaintDevice* device, double pointSize, QFont::Weight weight = QFont::Normal,
                 bool rounded = false);

// `color` with its opacity multiplied by `opacity` (the result held to 0...1).
QColor withOpacity(const QColor& color, double opacity);
// `color` with its opacity set to `alpha`, whatever it was.
QColor withAlpha(const QColor& color, double alpha);

// The dark colour scheme from Theme for every widget of `app`, under the Fusion style (which draws
// with the palette; platform styles may not), with the application's own hover help and a
// focus ring for keyboard navigation.
void applyDarkPalette(QApplication& app);

}  // namespace tamsindor
