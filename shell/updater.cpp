/*
 * Asks a feed for the newest release and turns the answer, or the lack of one, into an
 * UpdateCheckResult. checkForUpdates() sends the request, verdict() tells transport failures from
 * a readable body, interpretFeed() compares the versions, and finish() hands the result out as
 * checkFinished(). Problems found before anything is sent leave by the same exit, posted to the
 * main thread first. The transport is made once and kept for later checks, and checking_ is raised
 * while a request is out.
 */
#include "shell/updater.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/main_thread.h"

namespace tamsindor {

namespace {

// Guards both the feed's own address and the release page it names. A file address fails on its
// scheme, an https address without a host on the last test.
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
  // Reached only by a value outside the four enumerators, as each case returns.
  return QString();
}

QString UpdateCheckResult::details() const {
  switch (status) {
    case Status::upToDate:
      return QStringLiteral("Tamsindor %1 is the newest version.").arg(currentVersion);
    case Status::updateAvailable:
      // The two-argument arg() fills both places in one pass, so a percent sign inside a version
      // is not taken for a placeholder.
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

Updater::Updater(QUrl feedUrl, QString currentVersion, HttpTransportProvider transport, QObject* parent)
    : QObject(parent),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)),
      makeTransport_(std::move(transport)) {
  // Lets checkFinished() carry its argument through queued connections.
  qRegisterMetaType<UpdateCheckResult>();
}

// The transport, a child, goes with the updater and takes a running check with it: an answer
// that would arrive after the updater is gone has no one to tell.
Updater::~Updater() = default;

std::optional<QVersionNumber> Updater::parseVersion(QStringView text) {
  if (text.isEmpty() || text.size() > 64) return std::nullopt;
  int parts = 1;
  // True only right after a digit, so a dot at the start, two dots in a row and a dot at the end
  // all fail: "1..4" stops at the second dot, "1.4." at the check after the loop.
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
  // Starts out as a failure, so each early return below already carries a complete answer.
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

  // A running version that does not parse, such as "dev", counts as 0, so a feed naming 1.0 is
  // offered to it as newer.
  const QVersionNumber running = parseVersion(currentVersion).value_or(QVersionNumber(0));
  result.error.clear();
  result.latestVersion = latest->toString();
  // Parts are compared as numbers, not as text: 1.10.0 is newer than 1.9.0.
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
  if (checking_) return;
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

  // A failed attempt leaves transport_ null, so the next check tries to make one again.
  if (!transport_) {
    MadeHttpTransport made = makeTransport_();
    if (!made.transport) {
      const UpdateCheckResult result =
          failure(QStringLiteral("The program's network module could not be loaded (%1).").arg(made.error));
      postToMainThread(this, [this, result] { finish(result); });
      return;
    }
    // Ownership passes from the smart pointer to the Qt parent; if both kept it, the transport
    // would be deleted twice.
    transport_ = made.transport.release();
    transport_->setParent(this);
  }

  HttpRequest request;
  request.url = feedUrl_;
  request.headers = {{"User-Agent", (QStringLiteral("Tamsindor/") + currentVersion_).toUtf8()},
                     {"Accept", "application/json"}};
  request.redirects = HttpRequest::Redirects::noLessSafe;
  request.alwaysNetwork = true;
  request.saveCookies = false;
  request.timeoutMilliseconds = timeoutMilliseconds_;
  request.maxAnswerBytes = kMaximumFeedBytes;
  // An answer that says it is larger than a feed can be is not read to its end.
  request.progress = [](qint64 received, qint64 total) {
    return received <= kMaximumFeedBytes && total <= kMaximumFeedBytes;
  };
  checking_ = true;
  transport_->send(std::move(request), [this](const HttpResult& answer) {
    // Lowered before finish(), because a slot called straight from checkFinished() may start the
    // next check, which would otherwise return at once.
    checking_ = false;
    finish(verdict(answer));
  });
}

UpdateCheckResult Updater::verdict(const HttpResult& answer) const {
  if (answer.timedOut) return failure(QStringLiteral("The update server did not answer in time."));
  // Tested before the general failure, so that an answer carrying both marks gets the more exact
  // message.
  if (answer.tooLarge || answer.stopped) return failure(kMalformed);
  if (answer.failed) {
    return failure(QStringLiteral("The update server could not be reached (%1).").arg(answer.errorString));
  }
  return interpretFeed(answer.body, currentVersion_);
}

void Updater::finish(UpdateCheckResult result) { Q_EMIT checkFinished(result); }

}  // namespace tamsindor
