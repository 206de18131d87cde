#pragma once
// A local HTTP service that answers every request with one canned response, or never answers:
// for the code that sends requests through the real network stack.
#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

namespace tamsindor::testing {

class CannedHttpServer {
 public:
  CannedHttpServer();

  // Where to send requests; every path gets the same answer.
  QUrl url() const;
  // Requests received whole, and the head (request line and headers) of the last one.
  int requests() const { return requests_; }
  const QByteArray& lastRequest() const { return lastRequest_; }

  // From now on, requests are answered with `status` and `body` (and then the connection closed).
  void answer(int status, const QByteArray& body, const QByteArray& contentType = "application/json");
  // From now on, requests are read and never answered.
  void stayQuiet() { silent_ = true; }

 private:
  QTcpServer server_;
  QByteArray response_;
  QByteArray lastRequest_;
  bool silent_ = false;
  int requests_ = 0;
};

}  // namespace tamsindor::testing
