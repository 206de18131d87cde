#include "reports/file_delivery.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tamsindor::reports {

std::optional<QString> deliverFile(const QString& source, const QString& destination) {
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) {
    return QStringLiteral("Could not read the exported file: ") + input.errorString();
  }
  if (QFileInfo(destination).isDir()) {
    return QStringLiteral("Could not save the file: a folder named “%1” is in the way.")
        .arg(QFileInfo(destination).fileName());
  }
  // QSaveFile writes into a temporary file in the destination's folder and renames it over the
  // destination on commit; it never writes into the existing file, even where the folder refuses
  // new files.
  QSaveFile output(destination);
  output.setDirectWriteFallback(false);
  if (!output.open(QIODevice::WriteOnly)) {
    return QStringLiteral("Could not save the file: ") + output.errorString();
  }
  constexpr qint64 kChunk = 256 * 1024;
  while (!input.atEnd()) {
    const QByteArray chunk = input.read(kChunk);
    if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
      output.cancelWriting();
      return QStringLiteral("Could not read the exported file: ") + input.errorString();
    }
    if (output.write(chunk) != chunk.size()) {
      const QString error = output.errorString();
      output.cancelWriting();
      return QStringLiteral("Could not save the file: ") + error;
    }
  }
  // Flushed here so that a full disk is seen: the commit alone can let a short write pass.
  if (!output.flush()) {
    const QString error = output.errorString();
    output.cancelWriting();
    return QStringLiteral("Could not save the file: ") + error;
  }
  if (!output.commit()) return QStringLiteral("Could not save the file: ") + output.errorString();
  input.close();
  // The export is in place; a temporary copy that will not go is removed with its folder later.
  QFile::remove(source);
  return std::nullopt;
}

}  // namespace tamsindor::reports
