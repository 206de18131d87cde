/*
 * Reads the user's wish for less motion and computes the motion of an underdamped spring. The
 * environment variable is asked first, then the GTK settings file. springEased() builds on
 * springProgress() and corrects its end for an animation of fixed length.
 */
#include "shell/components/motion.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tamsindor {

namespace {

bool isFalseText(const QString& text) {
  const QString t = text.trimmed().toLower();
  return t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no");
}

}  // namespace

bool reduceMotion() {
  const QByteArray env = qgetenv("TAMSINDOR_REDUCE_MOTION").trimmed();
  // Any non-blank value decides alone: "0" returns false even if GTK has animations off.
  if (!env.isEmpty()) return env == "1" || env.toLower() == "true";

  // GTK desktops store the "animations" switch of their accessibility settings here.
  const QString path =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gtk-3.0/settings.ini");
  if (!QFile::exists(path)) return false;
  QSettings gtk(path, QSettings::IniFormat);
  const QVariant value = gtk.value(QStringLiteral("Settings/gtk-enable-animations"));
  if (!value.isValid()) return false;
  return isFalseText(value.toString());
}

double springProgress(double seconds, double response, double damping) {
  // Written as a negation so that NaN also gives 0.
  if (!(seconds > 0)) return 0.0;
  const double omega = 2.0 * std::numbers::pi / response;
  // Staying below 1 keeps dampedOmega above zero, which the return divides by. The response must
  // be above 0, as it is a divisor too.
  const double zeta = std::clamp(damping, 0.01, 0.99);
  const double decay = zeta * omega;
  const double dampedOmega = omega * std::sqrt(1.0 - zeta * zeta);
  return 1.0 -
         std::exp(-decay * seconds) * (std::cos(dampedOmega * seconds) + decay / dampedOmega * std::sin(dampedOmega * seconds));
}

int springSettleMilliseconds(double response, double damping) {
  // Solves exp(-decay * t) = 1/1000 for t. Response 1.2 and damping 0.8 give a decay of about 4.19
  // and 1650 ms.
  const double decay = std::clamp(damping, 0.01, 0.99) * 2.0 * std::numbers::pi / response;
  return static_cast<int>(std::ceil(std::log(1000.0) / decay * 1000.0));
}

double springEased(double progress, double durationSeconds, double response, double damping) {
  if (progress <= 0) return 0.0;
  if (progress >= 1) return 1.0;
  // Negative when the spring ends beyond 1: 1.5 s, response 1.2 and damping 0.8 reach about
  // 1.0025, so rest is -0.0025 and half of it is added midway.
  const double rest = 1.0 - springProgress(durationSeconds, response, damping);
  return springProgress(progress * durationSeconds, response, damping) + rest * progress;
}

}  // namespace tamsindor
