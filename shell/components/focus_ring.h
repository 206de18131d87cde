#pragma once
// A visible focus ring for every control that takes the keyboard focus: a rounded outline in the
// accent colour around the focused widget, shown when the focus came from the keyboard (Tab,
// Shift+Tab, arrows, a shortcut) and not after a click. Text fields and lists are left to the
// style, which marks their focus itself.
#include <QObject>
#include <QPointer>

class QPainter;
class QRectF;
class QWidget;

namespace tamsindor {

// Strokes the focus ring's outline (its colour and width) just inside `rect`, with corners of
// `radius`: for a box that marks the focus of a frameless field inside it.
void paintFocusOutline(QPainter& painter, const QRectF& rect, double radius);

class FocusRing : public QObject {
  Q_OBJECT

 public:
  // The one instance for the application (created on first use).
  static FocusRing& install();

  // The widget the ring is drawn around, null while none is shown.
  QWidget* target() const;
  // The ring itself while shown, else null (for tests).
  QWidget* ring() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FocusRing(QObject* parent);
  void showAround(QWidget* widget);
  void hide();
  void place();

  QPointer<QWidget> target_;
  QPointer<QWidget> ring_;
};

}  // namespace tamsindor
