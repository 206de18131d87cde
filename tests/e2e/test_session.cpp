// The end-to-end tests rely on the session that scripts/test.sh starts around them: a real X
// server with a window manager, a private session bus with the keyring on it, and folders that
// are thrown away afterwards. These checks fail first, and plainly, when that session is missing.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct XcbDisconnect {
  void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeReply>;

constexpr const char* kOutsideSession = "run the end-to-end tests through scripts/test.sh";

TEST(HeadlessSession, XServerHasAWindowManager) {
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display != nullptr && *display != '\0') << "DISPLAY is not set; " << kOutsideSession;

  int screenNumber = 0;
  XcbConnection connection(xcb_connect(display, &screenNumber));
  ASSERT_EQ(xcb_connection_has_error(connection.get()), 0) << "cannot connect to the X server at " << display;

  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
    xcb_screen_next(&screens);
  }
  ASSERT_GT(screens.rem, 0) << "the X server has no screen " << screenNumber;
  const xcb_window_t root = screens.data->root;

  // The window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window;
  // without it there is no _NET_ACTIVE_WINDOW to follow.
  const char atomName[] = "_NET_SUPPORTING_WM_CHECK";
  XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection.get(), xcb_intern_atom(connection.get(), 1, std::strlen(atomName), atomName), nullptr));
  ASSERT_TRUE(atom && atom->atom != XCB_ATOM_NONE) << "no window manager ever ran on " << display;

  XcbReply<xcb_get_property_reply_t> property(xcb_get_property_reply(
      connection.get(), xcb_get_property(connection.get(), 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
  ASSERT_TRUE(property != nullptr);
  ASSERT_EQ(property->type, XCB_ATOM_WINDOW) << "no window manager runs on " << display;
  ASSERT_EQ(xcb_get_property_value_length(property.get()), static_cast<int>(sizeof(xcb_window_t)));
  EXPECT_NE(*static_cast<const xcb_window_t*>(xcb_get_property_value(property.get())), XCB_WINDOW_NONE);
}

TEST(HeadlessSession, SessionBusAnswersAndCarriesTheKeyring) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected()) << "no session bus: " << bus.lastError().message().toStdString() << "; "
                                 << kOutsideSession;
  ASSERT_NE(bus.interface(), nullptr);

  QDBusReply<bool> busItself = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
  ASSERT_TRUE(busItself.isValid()) << busItself.error().message().toStdString();
  EXPECT_TRUE(busItself.value());

  // Unlocked before the tests start; one started on demand would prompt for a password.
  QDBusReply<bool> keyring = bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
  ASSERT_TRUE(keyring.isValid()) << keyring.error().message().toStdString();
  EXPECT_TRUE(keyring.value()) << "the keyring is not running on the session bus";
}

// True when path is home itself or lies inside it.
bool isInside(const QString& path, const QString& home) {
  return path == home || path.startsWith(home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/'));
}

QString canonical(const QString& path) {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return resolved.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : resolved;
}

TEST(HeadlessSession, FoldersAreThrowawayAndOutsideTheRealHome) {
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const QString realHome = canonical(QString::fromLocal8Bit(account->pw_dir));

  for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    SCOPED_TRACE(variable);
    const char* value = std::getenv(variable);
    ASSERT_TRUE(value != nullptr && *value != '\0') << variable << " is not set; " << kOutsideSession;
    const QString folder = canonical(QString::fromLocal8Bit(value));
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_FALSE(isInside(folder, realHome)) << folder.toStdString() << " is inside the real home "
                                             << realHome.toStdString();
  }

  // Other users must not reach the runtime folder (sockets, the keyring's control files).
  struct stat runtime {};
  ASSERT_EQ(stat(std::getenv("XDG_RUNTIME_DIR"), &runtime), 0);
  EXPECT_EQ(runtime.st_mode & 0777, 0700u);
}

}  // namespace
