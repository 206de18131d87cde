#pragma once
// What the end-to-end tests of the running program share: short commands, xdotool, the program's
// windows, and starting the program and other X clients on the test session's display.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace tamsindor::testing {

inline bool hasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

// Runs a short command; its standard output, or none when it failed.
inline std::optional<QString> run(const QString& program, const QStringList& args, int timeoutMs = 15000) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(1000);
    return std::nullopt;
  }
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

inline std::optional<uint32_t> activeWindow() {
  const auto out = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
  bool ok = false;
  const uint32_t id = out ? out->toUInt(&ok) : 0;
  return ok ? std::optional<uint32_t>(id) : std::nullopt;
}

inline bool activate(uint32_t window) {
  return run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                         QString::number(window)})
      .has_value();
}

// The visible windows of class "Tamsindor" that belong to `pid` (every process when 0).
inline std::vector<uint32_t> tamsindorWindows(qint64 pid = 0) {
  std::vector<uint32_t> windows;
  const auto out = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--class"), QStringLiteral("^Tamsindor$")});
  if (!out) return windows;
  for (const QString& line : out->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const uint32_t window = line.trimmed().toUInt();
    if (pid != 0) {
      const auto owner = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), QString::number(window)});
      if (!owner || owner->toLongLong() != pid) continue;
    }
    windows.push_back(window);
  }
  return windows;
}

template <typename F>
inline bool waitFor(F condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(100);
  }
  return true;
}

// Starts `program` with the test session's display for Qt (the test itself runs offscreen).
inline std::unique_ptr<QProcess> launchOnDisplay(const QString& program, const QStringList& args = {},
                                                 QProcessEnvironment env = QProcessEnvironment::systemEnvironment(),
                                                 QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels) {
  auto process = std::make_unique<QProcess>();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  process->setProcessEnvironment(env);
  process->setProcessChannelMode(channels);
  process->start(program, args);
  process->waitForStarted(5000);
  return process;
}

// Starts another X client whose window is of class `windowClass`; its window id, 0 when none.
inline uint32_t startX11Client(std::unique_ptr<QProcess>& helper, const QString& instance, const QString& windowClass) {
  helper = std::make_unique<QProcess>();
  helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  helper->start(QCoreApplication::applicationDirPath() + QStringLiteral("/x11_client_helper"),
                {QStringLiteral("--wm-class"), instance, windowClass, QStringLiteral("--net-wm-pid"),
                 QStringLiteral("--title"), windowClass});
  waitFor([&] { return helper->canReadLine() || helper->state() == QProcess::NotRunning; }, 10000);
  return QString::fromLatin1(helper->readLine()).trimmed().toUInt();
}

// Waits for a main window of the program running as `process`; 0 when none appeared.
inline uint32_t waitForMainWindow(QProcess& process, int timeoutMs = 20000) {
  std::vector<uint32_t> windows;
  waitFor(
      [&] {
        windows = tamsindorWindows(process.processId());
        return !windows.empty() || process.state() == QProcess::NotRunning;
      },
      timeoutMs);
  return windows.empty() ? 0 : windows.front();
}

// Ends every process that is still running, politely first.
inline void endProcesses(std::initializer_list<QProcess*> processes) {
  for (QProcess* process : processes) {
    if (process == nullptr || process->state() == QProcess::NotRunning) continue;
    process->terminate();
    if (!process->waitForFinished(5000)) {
      process->kill();
      process->waitForFinished(2000);
    }
  }
}

}  // namespace tamsindor::testing
