// The X11 workspace against a real X server and window manager (Xvfb + openbox): real client
// windows with their own WM_CLASS, desktop entries in a throwaway data folder, switches made
// by the window manager through xdotool.
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/linux/linux_workspace.h"
#include "platform/linux/x11_workspace.h"
#include "tests/support/event_loop.h"
#include "tests/support/session.h"

using namespace tamsindor;

namespace tamsindor {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of RunningApplication. With it, a failed comparison of applications, or of a vector of them,
// prints "id / name" instead of raw bytes.
void PrintTo(const RunningApplication& a, std::ostream* os) {
  *os << a.bundleIdentifier.value_or(QStringLiteral("<no id>")).toStdString() << " / "
      << a.localizedName.value_or(QStringLiteral("<no name>")).toStdString();
}
}  // namespace tamsindor

using tamsindor::testing::pump;
using tamsindor::testing::waitUntil;

namespace {

RunningApplication app(const char* bundle, const char* name) {
  return {QString::fromUtf8(bundle), QString::fromUtf8(name)};
}

std::string describe(const std::optional<RunningApplication>& a) {
  if (!a) return "<none>";
  return a->bundleIdentifier.value_or(QStringLiteral("<no id>")).toStdString() + " / " +
         a->localizedName.value_or(QStringLiteral("<no name>")).toStdString();
}

// Blocks for up to 10 s without running this process's Qt event loop, so a workspace under test
// handles what the tool caused only once the caller pumps or waits. False covers a tool that did
// not start, hung, crashed or returned non-zero.
bool runTool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  const bool finished = p.waitForFinished(10000);
  if (!finished) {
    p.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    p.waitForFinished();
  }
  return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Changes environment variables for as long as the object lives. Each change first records the
// state it replaces, and the destructor undoes them all.
class EnvOverride {
 public:
  void set(const char* name, const QByteArray& value) {
    // qgetenv returns an empty array for an unset variable as well as for an empty one, so the
    // unset case is kept apart as nullopt and later restored by unsetting.
    saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qputenv(name, value);
  }
  void unset(const char* name) {
    saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    qunsetenv(name);
  }
  ~EnvOverride() {
    // Newest first, so that a variable changed twice ends at its first value: going from A to B to
    // C saves A, then B, and undoing sets B, then A.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) qputenv(it->first, *it->second); else qunsetenv(it->first);
    }
  }

 private:
  // Keeps the name pointer, not a copy of the text, so names must outlive this object; the callers
  // here pass string literals.
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

class X11WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(!qEnvironmentVariableIsEmpty("DISPLAY"), "no X display (run under the test session)");
    ASSERT_TRUE(tmp_.isValid());
    const QString apps = tmp_.filePath(QStringLiteral("data/applications"));
    QDir().mkpath(apps);
    QDir().mkpath(tmp_.filePath(QStringLiteral("system/applications")));
    // Both search paths point into the temporary folder, the second at an empty directory, so
    // entries installed on the machine cannot match. This has to happen before a test constructs
    // its workspace.
    env_.set("XDG_DATA_HOME", QFile::encodeName(tmp_.filePath(QStringLiteral("data"))));
    env_.set("XDG_DATA_DIRS", QFile::encodeName(tmp_.filePath(QStringLiteral("system"))));
    // LC_ALL takes precedence over LANG and the other LC_ variables, so the German names are
    // expected whatever the machine's own locale is.
    env_.set("LC_ALL", "de_DE.UTF-8");

    // The file name differs from the window class, so a window of class AlphaWin can reach this
    // entry only through StartupWMClass. Its name is translated for "de" alone, which must also
    // serve the de_DE locale.
    writeEntry(apps + "/org.example.Alpha.desktop",
               "[Desktop Entry]\nType=Application\nName=Alpha Editor\nName[de]=Alpha-Bearbeiter\n"
               "StartupWMClass=AlphaWin\n");
    // NoDisplay hides an entry from menus, yet a window that belongs to it must still get its id
    // and name.
    writeEntry(apps + "/org.example.Beta.desktop",
               "[Desktop Entry]\nName=Beta\nName[de_DE]=Beta auf Deutsch\nNoDisplay=true\n");
    writeEntry(apps + "/org.example.Gamma.desktop", "[Desktop Entry]\nName=Gamma\nName[de]=Gamma DE\n");
    // No translation here: the plain Name is expected even under the German locale.
    writeEntry(apps + "/org.example.Delta.desktop", "[Desktop Entry]\nName=Delta\n");
    // An entry in a subfolder has the folder as part of its id, joined by a dash:
    // tools/epsilon.desktop becomes "tools-epsilon".
    QDir().mkpath(apps + "/tools");
    writeEntry(apps + "/tools/epsilon.desktop", "[Desktop Entry]\nName=Epsilon\n");

