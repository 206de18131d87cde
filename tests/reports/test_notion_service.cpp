// The Notion client against a local stand-in of the API: what each call sends (path, headers,
// body), how each kind of answer and failure is reported, paging, the stored connection, and the
// safety limits (plain HTTP, redirects, size, time, the token in a header).
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "platform/defaults.h"
#include "platform/http_module.h"
#include "platform/network/qt_http_transport.h"
#include "reports/notion_service.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_notion_server.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using tamsindor::testing::FakeNotionServer;
using tamsindor::testing::MemorySecretStore;
using Kind = NotionError::Kind;

namespace {

// Service and account together form the key under which MemorySecretStore holds the token. The
// tests use the pair to plant a token or look at one without going through the service.
const QString kService = QString::fromLatin1(NotionService::kKeychainService);
const QString kAccount = QString::fromLatin1(NotionService::kKeychainAccount);

// One entry as the search answer lists it. Notion gives a title as an array of text runs, and the
// name is read from plain_text, so a run without that field counts as no name.
QJsonObject database(const QString& id, const QString& name) {
  return {{"object", "database"}, {"id", id}, {"title", QJsonArray{QJsonObject{{"type", "text"}, {"plain_text", name}}}}};
}

// Runs the client against a local server and stores held in the fixture. googletest builds a new
// fixture for each test, so request counts start at zero and no scripted answer, token or database
// id carries over. The helpers turn the callback interface into plain return values; the tests
// then compare the result with what the server recorded.
class NotionServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins the process to UTC so that a conversion to local time does not depend on the machine.
    // tzset makes the C library read the changed variable, and the setting stays for the tests
    // that run afterwards in the same process.
    setenv("TZ", "UTC", 1);
    tzset();
    // db-2 is the one configure() selects. The paging test counts on exactly these two being
    // present before it appends its own.
    server.databases = {database("db-1", "Focus log"), database("db-2", "Reports")};
    service = makeService({});
  }

  // Builds a service on the fixture's stores. A base URL left at its default is replaced by the
  // fake server's, so no test reaches the real Notion by omission; one set by the test, such as
  // the closed port, is kept. The transport is overwritten in any case, so a test that needs
  // another one must construct its service itself.
  std::unique_ptr<NotionService> makeService(NotionService::Options options) {
    if (options.baseURL == NotionService::Options{}.baseURL) options.baseURL = server.baseURL();
    options.transport = makeQtHttpTransport;
    return std::make_unique<NotionService>(secrets, store.standard(), options);
  }

  // Makes an asynchronous call look synchronous: the callback fills a local optional while
  // waitUntil waits for it, up to 15 seconds. On a timeout the expectation fails and a made-up
  // network error is returned, so callers can go on reading the result. A test that expects
  // Kind::network therefore still fails when nothing answers.
  template <typename T>
  NotionResult<T> wait(const std::function<void(NotionService::Done<T>)>& call) {
    std::optional<NotionResult<T>> result;
    call([&](const NotionResult<T>& r) { result = r; });
    EXPECT_TRUE(tamsindor::testing::waitUntil([&] { return result.has_value(); }, 15000));
    return result.value_or(NotionResult<T>(NotionError(Kind::network, QStringLiteral("no answer"))));
  }
  // Uses the fixture's service unless another is passed, which must live until the call returns.
  // The null argument stands where a caller object could go; without one, no object's end can
  // suppress the callback.
  NotionResult<QString> test(const QString& token, NotionService* on = nullptr) {
    return wait<QString>([&](auto done) { (on ? on : service.get())->testConnection(token, nullptr, done); });
  }
  NotionResult<NotionDatabaseList> list(const QString& token, NotionService* on = nullptr) {
    return wait<NotionDatabaseList>([&](auto done) { (on ? on : service.get())->listDatabases(token, nullptr, done); });
  }
  // Sends fixed contents on each call: the same report, one session and the same labels. The test
  // of the created page rebuilds the expected body from these values, so a change here must be
  // made there too.
  NotionResult<NotionService::Sent> send() {
    return wait<NotionService::Sent>([&](auto done) {
      // 1741608000 is 10 March 2025, 12:00 UTC, the first day of the range in the label. Noon
      // keeps the date the same in time zones up to eleven hours either side of UTC.
      service->sendReport(report(), {{newId(), Date::fromUnixSeconds(1741608000.0), 72, {}}}, QStringLiteral("Weekly"),
                          QStringLiteral("Mar 10 – Mar 16"), nullptr, done);
    });
  }
  // Gives equal values on each call, so an expected body can be built from a second call. The
  // score of 81 also turns up in the page title.
  static WeeklySummary report() {
    WeeklySummary s;
    s.weekStartDate = Date::fromUnixSeconds(1741608000.0);
    s.weeklyFocusScore = 81;
    s.totalProductiveTime = 7200;
    s.topInsight = QStringLiteral("Insight");
    return s;
  }
  // The stored-connection operations, each awaited.
  NotionStoreResult saveToken(const QString& token) {
    return stored([&](auto done) { service->saveToken(token, nullptr, done); });
  }
  // Stores token and database id in one operation. The tests below rely on the id being written
  // only when the keyring has accepted the token.
  NotionStoreResult saveConfiguration(const QString& token, const QString& id) {
    return stored([&](auto done) { service->saveConfiguration(token, id, nullptr, done); });
  }
  NotionStoreResult disconnect() {
    return stored([&](auto done) { service->disconnect(nullptr, done); });
  }
  // Keeps only the token of the result and drops the rest. A test that needs the reason for a
  // failed read gets it from the error of send() instead.
  std::optional<QString> readToken() {
    return tamsindor::testing::resultOf<NotionTokenResult>([&](auto done) { service->readToken(nullptr, done); })
        .value_or(NotionTokenResult{})
        .token;
  }
  // Differs from readToken() in that it also tries to move a legacy token from the defaults into
  // the keyring, so it can write as well as read.
  std::optional<QString> loadToken() {
    return tamsindor::testing::resultOf<NotionTokenResult>([&](auto done) { service->loadToken(nullptr, done); })
        .value_or(NotionTokenResult{})
        .token;
  }
  // Takes any callable that accepts a completion callback. When resultOf has no result to give,
  // the outcome is a failed one with the text "no answer", so a lost callback cannot pass for a
  // successful save.
  template <typename Call>
  static NotionStoreResult stored(Call call) {
    return tamsindor::testing::resultOf<NotionStoreResult>(call).value_or(NotionStoreResult{false, QStringLiteral("no answer")});
  }

  // Writes both halves of the connection straight into the stores, so the send tests do not depend
  // on saveConfiguration(). Both are needed: a token without a database id still counts as not
  // configured.
  void configure() {
    secrets.items.insert({kService, kAccount}, QString::fromLatin1(server.token));
    store.standard().set(QString::fromLatin1(NotionService::kDatabaseIDKey), QStringLiteral("db-2"));
  }

  // The order matters: members are destroyed in reverse, so the service goes before the secrets
  // and the defaults it works on. Tests change those stores after the service is built and expect
  // it to see the change.
  TempStore store;
  FakeNotionServer server;
  MemorySecretStore secrets;
  std::unique_ptr<NotionService> service;
};

