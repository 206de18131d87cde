#pragma once
// The widget's window: frameless, kept on the desktop below every normal window, on every
// workspace, out of the task bar and the pager, and never taking the focus (so it is never the
// application in front). A press with the left button drags it to another place.
#include <QElapsedTimer>
#include <QRasterWindow>

#include "platform/date.h"
#include "widget/focus_entry.h"
#include "widget/widget_views.h"

namespace tamsindor {

class WidgetWindow : public QRasterWindow {
  Q_OBJECT

 public:
  explicit WidgetWindow(WidgetFamily family);

  // Shows the window with the desktop placement asked for from its first appearance.
  void showOnDesktop();
  void setEntry(const FocusEntry& entry);
  const FocusEntry& entry() const { return entry_; }

 Q_SIGNALS:
  void painted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void exposeEvent(QExposeEvent* event) override;

 private:
  // The desktop placement (X11 only; elsewhere the flags alone): as properties while the window
  // is not mapped yet, as requests to the window manager once it is.
  void setDesktopProperties();
  void requestDesktopStates();

  WidgetFamily family_;
  FocusEntry entry_;
  bool hintsApplied_ = false;
};

}  // namespace tamsindor
