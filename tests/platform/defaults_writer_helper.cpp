// A second process writing to a stored-values file while a test reads and writes it.
//   defaults_writer_helper PATH PREFIX COUNT
// writes PREFIX0 .. PREFIX<COUNT-1> as the ints 0 .. COUNT-1, each in its own transaction.
// Exit status: 0 all written, 1 the file did not open, 2 a write failed, 3 bad arguments.
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "platform/defaults.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s PATH PREFIX COUNT\n", argv[0]);
    return 3;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString prefix = QString::fromUtf8(argv[2]);
  const long count = std::strtol(argv[3], nullptr, 10);
  tamsindor::Defaults defaults(path);
  if (!defaults.isOpen()) return 1;
  for (long i = 0; i < count; ++i) {
    if (!defaults.set(prefix + QString::number(i), int64_t{i})) {
      std::fprintf(stderr, "write %ld failed\n", i);
      return 2;
    }
  }
  return 0;
}
