/*
 * Copies a window's area out of the root window's pixels, so whatever covers the window on the
 * screen is in the picture too. It connects to the default display, finds the window's place on
 * the root, clips that to the screen and fetches the rest. A failed step leaves the image null,
 * while the replies and the connection are still released.
 */
#include "tests/support/x11_grab.h"

#include <xcb/xcb.h>

#include <QRect>
#include <cstdlib>

namespace tamsindor::testing {

QImage grabWindow(uint32_t window) {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  QImage image;
  if (xcb_connection_has_error(connection) == 0) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    // The geometry reply gives a position relative to the parent, so the window's own (0, 0) is
    // translated to root coordinates instead.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (geometry != nullptr && origin != nullptr && screen->root_depth == 24) {
      // The server rejects a request reaching past the root's edges. A window 100 wide at x = -10
      // is read from x = 0, 90 wide.
      const QRect onScreen = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height)
                                 .intersected(QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels));
      xcb_get_image_reply_t* reply =
          onScreen.isEmpty()
              ? nullptr
              : xcb_get_image_reply(connection,
                                    xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                                  int16_t(onScreen.x()), int16_t(onScreen.y()),
                                                  uint16_t(onScreen.width()), uint16_t(onScreen.height()), ~0u),
                                    nullptr);
      if (reply != nullptr && xcb_get_image_data_length(reply) == onScreen.width() * onScreen.height() * 4) {
        // The QImage only wraps the reply's buffer; copy() gives it its own pixels before that
        // buffer is freed.
        image = QImage(xcb_get_image_data(reply), onScreen.width(), onScreen.height(), QImage::Format_RGB32).copy();
      }
      std::free(reply);
    }
    std::free(origin);
    std::free(geometry);
  }
  xcb_disconnect(connection);
  return image;
}

}  // namespace tamsindor::testing
