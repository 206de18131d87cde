#include "widget/widget_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QtGui/qguiapplication_platform.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/clock.h"

namespace tamsindor {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return a;
}

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Below the other windows, on every workspace, out of the task bar and the pager.
std::array<xcb_atom_t, 4> desktopStates(xcb_connection_t* c) {
  return {atom(c, "_NET_WM_STATE_BELOW"), atom(c, "_NET_WM_STATE_STICKY"), atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
          atom(c, "_NET_WM_STATE_SKIP_PAGER")};
}

constexpr uint32_t kAllWorkspaces = 0xFFFFFFFFu;

}  // namespace

WidgetWindow::WidgetWindow(WidgetFamily family) : family_(family), entry_(FocusEntry::sampleEntry()) {
  setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint | Qt::WindowDoesNotAcceptFocus);
  const QSize size = widgetKind(family).size;
  resize(size);
  setMinimumSize(size);
  setMaximumSize(size);
  setTitle(widgetAccessibleText(family_, entry_));
}

void WidgetWindow::setEntry(const FocusEntry& entry) {
  entry_ = entry;
  setTitle(widgetAccessibleText(family_, entry_));
  update();
}

void WidgetWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintWidget(painter, QRectF(QPointF(0, 0), QSizeF(size())), family_, entry_, clock::now());
  painter.end();
  Q_EMIT painted();
}

void WidgetWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) startSystemMove();
}

void WidgetWindow::showOnDesktop() {
  create();
  setDesktopProperties();
  show();
}

void WidgetWindow::exposeEvent(QExposeEvent* event) {
  QRasterWindow::exposeEvent(event);
  if (isExposed() && !hintsApplied_) {
    hintsApplied_ = true;
    requestDesktopStates();
  }
}

void WidgetWindow::setDesktopProperties() {
  xcb_connection_t* c = x11Connection();
  if (c == nullptr) return;
  const auto window = static_cast<xcb_window_t>(winId());
  // Qt keeps the states it finds on a window it maps and adds its own (below, from the flags).
  const std::array<xcb_atom_t, 4> states = desktopStates(c);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      states.size(), states.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                      &kAllWorkspaces);

  // Qt offers every window the WM_TAKE_FOCUS protocol, with which a window manager may still
  // make it the active window although it accepts no input: withdraw the offer, so the widget is
  // never the application in front.
  const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
  const xcb_atom_t takeFocus = atom(c, "WM_TAKE_FOCUS");
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, protocols, XCB_ATOM_ATOM, 0, 32), nullptr)) {
    if (reply->format == 32) {
      const auto* offered = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      std::vector<xcb_atom_t> kept;
      for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i) {
        if (offered[i] != takeFocus) kept.push_back(offered[i]);
      }
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(kept.size()), kept.data());
    }
    std::free(reply);
  }
  xcb_flush(c);
}

void WidgetWindow::requestDesktopStates() {
  // Window managers that set the states of a new window themselves are asked again, as the
  // desktop conventions say for a mapped window: client messages to the root window.
  xcb_connection_t* c = x11Connection();
  if (c == nullptr) return;
  const auto window = static_cast<xcb_window_t>(winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const auto send = [&](xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = 1;  // from a normal application
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
  };
  constexpr uint32_t kAdd = 1;
  const std::array<xcb_atom_t, 4> states = desktopStates(c);
  send(atom(c, "_NET_WM_STATE"), kAdd, states[0], states[1]);
  send(atom(c, "_NET_WM_STATE"), kAdd, states[2], states[3]);
  send(atom(c, "_NET_WM_DESKTOP"), kAllWorkspaces, 0, 0);
  xcb_flush(c);
}

}  // namespace tamsindor
