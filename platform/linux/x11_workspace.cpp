#include "platform/linux/diagnostics.h"
#include "platform/linux/x11_workspace.h"

#include <xcb/res.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QHash>
#include <QSocketNotifier>
#include <QtDebug>
#include <cstdlib>
#include <cstring>

#include "platform/linux/desktop_entries.h"
#include "platform/main_thread.h"

namespace tamsindor {
namespace {

// xcb hands out replies and events with malloc; this frees them at scope end.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter>;

// Opens $DISPLAY; a null connection when there is none or it cannot be reached.
xcb_connection_t* openDisplay(xcb_window_t* root) {
  int screenNumber = 0;
  xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(conn)) {
    xcb_disconnect(conn);
    return nullptr;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
  for (int i = 0; i < screenNumber && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem == 0) {
    xcb_disconnect(conn);
    return nullptr;
  }
  *root = it.data->root;
  return conn;
}

// Property text as the window wrote it: UTF8_STRING as UTF-8; STRING should be Latin-1, but
// many programs put UTF-8 there, so it is read as UTF-8 when it is valid UTF-8.
QString propertyText(const char* data, int length, bool declaredUtf8) {
  const QByteArrayView bytes(data, length);
  const QString utf8 = QString::fromUtf8(bytes);
  if (declaredUtf8 || !utf8.contains(QChar::ReplacementCharacter)) return utf8;
  return QString::fromLatin1(bytes);
}

}  // namespace

struct X11Workspace::Private {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = XCB_NONE;
  QSocketNotifier* notifier = nullptr;
  bool resAvailable = false;

  xcb_atom_t netActiveWindow = XCB_NONE;
  xcb_atom_t gtkApplicationId = XCB_NONE;
  xcb_atom_t netWmPid = XCB_NONE;
  xcb_atom_t utf8String = XCB_NONE;

  desktop::DesktopEntryIndex index;
  QString locale;

  // Names of windows seen so far. An entry lives until its window is destroyed: window ids are
  // reused once a client disconnects, and a stale name would then go to another application.
  QHash<xcb_window_t, RunningApplication> names;
  // The real window last seen active; repeats of it are dropped.
  xcb_window_t activeWindow = XCB_NONE;
  std::optional<RunningApplication> current;

  ~Private() {
    if (conn) xcb_disconnect(conn);
  }

  void internAtoms() {
    const char* atomNames[] = {"_NET_ACTIVE_WINDOW", "_GTK_APPLICATION_ID", "_NET_WM_PID", "UTF8_STRING"};
    xcb_atom_t* targets[] = {&netActiveWindow, &gtkApplicationId, &netWmPid, &utf8String};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
      cookies[i] = xcb_intern_atom(conn, 0, uint16_t(std::strlen(atomNames[i])), atomNames[i]);
    for (int i = 0; i < 4; ++i) {
      XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(conn, cookies[i], nullptr));
      if (reply) *targets[i] = reply->atom;
    }
  }

