// A plain X client with one window, for tests that need real applications on the display.
//   x11_client_helper --wm-class INSTANCE CLASS [--net-wm-pid] [--gtk-app-id ID] [--title TEXT]
// Prints the window id (decimal) once the window is mapped, then serves the display until it
// is terminated or its display goes away. --net-wm-pid sets _NET_WM_PID to its own PID; without
// it the window has no PID property (like Xt programs).
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t a = r ? r->atom : XCB_NONE;
  std::free(r);
  return a;
}

int usage() {
  std::fprintf(stderr, "usage: x11_client_helper --wm-class INSTANCE CLASS [--net-wm-pid] "
                       "[--gtk-app-id ID] [--title TEXT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string instance, windowClass, gtkAppId, title = "x11 client helper";
  bool setPid = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--wm-class" && i + 2 < argc) {
      instance = argv[++i];
      windowClass = argv[++i];
    } else if (arg == "--net-wm-pid") {
      setPid = true;
    } else if (arg == "--gtk-app-id" && i + 1 < argc) {
      gtkAppId = argv[++i];
    } else if (arg == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else {
      return usage();
    }
  }

  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x11_client_helper: cannot open the display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;

  const xcb_window_t w = xcb_generate_id(c);
  const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 50, 50, 240, 160, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

  std::string wmClass = instance;
  wmClass.push_back('\0');
  wmClass += windowClass;
  wmClass.push_back('\0');
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                      uint32_t(wmClass.size()), wmClass.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      uint32_t(title.size()), title.data());
  if (setPid) {
    const uint32_t pid = uint32_t(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  if (!gtkAppId.empty()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_GTK_APPLICATION_ID"), atom(c, "UTF8_STRING"),
                        8, uint32_t(gtkAppId.size()), gtkAppId.data());
  }
  xcb_map_window(c, w);
  xcb_flush(c);

  bool announced = false;
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    if ((e->response_type & ~0x80) == XCB_MAP_NOTIFY && !announced) {
      std::printf("%u\n", w);
      std::fflush(stdout);
      announced = true;
    }
    std::free(e);
  }
  xcb_disconnect(c);
  return 0;
}