TEST_F(NotionServiceTest, TestConnectionSendsTheTokenAndReadsTheName) {
  const NotionResult<QString> ok = test(QStringLiteral("secret_test_token"));
  ASSERT_TRUE(ok.ok()) << ok.error().description().toStdString();
  EXPECT_EQ(ok.value(), QStringLiteral("Tamsindor Reports"));
  // Checking the connection costs exactly one request. The assertion also guards the index on the
  // next line.
  ASSERT_EQ(server.requests().size(), 1u);
  const FakeNotionServer::Request& request = server.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.path, QStringLiteral("/v1/users/me"));
  EXPECT_EQ(request.headers.value("authorization"), "Bearer secret_test_token");
  EXPECT_EQ(request.headers.value("notion-version"), "2022-06-28");
  // A GET without a body must not announce a content type; the POST requests further down are
  // checked for application/json.
  EXPECT_FALSE(request.headers.contains("content-type"));
  EXPECT_TRUE(request.body.isEmpty());

  // What each answer becomes. Only a rejection of the token is called an invalid token; a
  // refused request quotes Notion, and a success status other than 200 is not taken for one.
  struct Case {
    const char* name;
    FakeNotionServer::Response response;
    // Set when the call should succeed with this name, empty when it should fail with the kind
    // below.
    std::optional<QString> value;
    // Rows that carry a value fill this with apiError merely to complete the initializer; the loop
    // moves on before comparing it.
    Kind kind;
    // Left empty where the wording is not pinned down, as in the "not JSON" row; the kind is still
    // compared there.
    QString description;
  };
  FakeNotionServer::Response limited = FakeNotionServer::error(429, "rate_limited", "Slow down.");
  // The wait is taken from this header: 7 becomes "Try again in 7 seconds."
  limited.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("7")));
  const QString invalid = QStringLiteral("Invalid Notion token. Check your integration secret.");
  // "Connected" is the fallback name when the answer is valid JSON but holds no name, be it an
  // array such as [1,2] or an object whose name is null. A body that is not JSON gets no fallback
  // and fails as invalidAnswer.
  const std::vector<Case> cases = {
      {"a list", {200, "[1,2]", {}, false}, QStringLiteral("Connected"), Kind::apiError, {}},
      {"no name", FakeNotionServer::json({{"object", "user"}, {"name", QJsonValue()}}), QStringLiteral("Connected"), Kind::apiError, {}},
      {"not JSON", {200, "<html>", {}, false}, {}, Kind::invalidAnswer, {}},
      {"401", FakeNotionServer::error(401, "unauthorized", "API token is invalid."), {}, Kind::invalidToken, invalid},
      {"400", FakeNotionServer::error(400, "invalid_request", "Bad."), {}, Kind::apiError,
       QStringLiteral("Notion API error: Bad.")},
      {"403", FakeNotionServer::error(403, "restricted_resource", "No access."), {}, Kind::apiError,
       QStringLiteral("Notion API error: No access.")},
      {"201", FakeNotionServer::json({{"object", "user"}, {"name", "Bot"}}, 201), {}, Kind::unexpectedAnswer,
       QStringLiteral("Notion gave an unexpected answer (HTTP 201).")},
      {"204", {204, {}, {}, false}, {}, Kind::unexpectedAnswer,
       QStringLiteral("Notion gave an unexpected answer (HTTP 204).")},
      {"429", limited, {}, Kind::rateLimited,
       QStringLiteral("Notion is receiving too many requests. Try again in 7 seconds.")},
      {"500", FakeNotionServer::error(500, "internal_server_error", "Oops."), {}, Kind::serverError,
       QStringLiteral("Notion is not available right now (HTTP 500). Try again later.")},
      {"503", FakeNotionServer::error(503, "service_unavailable", "Down."), {}, Kind::serverError,
       QStringLiteral("Notion is not available right now (HTTP 503). Try again later.")},
  };
  for (const Case& c : cases) {
    // A scripted answer serves one request to its path. Once it is used up, the server goes back
    // to answering by itself, which the wrong-token check after the loop relies on.
    server.script(QStringLiteral("/v1/users/me"), c.response);
    const NotionResult<QString> result = test(QStringLiteral("secret_test_token"));
    // Must stop the test on a mismatch, since the lines below read value() or error() according to
    // what was expected.
    ASSERT_EQ(result.ok(), c.value.has_value()) << c.name;
    if (c.value) {
      EXPECT_EQ(result.value(), *c.value) << c.name;
      continue;
    }
    EXPECT_EQ(result.error().kind, c.kind) << c.name;
    if (!c.description.isEmpty()) {
      EXPECT_EQ(result.error().description(), c.description) << c.name;
    }
  }

  // A wrong token reaches the server and is rejected there; one that could break the header
  // never leaves the process.
  EXPECT_EQ(test(QStringLiteral("secret_wrong")).error().kind, Kind::invalidToken);
  const size_t before = server.requests().size();
  // Placed in the Authorization header as it stands, this token would end the line and add X-Evil
  // as a header of its own. It is reported like a rejected token, though Notion was never asked.
  EXPECT_EQ(test(QStringLiteral("secret_test_token\r\nX-Evil: 1")).error().kind, Kind::invalidToken);
  // An empty token is turned away in the same manner, without a request.
  EXPECT_EQ(test(QString()).error().kind, Kind::invalidToken);
  EXPECT_EQ(server.requests().size(), before);
}

