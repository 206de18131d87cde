#pragma once
// Checking for a newer release, on the user's command only.
//
// The feed is a small JSON document at an address fixed when the program is built:
//   {"version": "1.4.0", "url": "https://example.org/releases/1.4.0"}
// A check reads it once and compares its version with the running one. The updater never
// downloads or runs anything: a newer release is only announced with a link to its page, which
// the user may open in the browser. Creating the updater touches no network, and loads nothing
// for it: the transport is asked for at the first check.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>

#include "platform/http_transport.h"

namespace tamsindor {

struct UpdateCheckResult {
  enum class Status {
    upToDate,         // the feed names this version or an older one
    updateAvailable,  // the feed names a newer version; releasePage links to it
    notConfigured,    // this build has no feed address
    failed,           // no usable answer; error says why
  };

  Status status = Status::failed;
  QString currentVersion;
  QString latestVersion;  // upToDate and updateAvailable
  QUrl releasePage;       // updateAvailable
  QString error;          // failed

  // What the user is told: a short headline and one or two sentences under it.
  QString headline() const;
  QString details() const;
};

class Updater : public QObject {
  Q_OBJECT

 public:
  static constexpr int kDefaultTimeoutMilliseconds = 15000;
  // A feed is a few dozen bytes; anything far larger is not a feed.
  static constexpr qint64 kMaximumFeedBytes = 64 * 1024;

  // `feedUrl` empty: updates are not configured in this build. `currentVersion` is the running
  // program's version ("0.1.0"). `transport` is asked for the updater's transport at the first
  // check.
  Updater(QUrl feedUrl, QString currentVersion, HttpTransportProvider transport, QObject* parent = nullptr);
  ~Updater() override;

  bool isConfigured() const { return !feedUrl_.isEmpty(); }
  bool isChecking() const { return checking_; }
  const QUrl& feedUrl() const { return feedUrl_; }
  const QString& currentVersion() const { return currentVersion_; }
  void setTimeout(int milliseconds) { timeoutMilliseconds_ = milliseconds; }

  // Starts a check; checkFinished() follows once, on this object's thread, never from inside
  // this call. A call while a check runs does nothing more: the running check answers.
  void checkForUpdates();

  // "1", "1.4" or "1.4.0" (digits only, at most four parts); none for anything else.
  static std::optional<QVersionNumber> parseVersion(QStringView text);
  // The verdict on a feed's body for the running version.
  static UpdateCheckResult interpretFeed(const QByteArray& body, const QString& currentVersion);

 Q_SIGNALS:
  void checkFinished(const tamsindor::UpdateCheckResult& result);

 private:
  UpdateCheckResult verdict(const HttpResult& answer) const;
  void finish(UpdateCheckResult result);
  UpdateCheckResult failure(const QString& why) const;

  QUrl feedUrl_;
  QString currentVersion_;
  HttpTransportProvider makeTransport_;
  int timeoutMilliseconds_ = kDefaultTimeoutMilliseconds;
  HttpTransport* transport_ = nullptr;  // a child, made at the first check
  bool checking_ = false;
};

}  // namespace tamsindor

Q_DECLARE_METATYPE(tamsindor::UpdateCheckResult)
