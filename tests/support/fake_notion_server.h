#pragma once
// A stand-in for the Notion API on 127.0.0.1, inside the test process: it reads each HTTP/1.1
// request whole, records it, checks what the real API checks (the bearer token, the
// Notion-Version header, a JSON body on POST) and answers the way the API does, errors included.
// What a call answers can be scripted per path; unscripted calls get the API's own answers for
// a workspace with the databases set in `databases`.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

namespace tamsindor::testing {

class FakeNotionServer : public QObject {
  Q_OBJECT

 public:
  struct Request {
    QByteArray method;
    QString path;
    QMap<QByteArray, QByteArray> headers;  // names lowercased
    QByteArray body;
    QJsonObject json() const;  // the body as a JSON object (empty when it is not one)
  };
  struct Response {
    int status = 200;
    QByteArray body;
    // Sent as given. A Content-Length here replaces the body's own: a larger one, with the
    // connection closed after the body, is an answer cut off on the way.
    QList<QPair<QByteArray, QByteArray>> headers;
    bool silent = false;  // never answer (the client's time limit must end the wait)
  };

  explicit FakeNotionServer(QObject* parent = nullptr);

  // http://127.0.0.1:<port>/v1
  QUrl baseURL() const;
  quint16 port() const { return server_.serverPort(); }

  // The token the server accepts.
  QByteArray token = "secret_test_token";
  // The workspace's databases, answered by search 100 at a time.
  QJsonArray databases;
  const std::vector<Request>& requests() const { return requests_; }

  // The next request to `path` (e.g. "/v1/users/me") gets `response` instead of the usual one;
  // queued answers are used in order.
  void script(const QString& path, Response response);
  // A Notion error body: {"object":"error","status":...,"code":...,"message":...}.
  static Response error(int status, const QString& code, const QString& message);
  static Response json(const QJsonObject& body, int status = 200);

 private:
  void serve(const Request& request, class QTcpSocket* socket);
  Response usualAnswer(const Request& request) const;

  QTcpServer server_;
  std::vector<Request> requests_;
  QMap<QString, std::deque<Response>> scripted_;
};

}  // namespace tamsindor::testing