TEST_F(NotionServiceTest, ListingPagesThroughEveryResult) {
  // Adds 148 databases to the two from SetUp, 150 in all. The server's pages end at 100, so the
  // listing needs two requests, for 100 and 50 entries.
  for (int i = 3; i <= 150; ++i) server.databases.append(database(QStringLiteral("db-%1").arg(i), QStringLiteral("Base %1").arg(i)));
  const auto listed = list(QStringLiteral("secret_test_token"));
  ASSERT_TRUE(listed.ok()) << listed.error().description().toStdString();
  const std::vector<NotionDatabase>& all = listed.value().databases;
  ASSERT_EQ(all.size(), 150u);
  EXPECT_EQ(all[0], (NotionDatabase{"db-1", "Focus log"}));
  EXPECT_EQ(all[149], (NotionDatabase{"db-150", "Base 150"}));
  EXPECT_FALSE(listed.value().truncated);

  ASSERT_EQ(server.requests().size(), 2u);
  const QJsonObject filter{{"value", "database"}, {"property", "object"}};
  const FakeNotionServer::Request& first = server.requests()[0];
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.path, QStringLiteral("/v1/search"));
  EXPECT_EQ(first.headers.value("content-type"), "application/json");
  EXPECT_EQ(first.headers.value("authorization"), "Bearer secret_test_token");
  EXPECT_EQ(first.headers.value("notion-version"), "2022-06-28");
  // The whole body is compared: the first request must leave start_cursor out altogether rather
  // than send it empty, and any further field would fail the test.
  EXPECT_EQ(first.json(), (QJsonObject{{"filter", filter}}));
  // The cursor is passed back just as the server gave it, here the string "100", with the filter
  // repeated.
  EXPECT_EQ(server.requests()[1].json(), (QJsonObject{{"filter", filter}, {"start_cursor", "100"}}));
}

