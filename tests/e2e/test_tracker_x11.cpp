// The tracker on the test session's real desktop: real client windows switched by the window
// manager (Xvfb + openbox + xdotool), named from desktop entries in a throwaway data folder,
// lock and unlock from a screen saver played on the private session bus, and the widget reload
// signal on that bus. Only the clock is pinned, so that minutes of use take no time; every
// event the tracker sees comes from the real X server and D-Bus.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QTime>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/shared_store.h"
#include "core/tracker.h"
#include "platform/defaults.h"
#include "platform/linux/dbus_widget_center.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/x11_workspace.h"
#include "platform/widget_center.h"
#include "tests/support/temp_store.h"
#include "tests/support/event_loop.h"
#include "tests/support/session.h"

using namespace tamsindor;

using tamsindor::testing::pump;
using tamsindor::testing::waitUntil;

namespace {

bool xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  const bool finished = p.waitForFinished(10000);
  if (!finished) {
    p.kill();  // by its own PID
    p.waitForFinished();
  }
  return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class EnvOverride {
 public:
  void set(const char* name, const QByteArray& value) {
    save(name);
    qputenv(name, value);
  }
  void unset(const char* name) {
    save(name);
    qunsetenv(name);
  }
  ~EnvOverride() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) qputenv(it->first, *it->second); else qunsetenv(it->first);
    }
  }

 private:
  void save(const char* name) {
    saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
  }
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

RunningApplication app(const QString& bundle, const QString& name) { return {bundle, name}; }

// The applications of these tests, as the workspace must name them.
const RunningApplication kChat =  // matched by its id, shown with its French name
    app(QStringLiteral("org.example.Telegram"), QStringLiteral("Messagerie instantanée"));
const RunningApplication kTerminal =  // matched by StartupWMClass
    app(QStringLiteral("org.example.Terminal"), QStringLiteral("Terminal Emulator"));
const RunningApplication kPlayer =  // no desktop entry: the WM_CLASS class
    app(QStringLiteral("Netflixer"), QStringLiteral("Netflixer"));
const RunningApplication kSelf =  // this application's own window
    app(QStringLiteral("com.halvoro.Tamsindor"), QStringLiteral("Tamsindor"));

// A stored record in a form that compares and prints well: times in seconds after the test's
// first instant.
struct Session {
  QString bundle;
  QString name;
  AppCategory category;
  double start;
  double end;
  bool operator==(const Session&) const = default;
};

void PrintTo(const Session& s, std::ostream* os) {
  *os << s.bundle.toStdString() << " \"" << s.name.toStdString() << "\" "
      << rawValue(s.category).toStdString() << " " << s.start << "-" << s.end;
}

// The row under `key` read straight from the SQLite file, as another tool would read it.
struct StoredRow {
  QString type;
  QByteArray value;
};

std::optional<StoredRow> readRow(const QString& path, const QString& key) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path.toStdString();
    return std::nullopt;
  }
  std::optional<StoredRow> row;
  sqlite3_stmt* stmt = nullptr;
  const QByteArray keyUtf8 = key.toUtf8();
  if (sqlite3_prepare_v2(db, "SELECT type, value FROM defaults WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_bind_text(stmt, 1, keyUtf8.constData(), int(keyUtf8.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    row = StoredRow{
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
        QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 1)), sqlite3_column_bytes(stmt, 1))};
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return row;
}