  void queryResourceExtension() {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_res_id);
    if (!ext || !ext->present) return;
    XcbPtr<xcb_res_query_version_reply_t> version(
        xcb_res_query_version_reply(conn, xcb_res_query_version(conn, 1, 2), nullptr));
    // Client ids (and so the PIDs of local clients) came with version 1.2.
    resAvailable = version && (version->server_major > 1 ||
                               (version->server_major == 1 && version->server_minor >= 2));
  }

  // The window in _NET_ACTIVE_WINDOW: XCB_NONE for None or an unset property, none when the
  // read fails.
  std::optional<xcb_window_t> readActiveWindow() {
    auto cookie = xcb_get_property(conn, 0, root, netActiveWindow, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(conn, cookie, nullptr));
    if (!reply) return std::nullopt;
    if (reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return XCB_NONE;
    xcb_window_t window = XCB_NONE;
    std::memcpy(&window, xcb_get_property_value(reply.get()), sizeof window);
    return window;
  }

  // The application a window belongs to; none when the window is gone.
  std::optional<RunningApplication> applicationOf(xcb_window_t window) {
    if (auto it = names.constFind(window); it != names.constEnd()) return *it;

    // Watch the window's destruction before reading it: if the reads below succeed, the window
    // still existed after the selection, so its DestroyNotify will come and drop the name.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, window, XCB_CW_EVENT_MASK, &mask);

    auto classCookie = xcb_get_property(conn, 0, window, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0, 512);
    auto gtkCookie = xcb_get_property(conn, 0, window, gtkApplicationId, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    auto pidCookie = xcb_get_property(conn, 0, window, netWmPid, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    std::optional<xcb_res_query_client_ids_cookie_t> resCookie;
    if (resAvailable) {
      xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
      resCookie = xcb_res_query_client_ids(conn, 1, &spec);
    }

    xcb_generic_error_t* error = nullptr;
    XcbPtr<xcb_get_property_reply_t> classReply(xcb_get_property_reply(conn, classCookie, &error));
    const bool gone = error != nullptr || !classReply;
    std::free(error);
    XcbPtr<xcb_get_property_reply_t> gtkReply(xcb_get_property_reply(conn, gtkCookie, nullptr));
    XcbPtr<xcb_get_property_reply_t> pidReply(xcb_get_property_reply(conn, pidCookie, nullptr));
    XcbPtr<xcb_res_query_client_ids_reply_t> resReply(
        resCookie ? xcb_res_query_client_ids_reply(conn, *resCookie, nullptr) : nullptr);
    if (gone) return std::nullopt;

    desktop::WindowIdentity identity;
    if (const int len = xcb_get_property_value_length(classReply.get());
        classReply->format == 8 && len > 0) {
      const char* data = static_cast<const char*>(xcb_get_property_value(classReply.get()));
      // "instance\0class\0"; the last NUL is sometimes missing.
      const QByteArrayView bytes(data, len);
      const qsizetype nul = bytes.indexOf('\0');
      const bool utf8 = classReply->type == utf8String;
      if (nul < 0) {
        identity.wmInstance = propertyText(data, len, utf8);
      } else {
        identity.wmInstance = propertyText(data, int(nul), utf8);
        QByteArrayView rest = bytes.sliced(nul + 1);
        if (const qsizetype end = rest.indexOf('\0'); end >= 0) rest = rest.first(end);
        identity.wmClass = propertyText(rest.data(), int(rest.size()), utf8);
      }
    }
    if (gtkReply && gtkReply->format == 8) {
      const int len = xcb_get_property_value_length(gtkReply.get());
      identity.gtkApplicationId =
          propertyText(static_cast<const char*>(xcb_get_property_value(gtkReply.get())), len, true)
              .section(QLatin1Char('\0'), 0, 0);
    }

    uint32_t pid = 0;
    if (pidReply && pidReply->format == 32 && xcb_get_property_value_length(pidReply.get()) >= 4) {
      std::memcpy(&pid, xcb_get_property_value(pidReply.get()), sizeof pid);
    }
    if (pid == 0 && resReply) {
      // Programs without _NET_WM_PID (Xt, plain Xlib): the server knows the PID of local clients.
      for (auto it = xcb_res_query_client_ids_ids_iterator(resReply.get()); it.rem > 0;
           xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
            xcb_res_client_id_value_value_length(it.data) >= 1) {
          pid = *xcb_res_client_id_value_value(it.data);
          break;
        }
      }
    }
    if (pid > 0 && pid <= 0x3fffffff) {
      // Sandboxed applications carry their id in the environment; unreadable for other users.
      QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
      if (environ.open(QIODevice::ReadOnly)) {
        const QByteArray env = environ.readAll();
        identity.flatpakId = desktop::environmentValue(env, "FLATPAK_ID");
        identity.snapName = desktop::environmentValue(env, "SNAP_NAME");
      }
    }

    index.refreshIfChanged();
    RunningApplication app = desktop::resolveApplication(index, identity, locale);
    names.insert(window, app);
    return app;
  }
};

X11Workspace::X11Workspace(QObject* parent) : WorkspaceEvents(parent), d_(std::make_unique<Private>()) {
  d_->conn = openDisplay(&d_->root);
  if (!d_->conn) return;

  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(d_->conn, d_->root, XCB_CW_EVENT_MASK, &mask);
  d_->internAtoms();
  d_->queryResourceExtension();
  d_->locale = desktop::messagesLocale();
  d_->index = desktop::DesktopEntryIndex(desktop::applicationDirectories());

  if (auto window = d_->readActiveWindow(); window && *window != XCB_NONE) {
    if (auto app = d_->applicationOf(*window)) {
      d_->activeWindow = *window;
      d_->current = *app;
    }
  }

  d_->notifier = new QSocketNotifier(xcb_get_file_descriptor(d_->conn), QSocketNotifier::Read, this);
  connect(d_->notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
  // The replies above may have pulled events off the socket into xcb's queue, where the
  // notifier cannot see them.
  postToMainThread(this, [this] { readEvents(); });
}

X11Workspace::~X11Workspace() = default;

bool X11Workspace::isAvailable() const { return d_->conn != nullptr; }

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
  if (!d_->conn) return std::nullopt;
  return d_->current;
}

void X11Workspace::readEvents() {
  if (!d_->conn) return;
  for (;;) {
    bool activeChanged = false;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(d_->conn)) {
      XcbPtr<xcb_generic_event_t> event(raw);
      switch (event->response_type & ~0x80) {
        case XCB_PROPERTY_NOTIFY: {
          auto* e = reinterpret_cast<xcb_property_notify_event_t*>(raw);
          if (e->window == d_->root && e->atom == d_->netActiveWindow) activeChanged = true;
          break;
        }
        case XCB_DESTROY_NOTIFY: {
          auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(raw);
          d_->names.remove(e->window);
          // The id may come back for another window, which must then count as new.
          if (e->window == d_->activeWindow) d_->activeWindow = XCB_NONE;
          break;
        }
        default:
          // Errors of the unchecked requests (a window that went away), the other structure
          // events of watched windows: nothing to do.
          break;
      }
    }
    if (xcb_connection_has_error(d_->conn)) {
      connectionLost();
      return;
    }
    if (!activeChanged) return;
    // Several changes in one batch (openbox writes None, then the window, often twice) are
    // read as one: only the value now matters. Reading it may queue more events: loop.
    activeWindowChanged();
  }
}

