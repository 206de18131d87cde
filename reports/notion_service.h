#pragma once
// The client of the Notion REST API: it checks an integration token, lists the databases shared
// with the integration, and publishes a report as one page of the chosen database. It also owns
// the stored connection: the token, kept only in the desktop keyring (SecretStore), and the
// chosen database's id under "notion.databaseID" in the store it is given.
//
// Safe by construction:
// - Requests go over HTTPS only; a plain "http" base address is accepted for 127.0.0.1 alone
//   (the tests' local server). Redirects are followed only to the same origin, so the bearer
//   token never travels to another host.
// - Every answer is capped in size and time; a larger or slower answer ends the request with an
//   error that says so. An answer cut off on the way counts as failed, whatever its status.
// - Notion's text reaches the screen only as answerExcerpt: one short line of plain text.
// - The token is never logged, shown or put into an error message.
//
// Threads: one service lives on the main thread; the requests and the token and configuration
// operations are asynchronous (the network and the keyring answer through Qt's event loop) and
// their completion runs on the main thread, never inside the call. Callers disable their buttons
// while one runs.
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "core/model.h"
#include "platform/http_module.h"
#include "platform/http_transport.h"

namespace tamsindor {
class Defaults;
class SecretStore;
}  // namespace tamsindor

namespace tamsindor::reports {

// Why a Notion request failed. description() is the sentence shown to the user.
struct NotionError {
  enum class Kind {
    apiError,       // Notion answered with an error: "Notion API error: " + detail (the answer's excerpt),
                    // and the wait Notion asked for when retryAfterSeconds is set
    notConfigured,  // no stored token or no stored database
    invalidToken,   // Notion rejected the token
    rateLimited,    // 429 to the token check: too many requests; retryAfterSeconds when Notion said
    serverError,    // 5xx to the token check: Notion itself failed; status holds the code
    network,        // no answer: no network, refused, timed out, too large, a redirect elsewhere; detail says which
    invalidAnswer,  // a 200 answer that is not JSON; detail says where it broke
    keyring,        // the keyring could not be read; detail is its message
    incompleteAnswer,  // the answer began but broke off (closed, reset); detail is empty or says how
    unexpectedAnswer,  // a status the call has no meaning for (a 201 or 204 to the token check)
  };

  NotionError() = default;
  NotionError(Kind kind, QString detail = {}, int status = 0, int retryAfterSeconds = 0)  // NOLINT
      : kind(kind), detail(std::move(detail)), status(status), retryAfterSeconds(retryAfterSeconds) {}

  Kind kind = Kind::apiError;
  QString detail;
  int status = 0;
  int retryAfterSeconds = 0;

  QString description() const;
  bool operator==(const NotionError&) const = default;
};

// A request's outcome: its value, or why it failed.
template <typename T>
class NotionResult {
 public:
  NotionResult(T value) : outcome_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  NotionResult(NotionError error) : outcome_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return outcome_.index() == 0; }
  const T& value() const { return std::get<0>(outcome_); }
  const NotionError& error() const { return std::get<1>(outcome_); }

 private:
  std::variant<T, NotionError> outcome_;
};

// One database shared with the integration: its id and plain-text title ("Untitled" without one).
struct NotionDatabase {
  QString id;
  QString name;
  bool operator==(const NotionDatabase&) const = default;
};

// The databases a listing found, and whether Notion had more than the listing fetched.
struct NotionDatabaseList {
  std::vector<NotionDatabase> databases;
  // The listing stopped at Options::maxSearchPages while Notion still announced more pages.
  bool truncated = false;
};

// The outcome of a keyring-backed operation: ok, or a sentence for the user saying why not.
struct NotionStoreResult {
  bool ok = false;
  QString error;
};

// The token as the keyring gave it: none when there is none or the keyring failed (`error` then
// says why).
struct NotionTokenResult {
  std::optional<QString> token;
  QString error;
};

class NotionService : public QObject {
  Q_OBJECT

 public:
  // Stored keys. The database name belongs to the settings rows; the service only
  // names it here so that both sides use the same key.
  static constexpr const char* kDatabaseIDKey = "notion.databaseID";
  static constexpr const char* kDatabaseNameKey = "notion.databaseName";
  // Where earlier versions kept the token in plain text; moved into the keyring and removed.
  static constexpr const char* kLegacyTokenKey = "notion.token";
  // The keyring item of the token.
  static constexpr const char* kKeychainService = "com.halvoro.Tamsindor.notion";
  static constexpr const char* kKeychainAccount = "integrationToken";

  struct Options {
    // The API's address including "/v1". HTTPS, or http://127.0.0.1:<port>/... for tests.
    QUrl baseURL = QUrl(QStringLiteral("https://api.notion.com/v1"));
    // Each request, from sending to the last byte of the answer.
    int timeoutMilliseconds = 60000;
    // The largest answer read; a larger one fails the request.
    qint64 maxAnswerBytes = 8 * 1024 * 1024;
    // Listing stops after this many result pages (100 databases each).
    int maxSearchPages = 50;
    // Sends the requests; asked for its transport when the first request is sent.
    HttpTransportProvider transport = programHttpTransport;
  };

  template <typename T>
  using Done = std::function<void(const NotionResult<T>&)>;
  struct Sent {};

  // `secrets` and `defaults` must outlive the service.
  NotionService(SecretStore& secrets, Defaults& defaults, Options options, QObject* parent = nullptr);
  ~NotionService() override;

  // The store of "notion.databaseID", where the settings rows keep the database's name beside it.
  Defaults& store() const { return defaults_; }

