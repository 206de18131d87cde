#include "platform/linux/xdg_login_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace tamsindor {

namespace {

QString configHome() {
  const QByteArray set = qgetenv("XDG_CONFIG_HOME");
  // Only an absolute path counts, as the base-directory rules say.
  if (!set.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(set))) return QString::fromLocal8Bit(set);
  return QDir::homePath() + QStringLiteral("/.config");
}

// The parts of an entry that decide whether it starts anything.
struct EntryState {
  bool enabled = true;  // false when it is hidden or switched off
  QString exec;         // the Exec value as it stands in the file
};

std::optional<EntryState> readEntry(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  QTextStream in(&file);
  bool inMainGroup = false;
  EntryState entry;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inMainGroup = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inMainGroup) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QStringLiteral("Hidden") && value == QStringLiteral("true")) entry.enabled = false;
    if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false")) entry.enabled = false;
    if (key == QStringLiteral("Exec")) entry.exec = value;
  }
  return entry;
}

// Whether the entry at `path` asks to be started.
bool entryEnabled(const QString& path) {
  const std::optional<EntryState> entry = readEntry(path);
  return entry && entry->enabled;
}

// One argument of an Exec line: in double quotes, where ", `, $ and \ take a backslash.
QString quotedArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

}  // namespace

XdgLoginItem::XdgLoginItem(QString program) : program_(std::move(program)) {}

QString XdgLoginItem::userEntryPath() { return configHome() + QStringLiteral("/autostart/") + kEntryName; }

QStringList XdgLoginItem::systemEntryPaths() {
  QString dirs = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"));
  if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
  QStringList paths;
  for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (QDir::isAbsolutePath(dir)) paths << dir + QStringLiteral("/autostart/") + kEntryName;
  }
  return paths;
}

LoginItem::Status XdgLoginItem::status() const {
  // The user's entry, when there is one, decides alone; it counts only when it starts this
  // program as this class writes the line now, so that an entry that a launcher would refuse
  // (written by an older version) or one that starts another copy does not show as on.
  const QString user = userEntryPath();
  if (QFileInfo::exists(user)) {
    const std::optional<EntryState> entry = readEntry(user);
    const std::optional<QString> exec = execLine(program());
    const bool starts = entry && entry->enabled && exec && !program().isEmpty() && entry->exec == *exec;
    return starts ? Status::enabled : Status::notRegistered;
  }
  for (const QString& path : systemEntryPaths()) {
    if (QFileInfo::exists(path)) return entryEnabled(path) ? Status::enabled : Status::notRegistered;
  }
  return Status::notRegistered;
}

std::optional<QString> XdgLoginItem::execLine(const QString& program) {
  // A value holds no control character but as an escape, and only the tab has one that a
  // launcher reads back into an argument.
  for (const QChar c : program) {
    if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f) return std::nullopt;
  }
  // A launcher checks that the program exists before it expands field codes, so a path holding
  // %, which the line must spell %%, is never found in the program's place; nor may that place
  // hold =. Such a path goes to the shell as its $0, a plain argument, and the shell runs it.
  QString line = quotedArgument(program);
  if (program.contains(QLatin1Char('%')) || program.contains(QLatin1Char('='))) {
    line = QStringLiteral("/bin/sh -c ") + quotedArgument(QStringLiteral("exec \"$0\"")) + QLatin1Char(' ') + line;
  }
  // Then the escapes of the file's string values, which a reader undoes before the quoting, and
  // %% for each literal percent sign.
  line.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  line.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
  line.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return line;
}

QString XdgLoginItem::program() const {
  return program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
}

std::optional<QString> XdgLoginItem::writeEntry(bool hidden) const {
  const QString path = userEntryPath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return QStringLiteral("The folder %1 could not be created.").arg(folder);

  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tamsindor\n");
  if (hidden) {
    text += QStringLiteral("Hidden=true\n");
  } else {
    const QString program = this->program();
    const std::optional<QString> exec = execLine(program);
    if (!exec || program.isEmpty()) return QStringLiteral("The program's location cannot be written into a login entry.");
    text += QStringLiteral("Comment=See where your working time and attention go\nExec=%1\n"
                           "Icon=com.halvoro.Tamsindor\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                .arg(*exec);
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text.toUtf8()) < 0 || !file.commit()) {
    return QStringLiteral("%1 could not be written (%2).").arg(path, file.errorString());
  }
  return std::nullopt;
}

std::optional<QString> XdgLoginItem::registerItem() { return writeEntry(false); }

std::optional<QString> XdgLoginItem::unregisterItem() {
  const QString path = userEntryPath();
  bool systemEntry = false;
  for (const QString& system : systemEntryPaths()) systemEntry = systemEntry || QFileInfo::exists(system);
  // A system entry of our name would start us anyway: only a hidden user entry stops it.
  if (systemEntry) return writeEntry(true);
  if (QFileInfo::exists(path) && !QFile::remove(path)) {
    return QStringLiteral("%1 could not be removed.").arg(path);
  }
  return std::nullopt;
}

}  // namespace tamsindor