TEST_F(NotionServiceTest, ListingReadsOddResultsAndStopsWhereItShould) {
  // Takes the cursor and the flag as raw JSON values, so a page can hold a null cursor or
  // contradict itself, which a typed helper would rule out.
  const auto page = [](QJsonArray results, QJsonValue next, QJsonValue more) {
    return FakeNotionServer::json({{"object", "list"}, {"results", results}, {"next_cursor", next}, {"has_more", more}});
  };
  const QString path = QStringLiteral("/v1/search");
  const QString token = QStringLiteral("secret_test_token");

  // No id: skipped; an empty title, a title without plain text: "Untitled". More is announced
  // without a cursor: the listing ends there.
  server.script(path, page({QJsonObject{{"title", QJsonArray{}}}, QJsonObject{{"id", "a"}, {"title", QJsonArray{}}},
                            QJsonObject{{"id", "b"}, {"title", QJsonArray{QJsonObject{{"type", "text"}}}}},
                            QJsonObject{{"id", "c"}}},
                           QJsonValue(), true));
  auto listed = list(token);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value().databases,
            (std::vector<NotionDatabase>{{"a", "Untitled"}, {"b", "Untitled"}, {"c", "Untitled"}}));
  EXPECT_FALSE(listed.value().truncated);
  EXPECT_EQ(server.requests().size(), 1u);

  // A server that hands out the same cursor again is not followed round in circles.
  server.script(path, page({database("x", "X")}, "c1", true));
  // Asking with c1 brings c1 back, so the listing stops after this page. Its entries are still
  // kept, hence both X and Y below.
  server.script(path, page({database("y", "Y")}, "c1", true));
  listed = list(token);
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value().databases, (std::vector<NotionDatabase>{{"x", "X"}, {"y", "Y"}}));
  // Counts from the start of the test: one request for the odd results and two here.
  EXPECT_EQ(server.requests().size(), 3u);

  // Nor for ever with new cursors: a bounded number of pages, and the list says it is partial.
  // Ending exactly at the limit is no cut.
  NotionService::Options options;
  options.maxSearchPages = 4;
  const auto bounded = makeService(options);
  // The cursors 0 to 3 are all different and more is promised each time, so the check for a
  // repeated cursor does not apply and the page limit alone ends the listing.
  for (int i = 0; i < 4; ++i) server.script(path, page({database(QString::number(i), "N")}, QString::number(i), true));
  listed = list(token, bounded.get());
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value().databases.size(), 4u);
  EXPECT_TRUE(listed.value().truncated);
  // Three earlier requests plus four. A fifth page would have made it eight, so the limit takes
  // effect before asking, not after.
  EXPECT_EQ(server.requests().size(), 7u);
  // has_more is true for pages 0 to 2 and false for the fourth. That page still carries a cursor,
  // so it is the flag that marks the list as complete.
  for (int i = 0; i < 4; ++i) server.script(path, page({database(QString::number(i), "N")}, QString::number(i), i < 3));
  listed = list(token, bounded.get());
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed.value().databases.size(), 4u);
  EXPECT_FALSE(listed.value().truncated);

  // A rejected token on the second page drops the first page's entries; other errors say what
  // Notion said, a rate limit (with its wait) and a failing server included.
  server.script(path, page({database("x", "X")}, "c1", true));
  // The first page has already succeeded when this arrives. The result is an error with no list
  // attached, so a caller cannot mistake half a listing for a whole one.
  server.script(path, FakeNotionServer::error(401, "unauthorized", "API token is invalid."));
  EXPECT_EQ(list(token).error().kind, Kind::invalidToken);
  server.script(path, FakeNotionServer::error(403, "restricted_resource", "No search."));
  const NotionError restricted = list(token).error();
  EXPECT_EQ(restricted.kind, Kind::apiError);
  EXPECT_EQ(restricted.description(), QStringLiteral("Notion API error: No search."));
  FakeNotionServer::Response limited = FakeNotionServer::error(429, "rate_limited", "Slow down.");
  limited.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("7")));
  server.script(path, limited);
  // Here Notion's own message is quoted and the wait is added after it. The connection check gives
  // a sentence of its own for the same answer, so the two wordings must be changed separately.
  EXPECT_EQ(list(token).error().description(), QStringLiteral("Notion API error: Slow down. Try again in 7 seconds."));
  server.script(path, FakeNotionServer::error(429, "rate_limited", "Slow down."));
  // Without a Retry-After header no wait is mentioned, rather than a guessed one.
  EXPECT_EQ(list(token).error().description(), QStringLiteral("Notion API error: Slow down."));
  server.script(path, FakeNotionServer::error(503, "service_unavailable", "Notion is unavailable."));
  EXPECT_EQ(list(token).error().description(), QStringLiteral("Notion API error: Notion is unavailable."));
  server.script(path, {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", {{"Content-Type", "text/html"}}, false});
  EXPECT_EQ(list(token).error().description(), QStringLiteral("Notion API error: 502 Bad Gateway"));
  // The JSON stops in the middle, but the HTTP answer itself is complete. That makes it
  // invalidAnswer, not the incompleteAnswer of a connection that closes early.
  server.script(path, {200, "{\"results\": [", {}, false});
  EXPECT_EQ(list(token).error().kind, Kind::invalidAnswer);
}

TEST_F(NotionServiceTest, SendingAReportCreatesThePage) {
  // Nothing stored, or a token without a database: not configured, and no request at all.
  EXPECT_EQ(send().error().description(), QStringLiteral("Notion integration not configured. Add your token in Settings."));
  // A token alone, still without a database id.
  secrets.items.insert({kService, kAccount}, QString::fromLatin1(server.token));
  EXPECT_EQ(send().error().kind, Kind::notConfigured);
  EXPECT_TRUE(server.requests().empty());

  configure();
  const auto sent = send();
  ASSERT_TRUE(sent.ok()) << sent.error().description().toStdString();
  // The attempts that were not configured left no trace, so this is the first request, and a send
  // takes exactly one.
  ASSERT_EQ(server.requests().size(), 1u);
  const FakeNotionServer::Request& request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, QStringLiteral("/v1/pages"));
  EXPECT_EQ(request.headers.value("authorization"), "Bearer secret_test_token");
  EXPECT_EQ(request.headers.value("notion-version"), "2022-06-28");
  EXPECT_EQ(request.headers.value("content-type"), "application/json");
  // The expected body comes from the same builder the service uses, so this comparison covers the
  // inputs and their transfer, not the page layout. newId() is called afresh here, apart from the
  // call in send(), so the session's id must not show up in the body.
  const QJsonObject expected = NotionService::makePageBody(
      report(), {{newId(), Date::fromUnixSeconds(1741608000.0), 72, {}}}, QStringLiteral("db-2"),
      QStringLiteral("Weekly report · Mar 10 – Mar 16 — Score 81"));
  EXPECT_EQ(request.json(), expected);
  const QJsonObject properties = request.json()["properties"].toObject();
  // Reads the title from the request itself. It pins how the label, the range and the score of 81
  // are joined, and that the result lands in the Name property.
  EXPECT_EQ(properties["Name"]["title"][0]["text"]["content"],
            QStringLiteral("Weekly report · Mar 10 – Mar 16 — Score 81"));

  // A database no longer shared: Notion's own words.
  store.standard().set(QString::fromLatin1(NotionService::kDatabaseIDKey), QStringLiteral("gone"));
  // Nothing is scripted here: the server looks the id up among its databases and refuses "gone" by
  // itself. Only the beginning of its message is compared.
  const NotionError missing = send().error();
  EXPECT_EQ(missing.kind, Kind::apiError);
  EXPECT_TRUE(missing.description().startsWith(QStringLiteral("Notion API error: Could not find database with ID: gone")))
      << missing.description().toStdString();

  // Every other status quotes Notion too: a rejected token, a rate limit with its wait, a
  // failing server, a success status other than 200; "unknown error" for an answer not in UTF-8.
  FakeNotionServer::Response limited = FakeNotionServer::error(429, "rate_limited", "Slow down.");
  limited.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("7")));
  // Unlike the connection check, a send reports all of these as apiError, whatever the status. A
  // body without a message is quoted as it stands, so the 201 row shows the JSON; its keys appear
  // in alphabetical order because QJsonObject sorts them.
  const struct {
    const char* name;
    FakeNotionServer::Response response;
    QString description;
  } refusals[] = {
      {"401", FakeNotionServer::error(401, "unauthorized", "API token is invalid."),
       QStringLiteral("Notion API error: API token is invalid.")},
      {"429 with a wait", limited, QStringLiteral("Notion API error: Slow down. Try again in 7 seconds.")},
      {"429", FakeNotionServer::error(429, "rate_limited", "Slow down."), QStringLiteral("Notion API error: Slow down.")},
      {"500", FakeNotionServer::error(500, "internal_server_error", "Oops."), QStringLiteral("Notion API error: Oops.")},
      {"502 page", {502, "<html><body><h1>502 Bad Gateway</h1></body></html>", {{"Content-Type", "text/html"}}, false},
       QStringLiteral("Notion API error: 502 Bad Gateway")},
      {"503", FakeNotionServer::error(503, "service_unavailable", "Notion is unavailable."),
       QStringLiteral("Notion API error: Notion is unavailable.")},
      {"201", FakeNotionServer::json({{"object", "page"}, {"id", "p1"}}, 201),
       QStringLiteral(R"(Notion API error: {"id":"p1","object":"page"})")},
      {"not UTF-8", {400, QByteArray("\xff\xfe bad", 6), {}, false}, QStringLiteral("Notion API error: unknown error")},
  };
  for (const auto& refusal : refusals) {
    server.script(QStringLiteral("/v1/pages"), refusal.response);
    const NotionResult<NotionService::Sent> result = send();
    ASSERT_FALSE(result.ok()) << refusal.name;
    EXPECT_EQ(result.error().kind, Kind::apiError) << refusal.name;
    EXPECT_EQ(result.error().description(), refusal.description) << refusal.name;
  }
}

