/*
 * Decides whether animations are skipped: a non-empty environment variable settles it alone, and
 * otherwise the GTK 3 settings file is asked.
 */
#include "shell/motion.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace tamsindor {

namespace {

bool isFalseText(const QString& text) {
  const QString t = text.trimmed().toLower();
  return t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no");
}

}  // namespace

bool reduceMotion() {
  const QByteArray env = qgetenv("TAMSINDOR_REDUCE_MOTION").trimmed();
  // Other non-empty text, such as 0 or yes, gives false without a look at GTK.
  if (!env.isEmpty()) return env == "1" || env.toLower() == "true";

  // GTK desktops store the "animations" switch of their accessibility settings here.
  const QString path =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gtk-3.0/settings.ini");
  if (!QFile::exists(path)) return false;
  QSettings gtk(path, QSettings::IniFormat);
  const QVariant value = gtk.value(QStringLiteral("Settings/gtk-enable-animations"));
  // Like a missing file, a missing key leaves animations on.
  if (!value.isValid()) return false;
  return isFalseText(value.toString());
}

}  // namespace tamsindor
