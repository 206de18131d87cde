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

// Whether the entry at `path` asks to be started: false when it is hidden or switched off.
bool entryEnabled(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  QTextStream in(&file);
  bool inMainGroup = false;
  bool enabled = true;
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
    if (key == QStringLiteral("Hidden") && value == QStringLiteral("true")) enabled = false;
    if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false")) enabled = false;
  }
  return enabled;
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
  // The user's entry, when there is one, decides alone.
  const QString user = userEntryPath();
  if (QFileInfo::exists(user)) return entryEnabled(user) ? Status::enabled : Status::notRegistered;
  for (const QString& path : systemEntryPaths()) {
    if (QFileInfo::exists(path)) return entryEnabled(path) ? Status::enabled : Status::notRegistered;
  }
  return Status::notRegistered;
}

std::optional<QString> XdgLoginItem::execLine(const QString& program) {
  if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r'))) return std::nullopt;
  QString quoted;
  for (const QChar c : program) {
    // Inside the quotes: ", `, $ and \ take a backslash.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
      quoted += QLatin1Char('\\');
    }
    quoted += c;
  }
  quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  // Then the string-value escapes of the file itself, and % which would start a field code.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return quoted;
}

std::optional<QString> XdgLoginItem::writeEntry(bool hidden) const {
  const QString path = userEntryPath();
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return QStringLiteral("The folder %1 could not be created.").arg(folder);

  QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tamsindor\n");
  if (hidden) {
    text += QStringLiteral("Hidden=true\n");
  } else {
    const QString program = program_.isEmpty() ? QCoreApplication::applicationFilePath() : program_;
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
