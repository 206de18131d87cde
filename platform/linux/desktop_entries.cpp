#include "platform/linux/desktop_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstdlib>

namespace tamsindor::desktop {
namespace {

// No real desktop entry comes near this; a larger file is not one and is not read into memory.
constexpr qint64 kMaxEntryFileSize = 1 << 20;

QString unescapeValue(const QString& raw) {
  if (!raw.contains(QLatin1Char('\\'))) return raw;
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw.at(i);
    if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
      out.append(c);
      continue;
    }
    const QChar next = raw.at(i + 1);
    switch (next.unicode()) {
      case 's': out.append(QLatin1Char(' ')); break;
      case 'n': out.append(QLatin1Char('\n')); break;
      case 't': out.append(QLatin1Char('\t')); break;
      case 'r': out.append(QLatin1Char('\r')); break;
      case '\\': out.append(QLatin1Char('\\')); break;
      default:
        // Not an escape of a plain string (e.g. "\;" of lists): keep it as written.
        out.append(c);
        out.append(next);
        break;
    }
    ++i;
  }
  return out;
}

bool parseBool(const QString& value) {
  return value == QLatin1String("true") || value == QLatin1String("1");
}

QString envString(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

}  // namespace

QString DesktopEntry::localizedName(const QString& locale) const {
  QString rest = locale;
  QString modifier;
  if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0) {
    modifier = rest.mid(at + 1);
    rest.truncate(at);
  }
  if (const qsizetype dot = rest.indexOf(QLatin1Char('.')); dot >= 0) rest.truncate(dot);
  QString lang = rest;
  QString country;
  if (const qsizetype us = rest.indexOf(QLatin1Char('_')); us >= 0) {
    lang = rest.left(us);
    country = rest.mid(us + 1);
  }

  QStringList candidates;
  if (!lang.isEmpty() && lang != QLatin1String("C") && lang != QLatin1String("POSIX")) {
    if (!country.isEmpty() && !modifier.isEmpty())
      candidates << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty()) candidates << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty()) candidates << lang + QLatin1Char('@') + modifier;
    candidates << lang;
  }
  for (const QString& key : candidates) {
    const auto it = localizedNames.constFind(key);
    if (it != localizedNames.constEnd() && !it->isEmpty()) return *it;
  }
  return name;
}

std::optional<DesktopEntry> parseDesktopEntry(QByteArrayView contents, const QString& id,
                                              const QString& path) {
  const QString text = QString::fromUtf8(contents);
  bool seenGroup = false;
  bool inGroup = false;
  DesktopEntry entry;
  entry.id = id;
  entry.path = path;
  QSet<QString> seenKeys;

  for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      if (inGroup) break;  // the group has ended; later groups are actions and the like
      inGroup = line == QLatin1String("[Desktop Entry]");
      seenGroup = seenGroup || inGroup;
      continue;
    }
    if (!inGroup) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    const QString key = line.left(eq).trimmed().toString();
    const QString value = unescapeValue(line.mid(eq + 1).trimmed().toString());
    // A repeated key is an error in the file; the first one stands.
    if (seenKeys.contains(key)) continue;
    seenKeys.insert(key);

    if (key == QLatin1String("Name")) {
      entry.name = value;
    } else if (key.startsWith(QLatin1String("Name[")) && key.endsWith(QLatin1Char(']'))) {
      entry.localizedNames.insert(key.mid(5, key.size() - 6), value);
    } else if (key == QLatin1String("StartupWMClass")) {
      entry.startupWMClass = value;
    } else if (key == QLatin1String("NoDisplay")) {
      entry.noDisplay = parseBool(value);
    } else if (key == QLatin1String("Hidden")) {
      entry.hidden = parseBool(value);
    }
  }
  if (!seenGroup) return std::nullopt;
  return entry;
}

QStringList applicationDirectories() {
  QStringList bases;
  QString dataHome = envString("XDG_DATA_HOME");
  if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) {
    const QString home = envString("HOME");
    dataHome = home.isEmpty() ? QString() : home + QLatin1String("/.local/share");
  }
  if (!dataHome.isEmpty()) bases << dataHome;

  QString dataDirs = envString("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share/:/usr/share/");
  for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (!QDir::isRelativePath(dir)) bases << dir;
  }

  QStringList result;
  for (const QString& base : bases) {
    const QString dir = QDir::cleanPath(base + QLatin1String("/applications"));
    if (!result.contains(dir)) result << dir;
  }
  return result;
}

QString messagesLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = envString(name);
    if (!value.isEmpty()) return value;
  }
  return {};
}

DesktopEntryIndex::DesktopEntryIndex(QStringList directories)
    : directories_(std::move(directories)) {
  scan();
}

