#pragma once
// Sending one HTTP request and reading what came back, in terms of the request and its answer
// only. The program goes on the network on the user's command alone (publishing a report to
// Notion, checking for a newer release), so the code that does it, with the libraries it needs,
// is a module loaded at the first request (platform/http_module.h): a session that never sends
// anything never has them in memory.
//
// A caller is handed an HttpTransportProvider and asks it for its transport when it sends its
// first request. The transport is a QObject that the caller owns (usually as a child): destroying
// it ends its requests, and their `done` never runs.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tamsindor {

struct HttpRequest {
  // Which redirects are followed; any other ends the request with redirectRefused.
  enum class Redirects {
    sameOrigin,  // only to the same scheme, host and port
    noLessSafe,  // anywhere except from HTTPS to plain HTTP
  };

  QByteArray method = "GET";
  QUrl url;
  // Sent as given, in this order.
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  // Sent with its length, also when empty; none: the request carries no body.
  std::optional<QByteArray> body;
  Redirects redirects = Redirects::noLessSafe;
  // Past this many redirects the request ends with tooManyRedirects.
  int maxRedirects = 50;
  // Whether the answer may be kept in a cache, whether it must come from the network even when
  // a cache holds it, and whether cookies it sets are kept.
  bool saveToCache = true;
  bool alwaysNetwork = false;
  bool saveCookies = true;
  // The whole request, from sending to the last byte of the answer, not only a silence between
  // two packets; none: no limit. Past it the request ends with timedOut.
  std::optional<int> timeoutMilliseconds;
  // The most bytes of body read; a larger answer ends the request with tooLarge. None: no limit.
  std::optional<qint64> maxAnswerBytes;
  // Called as the answer arrives, with the bytes received so far and the total the answer
  // declared (-1 while unknown). Returning false ends the request with stopped.
  std::function<bool(qint64 received, qint64 total)> progress;
};

// Everything a caller may decide from. Several flags may hold at once: timedOut, tooLarge and
// stopped are the transport's own reasons for ending the request and come first; then whether a
// redirect was refused; then the status and whether the answer came whole.
struct HttpResult {
  // The answer's HTTP status; none when no status line arrived.
  std::optional<int> status;
  // The body as far as it was read (whole only when the transfer completed).
  QByteArray body;
  // The answer's Content-Type and Retry-After headers as sent (empty without them).
  QByteArray contentType;
  QByteArray retryAfter;
  // Why the transfer failed, in the network library's words (meaningful only when it failed or
  // no status arrived).
  QString errorString;

  bool timedOut = false;
  bool tooLarge = false;
  bool stopped = false;  // by the request's progress callback
  // The transfer ended with an error of any kind, an HTTP error status (404, 500) included.
  bool failed = false;
  // A redirect that the request's policy forbids, or one past its maximum.
  bool redirectRefused = false;
  bool tooManyRedirects = false;
  // The error, if any, is only how an HTTP error status is reported, not a failure of the
  // transfer itself. False for any other error: the answer ended early.
  bool isStatusOwnError = true;
  // The body is as long as the answer's Content-Length said (true without one, and for an
  // encoded answer, whose decoded length the network library checks itself).
  bool hasDeclaredLength = true;
  // The other side closed the connection before the answer was complete.
  bool remoteClosed = false;
};

class HttpTransport : public QObject {
 public:
  using Done = std::function<void(const HttpResult&)>;

  explicit HttpTransport(QObject* parent = nullptr) : QObject(parent) {}
  ~HttpTransport() override = default;

  // Sends `request`. `done` runs once, from the event loop of this object's thread, never
  // inside this call; not at all when the transport is destroyed first.
  virtual void send(HttpRequest request, Done done) = 0;
};

// A transport, or why none could be made (`error`: a phrase without a full stop, to be put into
// the caller's own sentence).
struct MadeHttpTransport {
  std::unique_ptr<HttpTransport> transport;
  QString error;
};

using HttpTransportProvider = std::function<MadeHttpTransport()>;

}  // namespace tamsindor