// An answer that declares more than it sends and then closes: the status line arrives, the
// body breaks off.
FakeNotionServer::Response cutOff(FakeNotionServer::Response response) {
  // Promises 64 bytes more than follow: a 14-byte body such as {"name":"Bot"} declares 78, and the
  // client is still waiting for the rest when the connection closes.
  response.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(response.body.size() + 64)));
  return response;
}

TEST_F(NotionServiceTest, AnAnswerCutOffIsAFailureWhateverItsStatus) {
  configure();
  const QString token = QString::fromLatin1(server.token);
  const QString closed = QStringLiteral("The connection closed before Notion's answer was complete.");
  // Generic because the three calls return results of different types. A failed ASSERT leaves only
  // this lambda, so the remaining calls are still tried.
  const auto failure = [&](const auto& result, const char* name) {
    ASSERT_FALSE(result.ok()) << name << " was taken for a success";
    EXPECT_EQ(result.error().kind, Kind::incompleteAnswer) << name;
    EXPECT_EQ(result.error().description(), closed) << name;
  };
  // The cut bodies would each read as a success (or as the wrong error) if taken as whole.
  server.script(QStringLiteral("/v1/users/me"), cutOff(FakeNotionServer::json({{"name", "Bot"}})));
  failure(test(token), "token check");
  server.script(QStringLiteral("/v1/search"),
                cutOff(FakeNotionServer::json({{"results", QJsonArray{database("db-9", "Nine")}}, {"has_more", false}})));
  failure(list(token), "listing");
  server.script(QStringLiteral("/v1/pages"), cutOff(FakeNotionServer::json({{"object", "page"}, {"id", "p1"}})));
  failure(send(), "page");
  server.script(QStringLiteral("/v1/pages"), cutOff(FakeNotionServer::error(400, "validation_error", "Bad.")));
  // The status line already says 400, yet the broken body wins: the error text could not be
  // trusted to be all of it, so the send reports the cut instead of quoting Notion.
  failure(send(), "refused page");
  // Each was asked once: nothing was sent again behind the caller's back.
  EXPECT_EQ(server.requests().size(), 4u);

  // The same answers whole are read as they stand.
  server.script(QStringLiteral("/v1/users/me"), FakeNotionServer::json({{"name", "Bot"}}));
  EXPECT_EQ(test(token).value(), QStringLiteral("Bot"));
  // No script is left for this path, so the server creates the page itself for the database chosen
  // by configure().
  EXPECT_TRUE(send().ok());
}