QList<QDateTime> DesktopEntryIndex::stamp() const {
  QList<QDateTime> result;
  result.reserve(directories_.size());
  for (const QString& dir : directories_) {
    // Adding or removing a file changes its folder's time; a missing folder gives an invalid time.
    result << QFileInfo(dir).lastModified();
  }
  return result;
}

bool DesktopEntryIndex::refreshIfChanged() {
  if (stamp() == stamp_) return false;
  scan();
  return true;
}

void DesktopEntryIndex::scan() {
  stamp_ = stamp();
  entries_.clear();
  QSet<QString> seenIds;
  for (const QString& dir : directories_) {
    QStringList relativePaths;
    const QDir base(dir);
    // The suffix compared by hand, as a name filter would (in any case): a name filter is
    // matched through a compiled pattern, whose compiler would then stay resident all day.
    QDirIterator it(dir, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      if (it.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)) relativePaths << base.relativeFilePath(path);
    }
    relativePaths.sort();
    for (const QString& relative : relativePaths) {
      QString id = relative;
      id.chop(int(qstrlen(".desktop")));
      id.replace(QLatin1Char('/'), QLatin1Char('-'));
      if (id.isEmpty() || seenIds.contains(id)) continue;

      QFile file(base.filePath(relative));
      if (file.size() > kMaxEntryFileSize || !file.open(QIODevice::ReadOnly)) continue;
      const QByteArray contents = file.read(kMaxEntryFileSize);
      auto entry = parseDesktopEntry(contents, id, file.fileName());
      if (!entry) continue;
      seenIds.insert(id);
      entries_.push_back(std::move(*entry));
    }
  }
}

const DesktopEntry* DesktopEntryIndex::findById(const QString& id) const {
  if (id.isEmpty()) return nullptr;
  for (const DesktopEntry& e : entries_) {
    if (e.id == id) return &e;
  }
  for (const DesktopEntry& e : entries_) {
    if (e.id.compare(id, Qt::CaseInsensitive) == 0) return &e;
  }
  return nullptr;
}

const DesktopEntry* DesktopEntryIndex::findByWindowClass(const QString& instance,
                                                         const QString& windowClass) const {
  const auto find = [this](auto&& matches) -> const DesktopEntry* {
    for (const DesktopEntry& e : entries_) {
      if (matches(e)) return &e;
    }
    return nullptr;
  };
  const auto byStartupClass = [&](const QString& value, Qt::CaseSensitivity cs) {
    if (value.isEmpty()) return static_cast<const DesktopEntry*>(nullptr);
    return find([&](const DesktopEntry& e) {
      return !e.startupWMClass.isEmpty() && e.startupWMClass.compare(value, cs) == 0;
    });
  };
  const auto byId = [&](const QString& value) {
    if (value.isEmpty()) return static_cast<const DesktopEntry*>(nullptr);
    return find([&](const DesktopEntry& e) { return e.id.compare(value, Qt::CaseInsensitive) == 0; });
  };

  for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
    if (auto e = byStartupClass(windowClass, cs)) return e;
    if (auto e = byStartupClass(instance, cs)) return e;
  }
  if (auto e = byId(windowClass)) return e;
  return byId(instance);
}

RunningApplication resolveApplication(const DesktopEntryIndex& index, const WindowIdentity& window,
                                      const QString& locale) {
  const QString fallback = !window.wmClass.isEmpty() ? window.wmClass : window.wmInstance;
  const auto orAbsent = [](const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(s); };
  const auto nameOf = [&](const DesktopEntry* e) {
    const QString name = e ? e->localizedName(locale) : QString();
    return orAbsent(name.isEmpty() ? fallback : name);
  };

  QStringList namedIds;
  for (const QString& id : {window.gtkApplicationId, window.flatpakId, window.snapName}) {
    if (!id.isEmpty()) namedIds << id;
  }
  for (const QString& id : namedIds) {
    if (const DesktopEntry* e = index.findById(id)) return {e->id, nameOf(e)};
  }
  const DesktopEntry* byClass = index.findByWindowClass(window.wmInstance, window.wmClass);
  if (!namedIds.isEmpty()) {
    // The window says which application it is, but no entry carries that id: keep the id, and
    // take the name from the entry its WM_CLASS points at, if any.
    return {namedIds.first(), nameOf(byClass)};
  }
  if (byClass) return {byClass->id, nameOf(byClass)};
  return {orAbsent(fallback), orAbsent(fallback)};
}

QString environmentValue(QByteArrayView environ, QByteArrayView name) {
  qsizetype start = 0;
  while (start < environ.size()) {
    qsizetype end = environ.indexOf('\0', start);
    if (end < 0) end = environ.size();
    const QByteArrayView item = environ.sliced(start, end - start);
    if (item.size() > name.size() && item.startsWith(name) && item.at(name.size()) == '=') {
      return QString::fromUtf8(item.sliced(name.size() + 1));
    }
    start = end + 1;
  }
  return {};
}

}  // namespace tamsindor::desktop
