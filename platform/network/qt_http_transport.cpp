#include "platform/network/qt_http_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace tamsindor {

namespace {

// Whether a reply's error is only the way Qt reports its HTTP error status (404 as
// ContentNotFoundError, ...), and not a failure of the transfer itself. A reply whose error is
// anything else ended early.
bool isStatusOwnError(QNetworkReply::NetworkError error, int status) {
  if (error == QNetworkReply::NoError) return true;
  if (status < 400) return false;
  if (error == QNetworkReply::ContentReSendError) return false;
  if (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) return true;
  if (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError) return true;
  return error == QNetworkReply::ProtocolInvalidOperationError ||
         (status == 407 && error == QNetworkReply::ProxyAuthenticationRequiredError);
}

// Whether `size` bytes are the whole body that the answer's Content-Length announced (true
// without one). Qt decompresses an encoded answer itself and checks that length on its own.
bool hasDeclaredLength(const QNetworkReply& reply, qint64 size) {
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
  if (!encoding.isEmpty() && encoding != "identity") return true;
  bool ok = false;
  const qint64 declared = reply.rawHeader("Content-Length").trimmed().toLongLong(&ok);
  return !ok || declared == size;
}

// One request while it runs.
struct Running {
  HttpResult result;
  std::optional<qint64> cap;
  std::function<bool(qint64, qint64)> progress;
  HttpTransport::Done done;
  bool finished = false;

  // The transport has ended the request for a reason of its own: nothing more is read.
  bool ending() const { return result.timedOut || result.tooLarge || result.stopped; }
  bool overCap(qint64 size) const { return cap && size > *cap; }
};

}  // namespace

QtHttpTransport::QtHttpTransport(QObject* parent)
    : HttpTransport(parent), network_(new QNetworkAccessManager(this)) {}

QtHttpTransport::~QtHttpTransport() {
  // A request still running ends unanswered: its caller is going away with this transport.
  for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) {
    reply->disconnect(this);
    reply->abort();
  }
}

void QtHttpTransport::send(HttpRequest request, Done done) {
  QNetworkRequest sent(request.url);
  for (const auto& [name, value] : request.headers) sent.setRawHeader(name, value);
  sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    request.redirects == HttpRequest::Redirects::sameOrigin ? QNetworkRequest::SameOriginRedirectPolicy
                                                                           : QNetworkRequest::NoLessSafeRedirectPolicy);
  sent.setMaximumRedirectsAllowed(request.maxRedirects);
  if (!request.saveToCache) sent.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  if (request.alwaysNetwork) {
    sent.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  }
  if (!request.saveCookies) sent.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

  QNetworkReply* reply = nullptr;
  if (request.body) {
    reply = network_->sendCustomRequest(sent, request.method, *request.body);
  } else if (request.method == "GET") {
    reply = network_->get(sent);
  } else {
    reply = network_->sendCustomRequest(sent, request.method);
  }

  auto running = std::make_shared<Running>();
  running->cap = request.maxAnswerBytes;
  running->progress = std::move(request.progress);
  running->done = std::move(done);

  if (request.timeoutMilliseconds) {
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [reply, running] {
      if (running->finished || running->ending()) return;
      running->result.timedOut = true;
      reply->abort();  // finished() follows at once
    });
    deadline->start(*request.timeoutMilliseconds);
  }

  // The body is taken as it arrives, so that the cap holds before the whole answer is in memory.
  connect(reply, &QNetworkReply::readyRead, this, [reply, running] {
    if (running->ending()) return;
    if (running->overCap(running->result.body.size() + reply->bytesAvailable())) {
      running->result.tooLarge = true;
      reply->abort();
      return;
    }
    running->result.body.append(reply->readAll());
  });
  if (running->progress) {
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, running](qint64 received, qint64 total) {
      if (running->ending()) return;
      if (!running->progress(received, total)) {
        running->result.stopped = true;
        reply->abort();
      }
    });
  }
  connect(reply, &QNetworkReply::finished, this, [reply, running] {
    running->finished = true;
    reply->deleteLater();
    HttpResult& result = running->result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) result.status = status.toInt();
    if (!running->ending()) {
      if (running->overCap(result.body.size() + reply->bytesAvailable())) {
        result.tooLarge = true;
      } else {
        result.body.append(reply->readAll());
      }
    }
    const QNetworkReply::NetworkError error = reply->error();
    result.errorString = reply->errorString();
    result.failed = error != QNetworkReply::NoError;
    result.redirectRefused = error == QNetworkReply::InsecureRedirectError;
    result.tooManyRedirects = error == QNetworkReply::TooManyRedirectsError;
    result.isStatusOwnError = isStatusOwnError(error, status.toInt());
    result.hasDeclaredLength = hasDeclaredLength(*reply, result.body.size());
    result.remoteClosed = error == QNetworkReply::RemoteHostClosedError;
    result.contentType = reply->rawHeader("Content-Type");
    result.retryAfter = reply->rawHeader("Retry-After");
    running->done(result);
  });
}

MadeHttpTransport makeQtHttpTransport() { return {std::make_unique<QtHttpTransport>(), {}}; }

}  // namespace tamsindor
