// Opens stored-values files and tries one write to each, in a process of its own (so that a test
// can run it where the files lie on a file system mounted read-only):
//   store_failure_helper PATH...
// prints one line per path: "ok" when the write reached the file, else the reason the user is
// told. Exit status: 0 when every path was tried, 3 without arguments.
#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>

#include "platform/defaults.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PATH...\n", argv[0]);
    return 3;
  }
  QCoreApplication app(argc, argv);
  tamsindor::StoreHealth health;
  for (int i = 1; i < argc; ++i) {
    const QString path = QString::fromLocal8Bit(argv[i]);
    auto store = std::make_unique<tamsindor::Defaults>(path, false, &health);
    QString outcome = QStringLiteral("ok");
    if (!store->set(QStringLiteral("k"), true)) {
      outcome = QStringLiteral("failed without a reason");
      for (const tamsindor::StoreHealth::Problem& problem : health.problems()) {
        if (problem.path == path) outcome = problem.reason;
      }
    }
    std::printf("%s\n", qPrintable(outcome));
  }
  return 0;
}