TEST(NotionAnswerExcerptTest, HostileBodiesBecomeOneShortPlainLine) {
  const QString ellipsis(QChar(0x2026));
  struct Case {
    const char* name;
    // A hex escape in a literal swallows each hex digit that follows, so a byte before a letter
    // such as b or c ends its literal there and the text goes on in the next one.
    QByteArray body;
    // Empty when the answer names no type. HTML is then recognised by the body itself; the "HTML
    // by its type" row has no html tag at the start and depends on this field.
    QByteArray contentType;
    QString expected;
  };
  // Breaks and runs of white space become one space, while controls, escape sequences and bidi
  // marks vanish. In "C1 controls" the next-line character turns into a space, and U+009B opens a
  // sequence that takes "31m" with it, giving "a bcd". The limit is 200 characters: 200 pass
  // unchanged, and the 201st brings an ellipsis. In "cut at a space" the 200th character is the
  // blank after the fortieth word; it is trimmed, so the ellipsis touches the word.
  const std::vector<Case> cases = {
      {"Notion's error",
       R"({"object":"error","status":400,"code":"validation_error","message":"Name is not a property."})", {},
       QStringLiteral("Name is not a property.")},
      {"message with breaks, bidi and escapes",
       QJsonDocument(
           QJsonObject{{"object", "error"},
                       {"message", QStringLiteral("line one\n\nline\ttwo \u202Egnp.exe\u200B \x1b[31mred\x1b[0m"
                                                  "\u2066!\u2069")}})
           .toJson(),
       {}, QStringLiteral("line one line two gnp.exe red!")},
      {"terminal title and colours", "\x1b]0;pwned\x07visible \x1b[1;31mtext\x1b[0m\x1b(B", {},
       QStringLiteral("visible text")},
      {"C1 controls", "a\xc2\x85" "b\xc2\x9b" "31mc\xc2\x80" "d\x7f", {}, QStringLiteral("a bcd")},
      {"white space", "  Bad   gateway\r\n\r\n\tupstream \xc2\xa0\xe2\x80\xa8 down  ", {},
       QStringLiteral("Bad gateway upstream down")},
      {"HTML page",
       "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title><style>body{color:red}</style>"
       "<script>alert('<b>')</script></head><body><h1>502 Bad Gateway</h1><p>nginx &amp; friends&#33;</p>"
       "<!-- <p>hidden</p> --></body></html>",
       {}, QStringLiteral("502 Bad Gateway 502 Bad Gateway nginx & friends!")},
      {"HTML without text", "<html><body><img src=\"x\"></body></html>", {}, QStringLiteral("an HTML page")},
      {"HTML by its type", "Service down<br>retry &#x202E;later", "text/html; charset=utf-8",
       QStringLiteral("Service down retry later")},
      {"not UTF-8", QByteArray("\xff\xfe bad", 6), {}, QStringLiteral("unknown error")},
      {"empty", {}, {}, QStringLiteral("an empty answer")},
      {"only controls", "\x01\x02\x1b[2J\xe2\x80\x8b", {}, QStringLiteral("an empty answer")},
      {"unterminated escape", "\x1b[" + QByteArray(100000, '9'), {}, QStringLiteral("an empty answer")},
      {"JSON of another shape", R"({"error":"x"})", {}, QStringLiteral(R"({"error":"x"})")},
      {"exactly the limit", QByteArray(200, 'x'), {}, QString(200, QLatin1Char('x'))},
      {"one over the limit", QByteArray(201, 'x'), {}, QString(200, QLatin1Char('x')) + ellipsis},
      {"7 MiB of text", QByteArray(7 * 1024 * 1024, 'x'), {}, QString(200, QLatin1Char('x')) + ellipsis},
      {"7 MiB message",
       "{\"object\":\"error\",\"message\":\"" + QByteArray(7 * 1024 * 1024, 'm') + "\"}", {},
       QString(200, QLatin1Char('m')) + ellipsis},
      {"7 MiB HTML", "<html><body>" + QByteArray(7 * 1024 * 1024, 'h') + "</body></html>", {},
       QString(200, QLatin1Char('h')) + ellipsis},
      {"cut at a space", QByteArray("word ").repeated(60), {},
       QStringLiteral("word ").repeated(40).trimmed() + ellipsis},
      {"emoji never split", QStringLiteral("\U0001F600").repeated(300).toUtf8(), {},
       QStringLiteral("\U0001F600").repeated(200) + ellipsis},
  };
  for (const Case& c : cases) {
    const QString excerpt = NotionService::answerExcerpt(c.body, c.contentType);
    // Shows at most 300 characters on a mismatch, since a failed limit could otherwise print
    // megabytes.
    EXPECT_EQ(excerpt, c.expected) << c.name << ": " << excerpt.left(300).toStdString();
    // Counts code points, not QChars: 200 emoji and the ellipsis are 401 QChars but 201 code
    // points. The one on top of the limit is the ellipsis.
    EXPECT_LE(excerpt.toUcs4().size(), NotionService::kMaxExcerptLength + 1) << c.name;
  }
}

