#pragma once
// Small pieces the shell and the screens share: plain-text labels in a colour, a symbol of the
// icon registry drawn in a box or shown as a widget, a 1-px rule, and the rounded panel painted
// behind cards, read-outs and backdrops.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QPainter;

namespace tamsindor {

// Sets the colour `widget` draws its text in: a label reads WindowText, an editor Text and a
// button ButtonText, so all three are set.
void setTextColor(QWidget* widget, const QColor& color);
// A label of plain text (never read as markup) in `font` and `color`.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// Clicks `button` when `event` is Enter or Return without a modifier, as Space does, and says
// whether it did (a custom button's key handler calls it first).
bool clickOnEnter(QAbstractButton& button, const QKeyEvent& event);

// Draws the symbol `name` at the size that goes with text of `pointSize` points, centred in `box`.
void drawSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color, double pointSize,
                qreal devicePixelRatio);

// The shape of a rounded panel filling `rect`. An `outlined` panel is inset by half a pixel, so
// that a 1-px outline stroked along it lies on the panel's edge, inside `rect`. The corner radius
// is held to half the smaller side; a negative one makes a capsule.
QPainterPath roundedPanelShape(const QRectF& rect, double cornerRadius, bool outlined);
// Fills that shape with `fill` and, when `outline` is valid, strokes a 1-px outline in it over
// the fill.
void paintRoundedPanel(QPainter& painter, const QRectF& rect, double cornerRadius, const QBrush& fill,
                       const QColor& outline);

// A symbol of the icon registry at the size that goes with text of `pointSize` points, centred in
// a box `frameWidth` wide (at least as wide as the symbol). It lets the pointer through.
class SymbolView : public QWidget {
  Q_OBJECT

 public:
  SymbolView(QString symbolName, QColor color, double pointSize, int frameWidth = 0, QWidget* parent = nullptr);

  const QString& symbolName() const { return symbolName_; }
  const QColor& color() const { return color_; }
  void setSymbol(const QString& symbolName, const QColor& color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbolName_;
  QColor color_;
  int side_;
  int frameWidth_;
};

// A 1-px line in Theme::border: across the full width (horizontal) or one pixel wide and, when
// `length` is above 0, `length` high (vertical).
class Rule : public QWidget {
  Q_OBJECT

 public:
  Rule(Qt::Orientation orientation, int length = 0, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tamsindor