void X11Workspace::activeWindowChanged() {
  const std::optional<xcb_window_t> window = d_->readActiveWindow();
  // None is written for a moment on every switch (and stays while no window has focus): the
  // previous application is still the one in front.
  if (!window || *window == XCB_NONE || *window == d_->activeWindow) return;
  const std::optional<RunningApplication> app = d_->applicationOf(*window);
  // Gone before it could be read: the window manager will name the next window shortly.
  if (!app) return;
  d_->activeWindow = *window;
  // Another window of the application already in front does not bring an application forward.
  if (d_->current == *app) return;
  d_->current = *app;
  Q_EMIT applicationActivated(*app);
}

void X11Workspace::connectionLost() {
  qCInfo(lcTamsindorPlatform, "The X display connection was lost; the frontmost application is no longer followed.");
  delete d_->notifier;
  d_->notifier = nullptr;
  xcb_disconnect(d_->conn);
  d_->conn = nullptr;
  d_->names.clear();
  d_->activeWindow = XCB_NONE;
  d_->current.reset();
}

// --- Idle clock ---

struct X11IdleClock::Private {
  xcb_connection_t* conn = nullptr;
  xcb_window_t root = XCB_NONE;
  ~Private() {
    if (conn) xcb_disconnect(conn);
  }
};

X11IdleClock::X11IdleClock() : d_(std::make_unique<Private>()) {
  d_->conn = openDisplay(&d_->root);
  if (!d_->conn) return;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(d_->conn, &xcb_screensaver_id);
  if (!ext || !ext->present) {
    xcb_disconnect(d_->conn);
    d_->conn = nullptr;
  }
}

X11IdleClock::~X11IdleClock() = default;

bool X11IdleClock::isAvailable() const { return d_->conn != nullptr; }

double X11IdleClock::secondsSinceLastInput() const {
  if (!d_->conn || xcb_connection_has_error(d_->conn)) return 0;
  XcbPtr<xcb_screensaver_query_info_reply_t> info(xcb_screensaver_query_info_reply(
      d_->conn, xcb_screensaver_query_info(d_->conn, d_->root), nullptr));
  if (!info) return 0;
  return info->ms_since_user_input / 1000.0;
}

}  // namespace tamsindor
