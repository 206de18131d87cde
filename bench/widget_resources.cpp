// What the desktop widget costs: the time from its start to its first painted window with today's
// score, its memory once shown, and its CPU time over a quiet stretch (no writes, no signals: it
// should sleep until its next reload). Needs an X display (run it under scripts/headless-session.sh).
//
//   widget_resources [quiet seconds, default 600] [launches, default 5]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "core/clock.h"
#include "core/format.h"
#include "core/shared_store.h"
#include "core/theme.h"
#include "platform/defaults.h"
#include "tests/support/x11_grab.h"

namespace {

using namespace tamsindor;

// The first visible window of `pid`, or 0.
uint32_t windowOf(qint64 pid) {
  QProcess search;
  search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(pid)});
  search.waitForFinished(5000);
  return QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n')).front().trimmed().toUInt();
}

// Whether the window shows the ring of the stored score (a few hundred pixels of its colour).
bool showsScore(uint32_t window, const QColor& color) {
  const QImage image = testing::grabWindow(window);
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - color.red()) <= 12 && std::abs(qGreen(p) - color.green()) <= 12 &&
          std::abs(qBlue(p) - color.blue()) <= 12) {
        ++count;
      }
    }
  }
  return count > 200;
}

// A field of /proc/PID/status (kB), or -1.
long statusKb(qint64 pid, const char* file, const QByteArray& field) {
  QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').front().toLong();
  }
  return -1;
}

// User plus system CPU seconds of `pid`.
double cpuSeconds(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  // After the name: state is field 3, utime 14 and stime 15 (1-based over the whole line).
  const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int quietSeconds = argc > 1 ? std::atoi(argv[1]) : 600;
  const int launches = argc > 2 ? std::atoi(argv[2]) : 5;
  if (qEnvironmentVariableIsEmpty("DISPLAY") || quietSeconds < 0 || launches < 1) {
    std::fprintf(stderr, "usage (under an X display): %s [quiet seconds] [launches]\n", argv[0]);
    return 2;
  }

  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
  SharedStore::WidgetSnapshot s;
  s.score = 82;
  s.scoreLabel = scoreLabel(82);
  s.productiveTime = 13500;
  s.contextSwitches = 34;
  s.longestStreak = 5400;
  s.weekScores = {72, 65, 81, 78, 88, 71, 82};
  s.hasData = true;
  s.updatedAt = clock::now();
  {
    Defaults suite(Defaults::appGroupPath());
    if (!suite.set(SharedStore::kSnapshotKey, codec::encode(s))) return 1;
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  std::vector<double> startMs;
  for (int i = 0; i < launches; ++i) {
    QProcess widget;
    widget.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    widget.start(QStringLiteral(TAMSINDOR_WIDGET_BINARY), {QStringLiteral("--size"), QStringLiteral("medium")});
    uint32_t window = 0;
    while (clock.elapsed() < 20000) {
      if (window == 0) window = windowOf(widget.processId());
      if (window != 0 && showsScore(window, scoreColor(82))) break;
    }
    startMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

    if (i + 1 == launches) {
      QThread::sleep(3);
      const qint64 pid = widget.processId();
      std::printf("resident memory: %ld kB RSS, %ld kB PSS\n", statusKb(pid, "status", "VmRSS:"),
                  statusKb(pid, "smaps_rollup", "Pss:"));
      const double before = cpuSeconds(pid);
      QThread::sleep(static_cast<unsigned long>(quietSeconds));
      const double used = cpuSeconds(pid) - before;
      std::printf("CPU over a quiet %d s: %.3f s (%.4f %%)\n", quietSeconds, used,
                  quietSeconds > 0 ? 100.0 * used / quietSeconds : 0.0);
    }
    widget.terminate();
    widget.waitForFinished(5000);
  }
  std::sort(startMs.begin(), startMs.end());
  std::printf("start to first paint of the score: median %.0f ms (min %.0f, max %.0f; %d launches)\n",
              startMs[startMs.size() / 2], startMs.front(), startMs.back(), launches);
  return 0;
}