class TrackerX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(!qEnvironmentVariableIsEmpty("DISPLAY"), "no X display (run under the test session)");
    env_.set("TZ", "Europe/Paris");
    tzset();
    t0_ = Date::fromQDateTime(QDateTime(QDate(2025, 3, 7), QTime(9, 0)));
    setNow(0);

    // Desktop entries of the throwaway data home, and no system folders to match against.
    const QString apps = store_.dataHome() + QStringLiteral("/applications");
    ASSERT_TRUE(QDir().mkpath(apps));
    const QString system = store_.dir() + QStringLiteral("/system");
    ASSERT_TRUE(QDir().mkpath(system + QStringLiteral("/applications")));
    env_.set("XDG_DATA_DIRS", QFile::encodeName(system));
    writeEntry(apps + "/org.example.Telegram.desktop",
               "[Desktop Entry]\nType=Application\nName=Instant Messenger\n"
               "Name[fr]=Messagerie instantan\xc3\xa9" "e\nName[de]=Sofortnachrichten\n");
    writeEntry(apps + "/org.example.Terminal.desktop",
               "[Desktop Entry]\nType=Application\nName=Terminal Emulator\nStartupWMClass=TermWin\n");
    writeEntry(apps + "/com.halvoro.Tamsindor.desktop", "[Desktop Entry]\nType=Application\nName=Tamsindor\n");
    // The names are shown in the language of LANG.
    env_.unset("LC_ALL");
    env_.unset("LC_MESSAGES");
    env_.set("LANG", "fr_FR.UTF-8");

    // The idle clock is real: start from fresh input, so the idle check never sees the user away.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("20")}));
  }

  void TearDown() override {
    tracker_.reset();
    workspace_.reset();
    for (auto& p : clients_) {
      p->terminate();  // by its own PID
      if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished();
      }
    }
    clients_.clear();
    clock::setNowProviderForTesting({});
    for (const char* name : {"screensaver", "widget"}) QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
  }

  static void writeEntry(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // The pinned clock, `seconds` after the first instant.
  void setNow(double seconds) {
    now_ = t0_ + seconds;
    clock::setNowProviderForTesting([this] { return now_; });
  }

  // Starts a client window and returns its id once it is mapped.
  uint32_t startClient(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FLATPAK_ID"));
    env.remove(QStringLiteral("SNAP_NAME"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationDirPath() + QStringLiteral("/x11_client_helper"), args);
    EXPECT_TRUE(p->waitForStarted(5000));
    waitUntil([&] { return p->canReadLine() || p->state() != QProcess::Running; });
    const uint32_t window = QString::fromLatin1(p->readLine()).trimmed().toUInt();
    EXPECT_NE(window, 0u) << "the client did not map its window";
    clients_.push_back(std::move(p));
    return window;
  }

  uint32_t startChat() { return startClient({"--wm-class", "telegram", "org.example.Telegram", "--net-wm-pid"}); }
  uint32_t startTerminal() { return startClient({"--wm-class", "termbin", "TermWin"}); }
  uint32_t startPlayer() { return startClient({"--wm-class", "netflixer", "Netflixer", "--net-wm-pid"}); }
  uint32_t startSelf() {
    return startClient({"--wm-class", "tamsindor", "Tamsindor", "--gtk-app-id", "com.halvoro.Tamsindor"});
  }

  // The tracker over the real workspace and idle clock, with `front` in front at the first
  // instant.
  void startTracker(uint32_t front, const RunningApplication& expected) {
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(front)}));
    workspace_ = std::make_unique<LinuxWorkspace>();
    ASSERT_TRUE(workspace_->x11().isAvailable());
    // openbox may still be settling the activation: wait until the workspace names the window.
    ASSERT_TRUE(waitUntil([&] { return workspace_->frontmostApplication() == expected; }))
        << "the workspace does not see the first window in front";
    setNow(0);
    tracker_ = std::make_unique<ActivityTracker>(*workspace_, idle_, store_.pastDays());
    QObject::connect(workspace_.get(), &WorkspaceEvents::applicationActivated,
                     [this](const RunningApplication& a) { activations_.push_back(a); });
  }

  // At `seconds`, the window manager brings `window` to the front; returns once the tracker
  // has been told (the tracker's own connection runs before the test's).
  void switchTo(double seconds, uint32_t window, const RunningApplication& expected) {
    setNow(seconds);
    const size_t before = activations_.size();
    ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window)}));
    ASSERT_TRUE(waitUntil([&] { return activations_.size() > before && activations_.back() == expected; }))
        << "no activation of " << expected.bundleIdentifier->toStdString();
  }

  // The stored record list of the test's day, read from the file of the standard defaults.
  std::vector<Session> storedSessions() {
    const std::optional<StoredRow> row = readRow(Defaults::standardPath(), calendar::trackerDayKey(t0_));
    EXPECT_TRUE(row.has_value()) << "no stored list under " << calendar::trackerDayKey(t0_).toStdString();
    if (!row) return {};
    EXPECT_EQ(row->type, QStringLiteral("data"));
    const auto records = codec::decodeRecords(row->value);
    EXPECT_TRUE(records.has_value()) << "the stored list does not decode: " << row->value.toStdString();
    std::vector<Session> sessions;
    for (const AppUsageRecord& r : records.value_or(std::vector<AppUsageRecord>{})) {
      EXPECT_DOUBLE_EQ(r.sessionDuration, r.endTime - r.startTime);
      sessions.push_back({r.bundleIdentifier, r.appName, r.category, r.startTime - t0_, r.endTime - t0_});
    }
    return sessions;
  }

  // Declared first: destroyed last, after every object that holds its stores.
  TempStore store_;
  EnvOverride env_;
  std::vector<std::unique_ptr<QProcess>> clients_;
  X11IdleClock idle_;
  std::unique_ptr<LinuxWorkspace> workspace_;
  std::unique_ptr<ActivityTracker> tracker_;
  std::vector<RunningApplication> activations_;
  std::vector<bool> lockEvents_;  // true: locked, false: unlocked
  Date t0_;
  Date now_;
};

