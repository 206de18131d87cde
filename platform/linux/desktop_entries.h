#pragma once
// Desktop entries (the .desktop files of installed applications) and the matching of a window to
// the application it belongs to. Pure apart from reading the files it is pointed at, so that the
// whole naming of applications can be tested on temporary folders.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/workspace.h"

namespace tamsindor::desktop {

// The [Desktop Entry] group of one file, as far as naming an application needs it.
struct DesktopEntry {
  QString id;  // the desktop-file id without ".desktop": "kde4/foo.desktop" gives "kde4-foo"
  QString path;
  QString name;                      // Name=
  QHash<QString, QString> localizedNames;  // Name[xx...]= by the text between the brackets
  QString startupWMClass;            // StartupWMClass=
  bool noDisplay = false;
  bool hidden = false;

  // Name for `locale` (a POSIX locale name such as "de_DE.UTF-8@euro"): Name[de_DE@euro],
  // Name[de_DE], Name[de@euro], Name[de], then Name. Empty when the entry has no name at all.
  QString localizedName(const QString& locale) const;
};

// Parses the text of one file. Only the first [Desktop Entry] group counts; lines that are not
// "key=value" are skipped, so a broken file still gives what it can. No such group: none.
std::optional<DesktopEntry> parseDesktopEntry(QByteArrayView contents, const QString& id,
                                              const QString& path = {});

// The folders searched for entries, most important first: $XDG_DATA_HOME/applications (default
// ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) + /applications.
// Relative paths in the variables are ignored, as the base-directory rules require.
QStringList applicationDirectories();

// The locale whose names are shown: the first non-empty of LC_ALL, LC_MESSAGES, LANG.
QString messagesLocale();

// Every entry of a set of application folders. An id found in an earlier folder hides the same
// id in later ones; entries marked NoDisplay or Hidden are kept, since they still name windows.
class DesktopEntryIndex {
 public:
  DesktopEntryIndex() = default;
  explicit DesktopEntryIndex(QStringList directories);

  // Reads the folders again when one of them changed since the last scan (an application was
  // installed or removed). Returns whether it rescanned.
  bool refreshIfChanged();

  const std::vector<DesktopEntry>& entries() const { return entries_; }
  // The entry with this id, compared exactly first and then without regard to case.
  const DesktopEntry* findById(const QString& id) const;
  // The entry for a window's WM_CLASS: StartupWMClass equal to the class, then to the instance
  // (exactly, then without regard to case); then an id equal to the class or the instance
  // without regard to case. Ties go to the more important folder.
  const DesktopEntry* findByWindowClass(const QString& instance, const QString& windowClass) const;

 private:
  void scan();
  QList<QDateTime> stamp() const;

  QStringList directories_;
  QList<QDateTime> stamp_;
  std::vector<DesktopEntry> entries_;
};

// What the desktop tells about one window. Any field may be empty.
struct WindowIdentity {
  QString wmInstance;        // WM_CLASS, first string
  QString wmClass;           // WM_CLASS, second string
  QString gtkApplicationId;  // _GTK_APPLICATION_ID
  QString flatpakId;         // FLATPAK_ID of the owning process
  QString snapName;          // SNAP_NAME of the owning process
};

// Names the application a window belongs to.
// bundleIdentifier: the id of the matching desktop entry when the window names one
// (_GTK_APPLICATION_ID, the Flatpak id, the Snap name, in this order), else that id itself;
// otherwise the entry matching WM_CLASS; otherwise the WM_CLASS class.
// localizedName: the matched entry's name for `locale`; else the WM_CLASS class.
// Where the class is empty the instance stands in for it; a window without any of these gives
// an application with both fields absent.
RunningApplication resolveApplication(const DesktopEntryIndex& index, const WindowIdentity& window,
                                      const QString& locale);

// The value of `name` in a /proc/PID/environ image (NUL-separated NAME=value); empty when absent.
QString environmentValue(QByteArrayView environ, QByteArrayView name);

}  // namespace tamsindor::desktop
