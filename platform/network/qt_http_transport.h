#pragma once
// The HTTP transport over Qt Network. The program reaches it only through its network module
// (platform/http_module.h), so that Qt Network is loaded when a request is sent and not before;
// the tests link it directly.
#include "platform/http_transport.h"

class QNetworkAccessManager;

namespace tamsindor {

class QtHttpTransport : public HttpTransport {
 public:
  explicit QtHttpTransport(QObject* parent = nullptr);
  ~QtHttpTransport() override;

  void send(HttpRequest request, Done done) override;

 private:
  QNetworkAccessManager* network_;
};

// A new QtHttpTransport, as a provider hands it out.
MadeHttpTransport makeQtHttpTransport();

}  // namespace tamsindor
