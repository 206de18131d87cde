#pragma once
// Files and short programs in tests: a whole file read or written at once, and a program run to
// its end with what it printed.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tamsindor::testing {

// The file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file as UTF-8 text; empty when it cannot be read.
inline QString readText(const QString& path) { return QString::fromUtf8(readAll(path)); }

// Replaces the file with `bytes`; whether all of them were written.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a program to its end, killed after `timeoutMs`: its exit code (-1 when it did not end
// normally) and, in `output`, what it printed on both channels.
inline int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
                      int timeoutMs = 60000) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return -1;
  }
  if (output != nullptr) *output = process.readAll();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace tamsindor::testing
