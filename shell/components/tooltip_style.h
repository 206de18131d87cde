#pragma once
// The application's one tooltip look: a rounded panel on the alternate surface with a hairline
// border, as the charts' read-outs have it. The hover help of every widget (its toolTip()) and
// the popovers use it too, instead of the platform's plain box.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRectF>

class QLabel;
class QPainter;
class QTimer;
class QWidget;

namespace tamsindor {

namespace tooltipStyle {
inline constexpr double kCornerRadius = 9.0;
// The panel: filled and outlined, inside `rect`.
void paintPanel(QPainter& painter, const QRectF& rect);
// Cuts a window to the panel's rounded shape, so that its corners are clear without a
// compositor (a translucent window would show black corners on a desktop without one).
void shapeWindow(QWidget* window);
// The hover help's text font.
QFont textFont();
}  // namespace tooltipStyle

// Shows every widget's toolTip() in the application's style in place of the platform's tooltip,
// once installed on the application. The help follows the pointer and goes away when the
// pointer leaves the widget, a key or button is pressed, or after ten seconds.
class HoverHelp : public QObject {
  Q_OBJECT

 public:
  // The one instance for the application (created on first use).
  static HoverHelp& install();

  // The help window while it is shown (for tests), else null.
  QWidget* visibleHelp() const;
  // The text shown (empty while hidden).
  QString text() const;

  void showText(const QPoint& globalPos, const QString& text, QWidget* owner);
  void hideText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit HoverHelp(QObject* parent);

  QWidget* panel_ = nullptr;
  QLabel* label_ = nullptr;
  QTimer* timer_ = nullptr;
  QPointer<QWidget> owner_;
};

}  // namespace tamsindor
