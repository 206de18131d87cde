// Saves an export as the Reports screen does, for tests that must do it in a mount namespace of
// their own or as another user:
//   file_delivery_helper SOURCE DESTINATION
// prints why it failed and exits with 1, or prints nothing and exits with 0.
#include <QFile>
#include <cstdio>

#include "reports/file_delivery.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: file_delivery_helper SOURCE DESTINATION\n", stderr);
    return 2;
  }
  const std::optional<QString> error =
      tamsindor::reports::deliverFile(QFile::decodeName(argv[1]), QFile::decodeName(argv[2]));
  if (!error) return 0;
  std::fputs(error->toUtf8().constData(), stdout);
  return 1;
}
