/*
 * Gathers what there is to tell about saving and tracking into one text and shows it in a label.
 * The notice holds the tracking state and the recently recovered paths, while current problems are
 * read from the store health each time text() is called. A change in any of them emits changed(),
 * on which the line fetches the whole text again, so listeners need no detail of what changed.
 */
#include "shell/components/storage_notice.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

#include "core/theme.h"
#include "draw/style.h"

namespace tamsindor {

StorageNotice::StorageNotice(const StoreHealth& health, QObject* parent) : QObject(parent), health_(health) {
  // Reports arrive from any thread; these run on the main thread.
  connect(&health, &StoreHealth::changed, this, &StorageNotice::changed);
  // A path is listed once however often it recovers, but each recovery starts its own timer. The
  // timer that finds the path already gone stays silent. With this object as context, a pending
  // timer is dropped when the notice is destroyed.
  connect(&health, &StoreHealth::recovered, this, [this](const QString& path) {
    if (!recovered_.contains(path)) recovered_.append(path);
    Q_EMIT changed();
    QTimer::singleShot(kRecoveredMilliseconds, this, [this, path] {
      if (recovered_.removeAll(path) > 0) Q_EMIT changed();
    });
  });
}

void StorageNotice::setTrackingElsewhere(bool elsewhere) {
  if (trackingElsewhere_ == elsewhere) return;
  trackingElsewhere_ = elsewhere;
  Q_EMIT changed();
}

void StorageNotice::setTrackingLockProblem(const QString& lockFile, const QString& problem) {
  // The finished sentence is stored rather than its parts, so a single comparison tells whether
  // anything visible changed. An empty problem clears the line.
  const QString line = problem.isEmpty() ? QString() : trackingLockText(lockFile, problem);
  if (trackingLockLine_ == line) return;
  trackingLockLine_ = line;
  Q_EMIT changed();
}

QString StorageNotice::trackingLockText(const QString& lockFile, const QString& problem) {
  // Both places are filled in one arg() call, so a "%2" inside a file name is not mistaken for a
  // placeholder.
  return QStringLiteral("Tracking is off in this session: its lock file %1 %2.").arg(lockFile, problem);
}

QString StorageNotice::text() const {
  return text(trackingElsewhere_, health_.problems(), recovered_, trackingLockLine_);
}

QString StorageNotice::text(bool trackingElsewhere, const std::vector<StoreHealth::Problem>& problems,
                            const QStringList& recovered, const QString& trackingLockLine) {
  QStringList lines;
  if (trackingElsewhere) {
    lines.append(QStringLiteral("Tracking runs in another session. This window shows what it records."));
  }
  if (!trackingLockLine.isEmpty()) lines.append(trackingLockLine);
  for (const StoreHealth::Problem& problem : problems) {
    if (problem.path.isEmpty()) {
      lines.append(QStringLiteral("Tamsindor cannot save: %1.").arg(problem.reason));
    } else {
      lines.append(QStringLiteral("Tamsindor cannot save to %1: %2.").arg(problem.path, problem.reason));
    }
  }
  for (const QString& path : recovered) {
    // A path that fails again within its minute is in both lists; the problem wins, or the notice
    // would contradict itself.
    const bool failingAgain = std::any_of(problems.begin(), problems.end(),
                                          [&path](const StoreHealth::Problem& p) { return p.path == path; });
    if (!failingAgain) lines.append(QStringLiteral("Saving to %1 works again.").arg(path));
  }
  return lines.join(QLatin1Char('\n'));
}

StorageNoticeLine::StorageNoticeLine(StorageNotice& notice, QWidget* parent) : QLabel(parent), notice_(notice) {
  setObjectName(QStringLiteral("storageNotice"));
  // File names are shown as they are, never read as markup.
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setFont(tamsindor::font(11, QFont::Medium));
  setContentsMargins(14, 8, 14, 8);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Theme::surfaceRaised());
  palette.setColor(QPalette::WindowText, Theme::amber());
  setPalette(palette);
  setTextInteractionFlags(Qt::TextSelectableByMouse);
  connect(&notice_, &StorageNotice::changed, this, &StorageNoticeLine::refresh);
  refresh();
}

// Visibility follows the text, so an empty notice takes no room in a layout.
void StorageNoticeLine::refresh() {
  const QString text = notice_.text();
  setText(text);
  setAccessibleName(text);
  setVisible(!text.isEmpty());
}

}  // namespace tamsindor
