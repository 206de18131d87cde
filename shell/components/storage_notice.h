#pragma once
// What the user must know about where their data goes, shown as a line in the main window and
// in the tray panel: that tracking runs in another desktop session (this instance only shows
// what that one stores), that this session does not track because its tracking lock cannot be
// taken (naming the lock file and why), that a store cannot be written (naming the file and the reason), and,
// for a minute afterwards, that saving works again.
#include <QLabel>
#include <QMargins>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/defaults.h"

namespace tamsindor {

class StorageNotice : public QObject {
  Q_OBJECT

 public:
  // How long "works again" stays shown.
  static constexpr int kRecoveredMilliseconds = 60000;

  // Follows `health` (which must outlive it) from now on; lives on the main thread. The program
  // makes one and hands it to every surface that shows it.
  explicit StorageNotice(const StoreHealth& health, QObject* parent = nullptr);

  void setTrackingElsewhere(bool elsewhere);
  bool isTrackingElsewhere() const { return trackingElsewhere_; }
  // Tracking is off because the lock file at `lockFile` could not be taken: `problem` says why,
  // as TrackingLock::problem() does; an empty `problem` means there is no such trouble.
  void setTrackingLockProblem(const QString& lockFile, const QString& problem);
  // The line that tells it, e.g. "Tracking is off in this session: its lock file /…/tracking.lock
  // cannot be opened (a folder is in its place)."
  static QString trackingLockText(const QString& lockFile, const QString& problem);
  // One line per thing to tell; empty when all is well.
  QString text() const;
  static QString text(bool trackingElsewhere, const std::vector<StoreHealth::Problem>& problems,
                      const QStringList& recovered, const QString& trackingLockLine = QString());

 Q_SIGNALS:
  void changed();

 private:
  const StoreHealth& health_;
  bool trackingElsewhere_ = false;
  QString trackingLockLine_;
  QStringList recovered_;
};

// The notice as a line of text; hidden while there is nothing to tell. `notice` must outlive the
// line.
class StorageNoticeLine : public QLabel {
  Q_OBJECT

 public:
  explicit StorageNoticeLine(StorageNotice& notice, QWidget* parent = nullptr);

  // Its margins where it spans the top of a window: clear of the window's menu button in the
  // top-left corner.
  static constexpr QMargins kWindowTopMargins{44, 8, 14, 8};

 private:
  void refresh();

  StorageNotice& notice_;
};

}  // namespace tamsindor