TEST_F(TrackerX11Test, SwitchesBetweenRealWindowsAreStoredAsNamedCategorisedSessions) {
  const uint32_t chat = startChat();
  const uint32_t terminal = startTerminal();
  const uint32_t player = startPlayer();
  const uint32_t self = startSelf();
  ASSERT_TRUE(idle_.isAvailable());
  startTracker(chat, kChat);

  switchTo(60, terminal, kTerminal);
  switchTo(150, self, kSelf);       // its own time is never recorded
  switchTo(200, player, kPlayer);
  switchTo(203, chat, kChat);       // 3 s of the player: too short to record
  switchTo(243, player, kPlayer);
  setNow(300);
  tracker_->flush(false);           // the running session is stored up to now

  EXPECT_EQ(storedSessions(), (std::vector<Session>{
                                  {kChat.bundleIdentifier.value(), kChat.localizedName.value(),
                                   AppCategory::communication, 0, 60},
                                  {kTerminal.bundleIdentifier.value(), kTerminal.localizedName.value(),
                                   AppCategory::productive, 60, 150},
                                  {kChat.bundleIdentifier.value(), kChat.localizedName.value(),
                                   AppCategory::communication, 203, 243},
                                  {kPlayer.bundleIdentifier.value(), kPlayer.localizedName.value(),
                                   AppCategory::entertainment, 243, 300},
                              }));

  // The day's summary went to the widget's store with the same sessions.
  const auto summary = SharedStore::loadDailySummary(store_.suite(), t0_);
  ASSERT_TRUE(summary.has_value());
  EXPECT_DOUBLE_EQ(summary->totalScreenTime, 60 + 90 + 40 + 57);
  EXPECT_DOUBLE_EQ(summary->productiveTime, 90);
}

