#pragma once
// Small building blocks the Today and Focus Score screens share: labels in the screens' fonts
// and colours, single-line and few-line texts that elide, rounded backdrops, buttons laid out like
// any widget, and bars whose fill springs to a new length. The symbol view and the rule all
// surfaces share are in shell/components/primitives.h.
#include <QColor>
#include <QDate>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QAbstractButton>
#include <QWidget>

#include "platform/date.h"

class QLabel;
class QScrollArea;
class QVariantAnimation;

namespace tamsindor {
class SymbolView;
}  // namespace tamsindor

namespace tamsindor::kit {

// A plain-text label: the system font at `pointSize` in `weight`, in `color`.
QLabel* makeLabel(const QString& text, double pointSize, QFont::Weight weight, const QColor& color,
                  bool rounded = false, QWidget* parent = nullptr);

// One line of plain text, cut with an ellipsis when it does not fit. Text from other programs
// (application names) goes here: it is never read as markup.
class ElidedLabel : public QWidget {
  Q_OBJECT

 public:
  ElidedLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  // What is drawn at the current width.
  QString shownText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_;
};

// Plain text wrapped onto at most `maxLines` lines; the last line ends in an ellipsis when the
// text needs more. Its height follows its width.
class LimitedTextLabel : public QWidget {
  Q_OBJECT

 public:
  LimitedTextLabel(const QString& text, const QFont& font, const QColor& color, int maxLines,
                   QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  int maxLines() const { return maxLines_; }
  // The lines drawn at `width`.
  QStringList linesForWidth(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_;
  int maxLines_;
};

// A rounded rectangle (or capsule) behind whatever layout the owner gives it, with an optional
// 1-px outline over the fill.
class Backdrop : public QWidget {
  Q_OBJECT

 public:
  // A negative `cornerRadius` draws a capsule (half the height).
  Backdrop(QColor fill, double cornerRadius, QColor outline = QColor(), QWidget* parent = nullptr);

  const QColor& fill() const { return fill_; }
  void setFill(const QColor& fill);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  double cornerRadius_;
  QColor outline_;
};

// A symbol in `color` centred on a disc of that colour at 15% opacity, `diameter` across. The
// symbol's view is handed back through `symbolView` when asked for.
Backdrop* tintedSymbolDisc(const QString& symbol, const QColor& color, double pointSize, int diameter,
                           QWidget* parent = nullptr, SymbolView** symbolView = nullptr);

// A plain button whose label is whatever layout the owner gives it (a symbol and a text, say),
// optionally on a rounded fill with a 1-px outline. The label's widgets let the pointer through.
class LayoutButton : public QAbstractButton {
  Q_OBJECT

 public:
  // An invalid `fill` draws no backdrop; an invalid `outline` no outline.
  LayoutButton(QColor fill, double cornerRadius, QColor outline = QColor(), QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  QColor fill_;
  double cornerRadius_;
  QColor outline_;
};

// A track filling the widget with a fill from the leading edge of `fraction` of its width (not
// capped: a fill longer than the track is cut at the widget's edge). A new fraction can spring
// there, like a damped spring of the given response (seconds) and damping fraction.
class SpringBar : public QWidget {
  Q_OBJECT

 public:
  SpringBar(QColor track, QColor fill, int height, double cornerRadius, double response, double damping,
            QWidget* parent = nullptr);

  // The length aimed at, as a fraction of the width (a value that is not finite or below 0
  // counts as 0).
  double fraction() const { return target_; }
  // The length drawn now.
  double shownFraction() const { return shown_; }
  void setFraction(double fraction, bool animate);
  void setFillColor(const QColor& fill);
  const QColor& fillColor() const { return fill_; }
  bool isAnimating() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor track_;
  QColor fill_;
  double cornerRadius_;
  double response_;
  double damping_;
  double start_ = 0.0;
  double target_ = 0.0;
  double shown_ = 0.0;
  QVariantAnimation* animation_;
};

// Puts `page` in a scroll area that fills `view` and scrolls up and down only, `view` and the
// area's viewport painted in the screens' background colour. Returns the scroll area.
QScrollArea* fillWithScrollPage(QWidget* view, QWidget* page);

// The local date in the user's locale with weekday, day, month and year ("Tuesday, December 15,
// 2026" in U.S. English).
QString fullDateText(Date date, const QLocale& locale = QLocale());
// The local date in the locale's abbreviated style without time ("Dec 15, 2026" in U.S. English).
QString abbreviatedDateText(Date date, const QLocale& locale = QLocale());

}  // namespace tamsindor::kit
