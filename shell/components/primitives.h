#pragma once
// Small pieces the shell and the screens share: plain-text labels in a colour, a symbol of the
// icon registry shown as a widget and a 1-px rule. The rounded panel and the drawn symbol are
// in draw/panel.h, which the PDF pages paint with too.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "draw/panel.h"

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