    // The test's own connection, used to write properties and create windows. xcb_connect returns
    // an object even when it fails, hence the separate error check.
    conn_ = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn_));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    // The 0 means that the atom is created if nobody has interned it yet. The reply is allocated
    // by xcb and must be freed by the caller.
    auto* reply = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen("_NET_ACTIVE_WINDOW")), "_NET_ACTIVE_WINDOW"),
        nullptr);
    ASSERT_NE(reply, nullptr);
    activeAtom_ = reply->atom;
    std::free(reply);
  }

  void TearDown() override {
    for (auto& p : helpers_) {
      p->terminate();  // by its own PID
      if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished();
      }
    }
    helpers_.clear();
    // TearDown also runs after SetUp stopped early, when there may be no connection yet.
    if (conn_) xcb_disconnect(conn_);
  }

  static void writeEntry(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // The process is borrowed from helpers_ and stays valid until TearDown clears that list. The
  // list holds pointers, so its growth does not move the QProcess objects.
  struct Client {
    QProcess* process;
    uint32_t window;
  };

  // Starts a client window and returns once it is mapped.
  Client startClient(const QStringList& args, const QStringList& extraEnv = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A test run that itself sits in a sandbox would pass its own identity on to the client; only
    // what extraEnv names may count.
    env.remove(QStringLiteral("FLATPAK_ID"));
    env.remove(QStringLiteral("SNAP_NAME"));
    // Splits at the first "=" only, so a value may contain further ones.
    for (const QString& kv : extraEnv) env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    p->setProcessEnvironment(env);
    // Only stderr is forwarded; stdout has to stay readable here because the client reports its
    // window id on it.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/x11_client_helper"), args);
    EXPECT_TRUE(p->waitForStarted(5000));
    // Also ends when the client quits, so a crash fails at once. The line is then empty and
    // converts to window 0.
    waitUntil([&] { return p->canReadLine() || p->state() != QProcess::Running; });
    const uint32_t window = QString::fromLatin1(p->readLine()).trimmed().toUInt();
    EXPECT_NE(window, 0u) << "the client did not map its window";
    helpers_.push_back(std::move(p));
    return {helpers_.back().get(), window};
  }

  // With --sync, xdotool returns only after the window has become active. The workspace under test
  // still has to be given time to notice.
  static bool activate(uint32_t window) {
    return runTool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)});
  }

  // Writes _NET_ACTIVE_WINDOW as a window manager would.
  void writeActive(uint32_t window) {
    // Goes past the window manager, so only the property changes and not the real focus. Writing
    // the same value again still produces a property event, which the repeat steps rely on.
    xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, root_, activeAtom_, XCB_ATOM_WINDOW, 32, 1, &window);
    // xcb buffers requests; without the flush the server might not see the change until much
    // later.
    xcb_flush(conn_);
  }

  // Declared before env_ and so destroyed after it: the environment stops pointing at the folder
  // before the folder is removed.
  QTemporaryDir tmp_;
  EnvOverride env_;
  std::vector<std::unique_ptr<QProcess>> helpers_;
  xcb_connection_t* conn_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t activeAtom_ = XCB_NONE;
};

// Collects activations in order. The connection captures this object's address, so a Recorder must
// not be moved or copied away while the workspace can still emit.
struct Recorder {
  std::vector<RunningApplication> activations;
  void attach(WorkspaceEvents& w) {
    QObject::connect(&w, &WorkspaceEvents::applicationActivated,
                     [this](const RunningApplication& a) { activations.push_back(a); });
  }
  std::optional<RunningApplication> last() const {
    if (activations.empty()) return std::nullopt;
    return activations.back();
  }
};