TEST_F(NotionServiceTest, AnswersAreBoundedAndTheTokenStaysHome) {
  const QString token = QStringLiteral("secret_test_token");

  // Plain HTTP to anything but 127.0.0.1 is refused before sending.
  NotionService::Options plain;
  // Points at the very port the fake server listens on, so a request that did go out would be
  // recorded there. The empty request list below thus shows the refusal came first.
  plain.baseURL = QUrl(QStringLiteral("http://localhost:%1/v1").arg(server.port()));
  // The temporary service lives until the end of the full expression, so it outlasts the wait
  // inside test().
  EXPECT_EQ(test(token, makeService(plain).get()).error().kind, Kind::network);
  EXPECT_TRUE(server.requests().empty());

  // A redirect to another origin is not followed: the other host never sees the token.
  FakeNotionServer elsewhere;
  // The second server differs from the first in both host name and port, so the target is another
  // origin.
  FakeNotionServer::Response redirect{302, {}, {{"Location", QStringLiteral("http://localhost:%1/v1/users/me").arg(elsewhere.port()).toLatin1()}}, false};
  server.script(QStringLiteral("/v1/users/me"), redirect);
  const NotionError redirected = test(token).error();
  EXPECT_EQ(redirected.kind, Kind::network);
  EXPECT_TRUE(redirected.description().contains(QStringLiteral("redirect"))) << redirected.description().toStdString();
  // A followed redirect would have been answered by the other host before the request ended.
  EXPECT_TRUE(elsewhere.requests().empty());

  // Too large an answer, and one that never comes.
  NotionService::Options small;
  // The answer scripted below is 5002 bytes long. Leading blanks are valid in JSON, so without the
  // limit it would parse as an empty object; size is the sole reason it fails.
  small.maxAnswerBytes = 1000;
  // Far below the 15 seconds that wait() allows, so the client's own timeout is what ends the
  // call.
  small.timeoutMilliseconds = 500;
  const auto bounded = makeService(small);
  server.script(QStringLiteral("/v1/users/me"), {200, QByteArray(5000, ' ') + "{}", {}, false});
  const NotionError large = test(token, bounded.get()).error();
  EXPECT_EQ(large.kind, Kind::network);
  EXPECT_TRUE(large.description().contains(QStringLiteral("larger"))) << large.description().toStdString();
  server.script(QStringLiteral("/v1/users/me"), {200, {}, {}, true});
  const NotionError slow = test(token, bounded.get()).error();
  EXPECT_EQ(slow.kind, Kind::network);
  EXPECT_TRUE(slow.description().contains(QStringLiteral("did not answer"))) << slow.description().toStdString();

  // Nobody listening: a network failure, not an invalid token.
  QTcpServer probe;
  // Port 0 lets the system pick a free one. It has to be read before the socket closes; afterwards
  // the address is valid but nobody listens on it.
  probe.listen(QHostAddress::LocalHost, 0);
  NotionService::Options closed;
  closed.baseURL = QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(probe.serverPort()));
  probe.close();
  const NotionError refused = test(token, makeService(closed).get()).error();
  EXPECT_EQ(refused.kind, Kind::network);
  EXPECT_TRUE(refused.description().startsWith(QStringLiteral("Could not reach Notion: ")));

  // No message ever carries the token.
  for (const NotionError& error : {redirected, large, slow, refused}) {
    EXPECT_FALSE(error.description().contains(token));
  }
}

