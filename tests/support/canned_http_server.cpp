/*
 * Listens on a free loopback port and writes the prepared response once a request's head has
 * arrived, then closes that connection. Each connection gathers its bytes in its own buffer, while
 * the counter, last request and response are shared by all connections.
 */
#include "tests/support/canned_http_server.h"

#include <QTcpSocket>
#include <memory>

namespace tamsindor::testing {

CannedHttpServer::CannedHttpServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      auto request = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
        *request += socket->readAll();
        // Only the blank line ending the head is awaited, not a body. Silent requests are not
        // counted.
        if (!request->contains("\r\n\r\n") || silent_) return;
        ++requests_;
        lastRequest_ = *request;
        socket->write(response_);
        socket->disconnectFromHost();
      });
    }
  });
}

QUrl CannedHttpServer::url() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server_.serverPort()));
}

void CannedHttpServer::answer(int status, const QByteArray& body, const QByteArray& contentType) {
  silent_ = false;
  response_ = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType + "\r\n" +
              "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace tamsindor::testing
