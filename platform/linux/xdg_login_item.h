#pragma once
// The login item as a desktop autostart entry: $XDG_CONFIG_HOME/autostart/com.halvoro.Tamsindor.desktop
// (~/.config when XDG_CONFIG_HOME is unset). An entry of that name in a system autostart folder
// ($XDG_CONFIG_DIRS) counts too, unless the user's entry hides it; unregistering such an entry
// writes a user entry with Hidden=true, as the autostart rules ask. The user's entry counts as
// registered only while it starts this program with the line that this class writes.
#include <QString>
#include <QStringList>

#include "platform/login_item.h"

namespace tamsindor {

class XdgLoginItem final : public LoginItem {
 public:
  static inline const QString kEntryName = QStringLiteral("com.halvoro.Tamsindor.desktop");

  // `program` is the executable the entry starts; empty: this process's executable.
  explicit XdgLoginItem(QString program = QString());

  Status status() const override;
  std::optional<QString> registerItem() override;
  std::optional<QString> unregisterItem() override;

  // The user's entry, read from the environment at each call.
  static QString userEntryPath();
  // The entries of the system folders, most important first.
  static QStringList systemEntryPaths();
  // The Exec value that starts `program` without arguments: quoted and escaped as desktop
  // entries require, so that no character of the path is read as a field code or separator,
  // and started through /bin/sh where the path holds % or =, which launchers do not take in
  // the program's own place. None when the path cannot be written into an entry (a line break
  // or another control character but the tab).
  static std::optional<QString> execLine(const QString& program);

 private:
  // The program the entry starts: `program` as given, else this process's executable.
  QString program() const;
  std::optional<QString> writeEntry(bool hidden) const;
  QString program_;
};

}  // namespace tamsindor