TEST_F(NotionServiceTest, WithoutItsNetworkModuleARequestFailsAndSaysWhy) {
  // The send must get past the check for a stored connection; otherwise it would stop at "not
  // configured" and never come to the transport.
  configure();
  NotionService::Options options;
  options.baseURL = server.baseURL();
  options.transport = httpModuleTransport({QStringLiteral("/nonexistent/tamsindor-network.so")});
  // Built directly because makeService() would put the working transport back. The fixture's
  // former service is destroyed here, while the token and id written by configure() remain in the
  // stores.
  service = std::make_unique<NotionService>(secrets, store.standard(), options);
  const QString expected = QStringLiteral(
      "Could not reach Notion: the program's network module could not be loaded: not found at "
      "/nonexistent/tamsindor-network.so");
  const NotionResult<QString> tested = test(QString::fromLatin1(server.token));
  ASSERT_FALSE(tested.ok());
  EXPECT_EQ(tested.error().kind, Kind::network);
  EXPECT_EQ(tested.error().description(), expected);
  const NotionResult<NotionService::Sent> sent = send();
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().description(), expected);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(NotionServiceTest, TheStoredConnection) {
  Defaults& defaults = store.standard();
  const QString legacyKey = QString::fromLatin1(NotionService::kLegacyTokenKey);
  const QString idKey = QString::fromLatin1(NotionService::kDatabaseIDKey);

  // A refused write keeps the former token and says so; nothing says connected without a token.
  ASSERT_TRUE(saveToken(QStringLiteral("old")).ok);
  // Writes fail from here on while reads still work, so the former token can be read back below.
  secrets.refuseWrites = true;
  const NotionStoreResult refused = saveConfiguration(QStringLiteral("new"), QStringLiteral("db-1"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, QStringLiteral("The keyring is locked."));
  EXPECT_EQ(readToken(), QStringLiteral("old"));
  // The id is not stored once the token has been refused. Otherwise the old token would be paired
  // with a database chosen for the new one.
  EXPECT_FALSE(service->storedDatabaseID().has_value());
  secrets.refuseWrites = false;

  defaults.set(legacyKey, QStringLiteral("legacy"));
  ASSERT_TRUE(saveConfiguration(QStringLiteral("new"), QStringLiteral("db-1")).ok);
  EXPECT_EQ(readToken(), QStringLiteral("new"));
  EXPECT_EQ(service->storedDatabaseID(), QStringLiteral("db-1"));
  // A successful save also clears the legacy token from the defaults, so no outdated copy stays
  // behind.
  EXPECT_FALSE(defaults.contains(legacyKey));

  // Disconnecting removes the token, the id and a legacy token, and leaves the name.
  defaults.set(legacyKey, QStringLiteral("legacy"));
  defaults.set(QString::fromLatin1(NotionService::kDatabaseNameKey), QStringLiteral("Focus log"));
  EXPECT_TRUE(disconnect().ok);
  EXPECT_TRUE(secrets.items.isEmpty());
  EXPECT_FALSE(defaults.contains(idKey));
  EXPECT_FALSE(defaults.contains(legacyKey));
  EXPECT_EQ(service->storedDatabaseName(), QStringLiteral("Focus log"));

  // A refused move of a legacy token keeps its key for the next try (the move itself is tested
  // against the real keyring under tests/e2e).
  defaults.set(legacyKey, QStringLiteral("legacy"));
  secrets.refuseWrites = true;
  EXPECT_FALSE(loadToken().has_value());
  EXPECT_EQ(defaults.stringValue(legacyKey), QStringLiteral("legacy"));
  secrets.refuseWrites = false;

  // A keyring that cannot even be read: the send says so rather than "not configured", and a
  // legacy token stays where it is.
  defaults.set(idKey, QStringLiteral("db-1"));
  defaults.set(legacyKey, QStringLiteral("legacy"));
  // Stronger than refuseWrites: reads fail too. The id set above is needed for this case, as a
  // send without one has nothing to do with the keyring's state.
  secrets.refuse = true;
  const NotionError locked = send().error();
  EXPECT_EQ(locked.kind, Kind::keyring);
  EXPECT_EQ(locked.description(), QStringLiteral("Could not read the Notion token from the keyring: The keyring is locked."));
  EXPECT_EQ(defaults.stringValue(legacyKey), QStringLiteral("legacy"));
  // The token cannot be removed, so the failure is reported. The database id is dropped all the
  // same, which leaves the stored connection incomplete.
  EXPECT_FALSE(disconnect().ok);
  EXPECT_FALSE(defaults.contains(idKey));
}

TEST_F(NotionServiceTest, AKeyringAnswerReachesOnlyACallerStillThere) {
  // The caller goes while the keyring is still deciding: the save takes effect, the caller is
  // not called.
  secrets.hold = true;
  auto caller = std::make_unique<QObject>();
  int calls = 0;
  service->saveConfiguration(QString::fromLatin1(server.token), QStringLiteral("db-1"), caller.get(),
                             [&](const NotionStoreResult&) { ++calls; });
  ASSERT_EQ(secrets.heldCount(), 1u);
  // Must happen before release(), since the case under test is an answer that arrives after its
  // caller has gone.
  caller.reset();
  secrets.release();
  QCoreApplication::processEvents();
  // A second pass delivers what the first one may have posted in turn, so a callback arriving one
  // step late would still be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(secrets.items.value({kService, kAccount}), QString::fromLatin1(server.token));
  // The id follows the token, so the service went on with its own work after the answer and left
  // out just the callback.
  EXPECT_EQ(service->storedDatabaseID(), QStringLiteral("db-1"));

  // A send whose caller goes sends nothing; one whose service goes calls nobody.
  caller = std::make_unique<QObject>();
  // The connection saved above is complete, so nothing but the missing caller keeps this send from
  // going out. It is held at the keyring, as hold is still set.
  service->sendReport(report(), {}, QStringLiteral("Weekly"), QStringLiteral("Mar 10"), caller.get(),
                      [&](const NotionResult<NotionService::Sent>&) { ++calls; });
  caller.reset();
  secrets.release();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // No caller object is given here, so the end of the service itself must be what silences the
  // callback. The store outlives it and still releases the held read.
  service->readToken(nullptr, [&](const NotionTokenResult&) { ++calls; });
  service.reset();
  secrets.release();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The counter is shared by the save, the send and the read, so a single stray callback from any
  // of them shows up here.
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
