// The reports screen's Notion publisher over the Notion client: one result per send, the
// client's own sentence on failure, never more than one short line of Notion's answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkReply>

#include "platform/defaults.h"
#include "platform/network/qt_http_transport.h"
#include "reports/notion_publisher.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_notion_server.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using tamsindor::testing::FakeNotionServer;
using tamsindor::testing::MemorySecretStore;

namespace {

// The service's requests still open (its network replies that have not gone yet).
qsizetype inFlight(const NotionService& service) { return service.findChildren<QNetworkReply*>().size(); }

TEST(NotionPublisherTest, ReportsEachSendOnceWithTheErrorText) {
  TempStore store;
  FakeNotionServer server;
  MemorySecretStore secrets;
  server.databases = {QJsonObject{{"object", "database"}, {"id", "db-1"}}};
  NotionService::Options options;
  options.baseURL = server.baseURL();
  options.transport = makeQtHttpTransport;
  NotionService service(secrets, store.standard(), options);
  NotionServicePublisher publisher(service);
  secrets.items.insert({QString::fromLatin1(NotionService::kKeychainService),
                        QString::fromLatin1(NotionService::kKeychainAccount)},
                       QString::fromLatin1(server.token));
  store.standard().set(QString::fromLatin1(NotionService::kDatabaseIDKey), QStringLiteral("db-1"));

  WeeklySummary summary;
  summary.weekStartDate = Date::fromUnixSeconds(1741608000.0);
  summary.weeklyFocusScore = 64;
  struct Case {
    const char* name;
    std::optional<FakeNotionServer::Response> answer;
    std::optional<QString> errorStart;  // none: sent
  };
  const std::vector<Case> cases = {
      {"sent", std::nullopt, std::nullopt},
      {"rejected", FakeNotionServer::error(400, "validation_error", "Focus Score is not a property."),
       QStringLiteral("Notion API error: Focus Score is not a property.")},
      {"server error", FakeNotionServer::error(502, "bad_gateway", "Bad gateway."),
       QStringLiteral("Notion API error: Bad gateway.")},
      {"refused token", FakeNotionServer::error(401, "unauthorized", "API token is invalid."),
       QStringLiteral("Notion API error: API token is invalid.")},
      {"cut off", FakeNotionServer::Response{200, "{\"object\":\"page\"}", {{"Content-Length", "4096"}}, false},
       QStringLiteral("The connection closed before Notion's answer was complete.")},
      {"7 MiB page of HTML",
       FakeNotionServer::Response{400, "<html><body>" + QByteArray("<p>\x1b[31mNo\n</p>").repeated(400000) + "</body></html>",
                                  {{"Content-Type", "text/html"}}, false},
       QStringLiteral("Notion API error: No No No")},
  };
  for (const Case& c : cases) {
    if (c.answer) server.script(QStringLiteral("/v1/pages"), *c.answer);
    int calls = 0;
    std::optional<QString> error;
    publisher.sendReport(summary, {}, QStringLiteral("Weekly"), QStringLiteral("Mar 10 – Mar 16"),
                         [&](std::optional<QString> e) {
                           ++calls;
                           error = std::move(e);
                         });
    ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return calls > 0; }, 15000)) << c.name;
    // Nothing is left that could answer again: every request of the send has ended and gone,
    // and what was posted meanwhile has been delivered.
    ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return inFlight(service) == 0; }, 15000)) << c.name;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1) << c.name;
    ASSERT_EQ(error.has_value(), c.errorStart.has_value()) << c.name;
    if (!error) continue;
    EXPECT_TRUE(error->startsWith(*c.errorStart)) << c.name << ": " << error->left(300).toStdString();
    // What the screen is given is one short line, whatever Notion sent.
    EXPECT_LE(error->size(), 260) << c.name;
    EXPECT_FALSE(error->contains(QLatin1Char('\n')) || error->contains(QChar(0x1b))) << c.name;
  }

  // Without a stored database nothing is requested and the send says so, once.
  store.standard().remove(QString::fromLatin1(NotionService::kDatabaseIDKey));
  const size_t before = server.requests().size();
  int calls = 0;
  std::optional<QString> error;
  publisher.sendReport(summary, {}, QStringLiteral("Weekly"), QStringLiteral("Mar 10"), [&](std::optional<QString> e) {
    ++calls;
    error = std::move(e);
  });
  ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return calls > 0; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(inFlight(service), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(error.has_value() && !error->isEmpty());
  EXPECT_EQ(server.requests().size(), before);
}

}  // namespace