TEST_F(X11WorkspaceTest, ActivationsCarryDesktopEntryIdsAndLocalizedNames) {
  LinuxWorkspace workspace;
  ASSERT_TRUE(workspace.x11().isAvailable());
  Recorder rec;
  rec.attach(workspace);

  // Each case leaves one route to the expected name. Beta's class "Whatever" matches no entry, so
  // only the GTK id can lead there; Delta sets no _NET_WM_PID, so its process must be found
  // through the server. Without an entry, the class serves as both id and name.
  const struct {
    const char* what;
    QStringList args;
    QStringList env;
    RunningApplication expected;
  } cases[] = {
      {"StartupWMClass", {"--wm-class", "alphawin", "AlphaWin", "--net-wm-pid"}, {},
       app("org.example.Alpha", "Alpha-Bearbeiter")},
      {"_GTK_APPLICATION_ID", {"--wm-class", "beta", "Whatever", "--gtk-app-id", "org.example.Beta"}, {},
       app("org.example.Beta", "Beta auf Deutsch")},
      {"Flatpak id through _NET_WM_PID", {"--wm-class", "gamma", "GammaBin", "--net-wm-pid"},
       {"FLATPAK_ID=org.example.Gamma"}, app("org.example.Gamma", "Gamma DE")},
      {"Flatpak id through X-Resource", {"--wm-class", "delta", "DeltaBin"}, {"FLATPAK_ID=org.example.Delta"},
       app("org.example.Delta", "Delta")},
      {"entry in a subfolder, by file name", {"--wm-class", "tools-epsilon", "Tools-Epsilon"}, {},
       app("tools-epsilon", "Epsilon")},
      {"no entry", {"--wm-class", "zeta", "ZetaClass", "--net-wm-pid"}, {}, app("ZetaClass", "ZetaClass")},
  };
  std::vector<uint32_t> windows;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Client client = startClient(c.args, c.env);
    windows.push_back(client.window);
    ASSERT_TRUE(activate(client.window));
    EXPECT_TRUE(waitUntil([&] { return rec.last() == c.expected; })) << describe(rec.last());
    EXPECT_EQ(workspace.frontmostApplication(), c.expected);
  }

  // Back to the first window: named from the cache, the same as before.
  ASSERT_TRUE(activate(windows.front()));
  EXPECT_TRUE(waitUntil([&] { return rec.last() == cases[0].expected; })) << describe(rec.last());

  // Every activation named a different application than the one before it.
  for (size_t i = 1; i < rec.activations.size(); ++i) EXPECT_NE(rec.activations[i], rec.activations[i - 1]);
}