TEST_F(TrackerX11Test, ScreenLockEndsTheSessionAndUnlockStartsTheFrontmostOne) {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  TAMSINDOR_NEEDS_SESSION(!address.isEmpty() && !address.startsWith(QLatin1String("disabled:")), "no session bus");
  // The desktop's screen saver, up before the tracker starts, played by a connection of this
  // process that owns its well-known name. (A name taken within milliseconds of the workspace
  // starting to listen is not always heard; that case is not what this test is about.)
  QDBusConnection screenSaver = QDBusConnection::connectToBus(address, QStringLiteral("screensaver"));
  ASSERT_TRUE(screenSaver.isConnected());
  ASSERT_TRUE(screenSaver.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

  const uint32_t chat = startChat();
  const uint32_t terminal = startTerminal();
  startTracker(chat, kChat);
  QObject::connect(workspace_.get(), &WorkspaceEvents::screenLocked, [this] { lockEvents_.push_back(true); });
  QObject::connect(workspace_.get(), &WorkspaceEvents::screenUnlocked, [this] { lockEvents_.push_back(false); });
  const auto setActive = [&](bool active) {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                QStringLiteral("org.freedesktop.ScreenSaver"),
                                                QStringLiteral("ActiveChanged"));
    m << active;
    ASSERT_TRUE(screenSaver.send(m));
    ASSERT_TRUE(waitUntil([&] { return !lockEvents_.empty() && lockEvents_.back() == active; }))
        << "the workspace did not report the screen " << (active ? "locked" : "unlocked");
  };

  setNow(100);
  setActive(true);
  // Someone switches windows behind the locked screen: nobody is using the computer.
  switchTo(200, terminal, kTerminal);
  setNow(300);
  tracker_->flush(false);
  EXPECT_EQ(storedSessions(), (std::vector<Session>{
                                  {kChat.bundleIdentifier.value(), kChat.localizedName.value(),
                                   AppCategory::communication, 0, 100},
                              }));

  // Unlocked: the application in front now, the terminal, runs from the unlock.
  setNow(400);
  setActive(false);
  setNow(460);
  tracker_->flush(false);
  EXPECT_EQ(storedSessions(), (std::vector<Session>{
                                  {kChat.bundleIdentifier.value(), kChat.localizedName.value(),
                                   AppCategory::communication, 0, 100},
                                  {kTerminal.bundleIdentifier.value(), kTerminal.localizedName.value(),
                                   AppCategory::productive, 400, 460},
                              }));
  EXPECT_EQ(lockEvents_, (std::vector<bool>{true, false}));
}

// The widget's side of the bus: counts the reload requests it hears.
class ReloadListener : public QObject {
  Q_OBJECT

 public:
  int reloads = 0;

 public Q_SLOTS:
  void reload() { ++reloads; }
};

TEST_F(TrackerX11Test, FlushWithSnapshotSendsTheWidgetReloadSignal) {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  TAMSINDOR_NEEDS_SESSION(!address.isEmpty() && !address.startsWith(QLatin1String("disabled:")), "no session bus");
  QDBusConnection widget = QDBusConnection::connectToBus(address, QStringLiteral("widget"));
  ASSERT_TRUE(widget.isConnected());
  ReloadListener listener;
  ASSERT_TRUE(widget.connect(QString(), QString::fromLatin1(DBusWidgetCenter::kObjectPath),
                             QString::fromLatin1(DBusWidgetCenter::kInterface),
                             QString::fromLatin1(DBusWidgetCenter::kSignal), &listener, SLOT(reload())));
  DBusWidgetCenter center;

  const uint32_t terminal = startTerminal();
  startTracker(terminal, kTerminal);
  // What the application does after a flush: today's stored summary becomes the widget's
  // snapshot.
  QObject::connect(tracker_.get(), &ActivityTracker::didFlush, [this, &center] {
    const auto summary = SharedStore::loadDailySummary(store_.suite(), clock::now());
    ASSERT_TRUE(summary.has_value());
    SharedStore::WidgetSnapshot snapshot;
    snapshot.score = summary->focusScore;
    snapshot.scoreLabel = summary->scoreLabel();
    snapshot.productiveTime = summary->productiveTime;
    snapshot.contextSwitches = summary->contextSwitches;
    snapshot.longestStreak = summary->longestFocusStreak;
    snapshot.hasData = summary->hasData();
    snapshot.updatedAt = clock::now();
    SharedStore::saveSnapshot(store_.suite(), snapshot, &center);
  });

  setNow(120);
  tracker_->flush(true);
  ASSERT_TRUE(waitUntil([&] { return listener.reloads > 0; })) << "no reload signal on the bus";
  pump(200);
  EXPECT_EQ(listener.reloads, 1);
  const auto stored = store_.suite().dataValue(SharedStore::kSnapshotKey);
  ASSERT_TRUE(stored.has_value());
  const auto snapshot = codec::decodeWidgetSnapshot(*stored);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_DOUBLE_EQ(snapshot->productiveTime, 120);
  EXPECT_EQ(snapshot->hasData, true);
}

}  // namespace

#include "test_tracker_x11.moc"
