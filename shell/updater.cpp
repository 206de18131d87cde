#include "shell/updater.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "platform/main_thread.h"

namespace tamsindor {

namespace {

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty();
}

const QString kMalformed = QStringLiteral("The update server's answer is not a valid update feed.");

}  // namespace

QString UpdateCheckResult::headline() const {
  switch (status) {
    case Status::upToDate: return QStringLiteral("You're up to date.");
    case Status::updateAvailable: return QStringLiteral("A new version of Tamsindor is available.");
    case Status::notConfigured: return QStringLiteral("Updates are not configured.");
    case Status::failed: return QStringLiteral("Could not check for updates.");
  }
  return QString();
}

QString UpdateCheckResult::details() const {
  switch (status) {
    case Status::upToDate:
      return QStringLiteral("Tamsindor %1 is the newest version.").arg(currentVersion);
    case Status::updateAvailable:
      return QStringLiteral("Tamsindor %1 is available; you have %2. Its release page tells what "
                            "changed and how to install it.")
          .arg(latestVersion, currentVersion);
    case Status::notConfigured:
      return QStringLiteral("This build of Tamsindor has no update feed, so it cannot look for "
                            "newer versions.");
    case Status::failed: return error;
  }
  return QString();
}

Updater::Updater(QUrl feedUrl, QString currentVersion, QObject* parent)
    : QObject(parent),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)),
      timeout_(new QTimer(this)) {
  qRegisterMetaType<UpdateCheckResult>();
  timeout_->setSingleShot(true);
  connect(timeout_, &QTimer::timeout, this, [this] {
    if (!reply_) return;
    timedOut_ = true;
    reply_->abort();  // finished() follows at once and reports the timeout
  });
}

Updater::~Updater() {
  // An answer that arrives after the updater is gone has no one to tell.
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

std::optional<QVersionNumber> Updater::parseVersion(QStringView text) {
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  int parts = 1;
  bool digitBefore = false;
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9') {
      digitBefore = true;
    } else if (c == u'.' && digitBefore) {
      digitBefore = false;
      ++parts;
    } else {
      return std::nullopt;
    }
  }
  if (!digitBefore || parts > 4) return std::nullopt;
  qsizetype suffix = 0;
  QVersionNumber version = QVersionNumber::fromString(text, &suffix);
  // fromString stops at a part too large for an int; such a number is no version of ours.
  if (suffix != text.size() || version.segmentCount() != parts) return std::nullopt;
  return version;
}

UpdateCheckResult Updater::interpretFeed(const QByteArray& body, const QString& currentVersion) {
  UpdateCheckResult result;
  result.currentVersion = currentVersion;
  result.status = UpdateCheckResult::Status::failed;
  result.error = kMalformed;

  QJsonParseError parseError{};
  const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) return result;
  const QJsonObject feed = document.object();
  const QJsonValue versionValue = feed.value(QStringLiteral("version"));
  const QJsonValue urlValue = feed.value(QStringLiteral("url"));
  if (!versionValue.isString() || !urlValue.isString()) return result;

  const std::optional<QVersionNumber> latest = parseVersion(versionValue.toString());
  // Only a web page is ever opened for the user, whatever the feed says.
  const QUrl page(urlValue.toString(), QUrl::StrictMode);
  if (!latest || !isWebUrl(page)) return result;

  const QVersionNumber running = parseVersion(currentVersion).value_or(QVersionNumber(0));
  result.error.clear();
  result.latestVersion = latest->toString();
  if (QVersionNumber::compare(*latest, running) > 0) {
    result.status = UpdateCheckResult::Status::updateAvailable;
    result.releasePage = page;
  } else {
    result.status = UpdateCheckResult::Status::upToDate;
  }
  return result;
}

UpdateCheckResult Updater::failure(const QString& why) const {
  UpdateCheckResult result;
  result.status = UpdateCheckResult::Status::failed;
  result.currentVersion = currentVersion_;
  result.error = why;
  return result;
}

void Updater::checkForUpdates() {
  if (reply_) return;
  if (!isConfigured() || !isWebUrl(feedUrl_)) {
    UpdateCheckResult result;
    if (isConfigured()) {
      result = failure(QStringLiteral("The update feed address of this build is not a web address."));
    } else {
      result.status = UpdateCheckResult::Status::notConfigured;
      result.currentVersion = currentVersion_;
    }
    // Answer later, as a real check would, so callers see one behaviour.
    postToMainThread(this, [this, result] { finish(result); });
    return;
  }

  if (!network_) {
    network_ = new QNetworkAccessManager(this);
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  QNetworkRequest request(feedUrl_);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tamsindor/") + currentVersion_);
  request.setRawHeader("Accept", "application/json");

  timedOut_ = false;
  tooLarge_ = false;
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
    if (reply != reply_) return;
    if (received > kMaximumFeedBytes || total > kMaximumFeedBytes) {
      tooLarge_ = true;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::finished, this, &Updater::finishReply);
  timeout_->start(timeoutMilliseconds_);
}

void Updater::finishReply() {
  QNetworkReply* reply = reply_;
  if (!reply) return;
  timeout_->stop();
  reply_ = nullptr;
  reply->deleteLater();

  if (timedOut_) {
    finish(failure(QStringLiteral("The update server did not answer in time.")));
    return;
  }
  if (tooLarge_) {
    finish(failure(kMalformed));
    return;
  }
  if (reply->error() != QNetworkReply::NoError) {
    finish(failure(QStringLiteral("The update server could not be reached (%1).").arg(reply->errorString())));
    return;
  }
  const QByteArray body = reply->read(kMaximumFeedBytes + 1);
  if (body.size() > kMaximumFeedBytes) {
    finish(failure(kMalformed));
    return;
  }
  finish(interpretFeed(body, currentVersion_));
}

void Updater::finish(UpdateCheckResult result) { Q_EMIT checkFinished(result); }

}  // namespace tamsindor