// The workspace starts with Alpha in front and is led through changes that must all stay silent.
// Only the final switch to Beta may be recorded, so any wrong activation shows up as an extra
// element in the list.
TEST_F(X11WorkspaceTest, NoneRepeatsSameApplicationAndVanishedWindowsEmitNothing) {
  const Client alpha1 = startClient({"--wm-class", "alphawin", "AlphaWin"});
  const Client alpha2 = startClient({"--wm-class", "alphawin", "AlphaWin"});
  const Client beta = startClient({"--wm-class", "beta", "Beta", "--gtk-app-id", "org.example.Beta"});
  ASSERT_TRUE(activate(alpha1.window));

  X11Workspace workspace;
  Recorder rec;
  rec.attach(workspace);
  // Already in front when the workspace starts: reported, but not as an activation.
  EXPECT_EQ(workspace.frontmostApplication(), app("org.example.Alpha", "Alpha-Bearbeiter"));

  // None, repeats of the same window, another window of the same application, and windows
  // that are gone (one destroyed just now, one that never existed). Each step is given time to
  // be handled on its own, so that none hides behind the next.
  const xcb_window_t doomed = xcb_generate_id(conn_);
  // The window is never mapped, and its id is already dead when a later step names it as active.
  // The first writeActive flushes both requests ahead of its own effect on the later steps.
  xcb_create_window(conn_, XCB_COPY_FROM_PARENT, doomed, root_, 0, 0, 10, 10, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_destroy_window(conn_, doomed);
  const std::function<void()> steps[] = {
      [&] { writeActive(XCB_NONE); },
      [&] { writeActive(alpha1.window); },
      [&] { writeActive(alpha1.window); },
      [&] { writeActive(XCB_NONE); },
      [&] { ASSERT_TRUE(activate(alpha2.window)); },
      [&] { writeActive(doomed); },
      [&] { writeActive(0x3fffff7); },
  };
  for (const auto& step : steps) {
    step();
    pump(100);
  }
  // The X server delivers in order: once Beta is seen, everything above has been handled.
  ASSERT_TRUE(activate(beta.window));
  ASSERT_TRUE(waitUntil([&] { return !rec.activations.empty(); }));
  // The wait above ends at the first activation; this leaves time for a surplus one to arrive
  // before the whole list is compared.
  pump(200);
  EXPECT_EQ(rec.activations, (std::vector{app("org.example.Beta", "Beta auf Deutsch")}));

  // The window in front closes: the next window is an ordinary activation, nothing breaks.
  ASSERT_TRUE(activate(alpha1.window));
  // Beta and then Alpha. Alpha is now the last entry, so the wait for Beta below cannot be met by
  // the old one.
  ASSERT_TRUE(waitUntil([&] { return rec.activations.size() == 2; }));
  alpha1.process->terminate();
  alpha1.process->waitForFinished(3000);
  alpha2.process->terminate();
  alpha2.process->waitForFinished(3000);
  ASSERT_TRUE(activate(beta.window));
  EXPECT_TRUE(waitUntil([&] { return rec.last() == app("org.example.Beta", "Beta auf Deutsch"); }));
  EXPECT_EQ(workspace.frontmostApplication(), app("org.example.Beta", "Beta auf Deutsch"));
}

TEST_F(X11WorkspaceTest, ReusedWindowIdsAreNamedAfresh) {
  // A window id may come back for another application once its window is destroyed; the
  // workspace must not hand out the old name. Clients that connect one after another get the
  // same id range, so a client started after another one quit often reuses its window id.
  X11Workspace workspace;
  Recorder rec;
  rec.attach(workspace);
  const Client first = startClient({"--wm-class", "alphawin", "AlphaWin"});
  ASSERT_TRUE(activate(first.window));
  ASSERT_TRUE(waitUntil([&] { return rec.last() == app("org.example.Alpha", "Alpha-Bearbeiter"); }));
  // The first client must be gone before the second connects, otherwise its id range is still
  // taken.
  first.process->terminate();
  first.process->waitForFinished(3000);

  const Client second = startClient({"--wm-class", "zeta", "ZetaClass"});
  ASSERT_TRUE(activate(second.window));
  // The last entry was Alpha, so only a new activation can satisfy this. The check holds whether
  // or not the id was reused; the message tells which case it was.
  EXPECT_TRUE(waitUntil([&] { return rec.last() == app("ZetaClass", "ZetaClass"); }))
      << describe(rec.last()) << (second.window == first.window ? " (window id reused)" : "");
}

TEST_F(X11WorkspaceTest, IdleClockRisesAndInputResetsIt) {
  X11IdleClock clock;
  ASSERT_TRUE(clock.isAvailable());
  ASSERT_TRUE(runTool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}));
  const double afterInput = clock.secondsSinceLastInput();
  EXPECT_GE(afterInput, 0.0);
  EXPECT_LT(afterInput, 1.0);
  QThread::msleep(1300);
  const double later = clock.secondsSinceLastInput();
  // The sleep of 1.3 s leaves 0.1 s of slack: from 0.05 s, the clock must read at least 1.25 s.
  EXPECT_GE(later, afterInput + 1.2);
  // A move to the same place is input too.
  ASSERT_TRUE(runTool({QStringLiteral("mousemove"), QStringLiteral("10"), QStringLiteral("10")}));
  // Compared with the earlier reading instead of a fixed limit: without a reset the value could
  // only have grown.
  EXPECT_LT(clock.secondsSinceLastInput(), later);
}

// Runs without the test session as well.
TEST(X11WorkspaceWithoutDisplay, WorksWithoutReportingAnything) {
  // Declared first and so destroyed last: DISPLAY comes back only after the workspace and the
  // clock are gone.
  EnvOverride env;
  env.unset("DISPLAY");
  X11Workspace workspace;
  EXPECT_FALSE(workspace.isAvailable());
  EXPECT_EQ(workspace.frontmostApplication(), std::nullopt);
  int activations = 0;
  QObject::connect(&workspace, &WorkspaceEvents::applicationActivated, [&] { ++activations; });
  pump(50);
  EXPECT_EQ(activations, 0);

  X11IdleClock clock;
  EXPECT_FALSE(clock.isAvailable());
  // Without a display the clock reports exactly zero, which reads as input just now and not as a
  // long idle time.
  EXPECT_EQ(clock.secondsSinceLastInput(), 0.0);
}

}  // namespace