  const QUrl& baseURL() const { return options_.baseURL; }
  static QString notionVersion() { return QStringLiteral("2022-06-28"); }

  // --- Requests. `done` runs once on the main thread, unless `context` is destroyed first. ---

  // Checks `token` (GET users/me): the integration's name, or "Connected" when Notion gives none.
  void testConnection(const QString& token, QObject* context, Done<QString> done);
  // Every database shared with the integration, in Notion's order, over all result pages.
  // Stops (with what it has) at a cursor it has seen before and after Options::maxSearchPages;
  // the result says when the page limit left pages unread.
  void listDatabases(const QString& token, QObject* context, Done<NotionDatabaseList> done);
  // What the settings' Connect button does: testConnection, then listDatabases, with `token`.
  void connectAndListDatabases(const QString& token, QObject* context, Done<NotionDatabaseList> done);
  // Publishes a report page into the stored database with the stored token. `kind` is the report
  // type's title ("Weekly"), `rangeLabel` the days covered. notConfigured, without a request,
  // when there is no token or no stored database id.
  void sendReport(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& scoreHistory,
                  const QString& kind, const QString& rangeLabel, QObject* context, Done<Sent> done);

  // --- The stored connection. `done` runs once on the main thread, after the call has returned,
  // unless `context` is destroyed first; the stored values change either way. ---

  using StoreDone = std::function<void(const NotionStoreResult&)>;
  using TokenDone = std::function<void(const NotionTokenResult&)>;

  // Writes `token` into the keyring, replacing the former one in one step; a refused write keeps
  // the former token and reports why.
  void saveToken(const QString& token, QObject* context, StoreDone done);
  // The keyring's token.
  void readToken(QObject* context, TokenDone done);
  // readToken after moving a legacy plain-text token into the keyring: the legacy value is moved
  // only while the keyring holds no token (a newer keyring token wins), and its key is removed as
  // soon as the keyring holds a token. A refused move keeps the key for the next try.
  void loadToken(QObject* context, TokenDone done);
  // The move of a legacy token alone, once at start; does nothing when there is none.
  void migrateLegacyToken();
  // Stores the token and then the database id; removes the legacy key. When the keyring refuses
  // the token, nothing is stored and the result says why: no connection without a stored token.
  void saveConfiguration(const QString& token, const QString& databaseID, QObject* context, StoreDone done);
  // Deletes the keyring's token and removes "notion.token" and "notion.databaseID" (the name is
  // the settings rows' own). The stored values are removed even when the keyring refuses; the
  // result then says the token may still be in the keyring.
  void disconnect(QObject* context, StoreDone done);

  // "notion.databaseID"; none when absent (an empty string counts as present).
  std::optional<QString> storedDatabaseID() const;
  // "notion.databaseName", "" when absent.
  QString storedDatabaseName() const;

  // --- Notion's words on screen (pure) ---

  // What a message may quote of an answer's body: one line of plain text of at most
  // kMaxExcerptLength characters (cut with "…"). Notion's "message" when the body is its error
  // JSON, else the text, with the markup of an HTML or XML page removed ("an HTML page" when
  // nothing else is left); control characters and escape sequences, bidi controls and other
  // format characters dropped; each run of white space one space. "unknown error" when the body
  // is not UTF-8, "an empty answer" when nothing readable is left.
  static QString answerExcerpt(const QByteArray& body, const QByteArray& contentType = {});
  static constexpr qsizetype kMaxExcerptLength = 200;

  // --- The report page (pure) ---

  // The page-creation body: parent database, icon, the five properties and the blocks.
  static QJsonObject makePageBody(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& scoreHistory,
                                  const QString& databaseID, const QString& title);
  // "<kind> report · <rangeLabel> — Score <score>".
  static QString pageTitle(const QString& kind, const QString& rangeLabel, int64_t score);
  static QString pageEmoji(int64_t score);
  // One "EEE  <score>/100  <label>" line per entry, joined by line feeds.
  static QString dailyScoresText(const std::vector<FocusScoreHistory>& scoreHistory);
  // Seconds as hours with one decimal, halves away from zero.
  static double deepWorkHours(double seconds);

  // Block builders. Each returns one block; a text longer than one rich-text object may hold is
  // split over several objects of the block (up to kMaxRichTextElements of them).
  static QJsonObject textBlock(const QString& content, const QString& blockType);
  static QJsonObject calloutBlock(const QString& content, const QString& emoji);
  static QJsonObject codeBlock(const QString& content);
  static QJsonObject bulletedItemBlock(const QString& title, const QString& body);
  static QJsonObject dividerBlock();
  // The rich-text objects of `content`: one per kMaxRichTextLength UTF-16 units, never cutting
  // a surrogate pair; one empty object for an empty text.
  static QJsonArray richText(const QString& content, bool bold = false);
  // `content` in pieces of at most `length` UTF-16 units, never cutting a surrogate pair.
  static QStringList splitText(const QString& content, qsizetype length);

  // The API's limits on one request.
  static constexpr qsizetype kMaxRichTextLength = 2000;
  static constexpr qsizetype kMaxRichTextElements = 100;

 private:
  struct Answer;
  struct SearchState;
  void request(const QByteArray& method, const QString& path, const QString& token, const QByteArray& body,
               QObject* context, std::function<void(const Answer&)> handle);
  void searchPage(const std::shared_ptr<SearchState>& state);

  SecretStore& secrets_;
  Defaults& defaults_;
  Options options_;
  HttpTransport* transport_ = nullptr;  // a child, made for the first request
};

}  // namespace tamsindor::reports
