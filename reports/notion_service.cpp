#include "reports/notion_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include "platform/defaults.h"
#include "platform/secret_store.h"

namespace tamsindor::reports {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("NotionService", text); }

const QString kDatabaseIDKey = QString::fromLatin1(NotionService::kDatabaseIDKey);
const QString kLegacyTokenKey = QString::fromLatin1(NotionService::kLegacyTokenKey);
const QString kService = QString::fromLatin1(NotionService::kKeychainService);
const QString kAccount = QString::fromLatin1(NotionService::kKeychainAccount);

// Whether requests may go to `url`: HTTPS anywhere, plain HTTP to this machine's 127.0.0.1 only.
bool isAllowedBase(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1"));
}

// A token goes into a header: printable ASCII without spaces, as Notion issues them. Anything else
// (a line break pasted along) could change the request, so such a token is refused outright.
bool isWellFormedToken(const QString& token) {
  if (token.isEmpty()) return false;
  for (const QChar c : token) {
    if (c.unicode() <= 0x20 || c.unicode() >= 0x7f) return false;
  }
  return true;
}

// The answer as text for an error message, or "unknown error" when it is not UTF-8.
QString answerText(const QByteArray& body) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(body);
  if (decoder.hasError()) return QStringLiteral("unknown error");
  return text;
}

// The process-wide keyring as installed at the time of each call, so that the shared service
// never holds on to a store that was replaced or has ended.
class InstalledSecretStore final : public SecretStore {
 public:
  Result read(const QString& service, const QString& account) override { return shared().read(service, account); }
  Result write(const QString& service, const QString& account, const QString& secret) override {
    return shared().write(service, account, secret);
  }
  Result remove(const QString& service, const QString& account) override { return shared().remove(service, account); }
};

}  // namespace

QString NotionError::description() const {
  switch (kind) {
    case Kind::apiError:
      return tr("Notion API error: ") + detail;
    case Kind::notConfigured:
      return tr("Notion integration not configured. Add your token in Settings.");
    case Kind::invalidToken:
      return tr("Invalid Notion token. Check your integration secret.");
    case Kind::rateLimited:
      return retryAfterSeconds > 0
                 ? tr("Notion is receiving too many requests. Try again in %1 seconds.").arg(retryAfterSeconds)
                 : tr("Notion is receiving too many requests. Try again in a moment.");
    case Kind::serverError:
      return tr("Notion is not available right now (HTTP %1). Try again later.").arg(status);
    case Kind::network:
      return tr("Could not reach Notion: ") + detail;
    case Kind::invalidAnswer:
      return tr("Notion sent an answer that could not be read: ") + detail;
    case Kind::keyring:
      return tr("Could not read the Notion token from the keyring: ") + detail;
  }
  return detail;
}

// What came back for one request.
struct NotionService::Answer {
  bool http = false;  // a status line arrived
  int status = 0;
  QByteArray body;
  int retryAfterSeconds = 0;
  std::optional<NotionError> transportError;  // set when no usable answer arrived

  // The error for a status other than 200. A rate limit and a failing server are named as such,
  // whatever the call; `otherwise` decides the rest.
  NotionError statusError(const std::function<NotionError(const Answer&)>& otherwise) const {
    if (transportError) return *transportError;
    if (http && status == 429) return {NotionError::Kind::rateLimited, {}, status, retryAfterSeconds};
    if (http && status >= 500 && status <= 599) return {NotionError::Kind::serverError, {}, status, 0};
    return otherwise(*this);
  }
  NotionError apiError() const { return {NotionError::Kind::apiError, answerText(body), status, 0}; }
};

struct NotionService::SearchState {
  QString token;
  QPointer<QObject> context;
  bool hasContext = false;
  Done<std::vector<NotionDatabase>> done;
  std::vector<NotionDatabase> databases;
  QString cursor;  // empty before the first page
  QSet<QString> seenCursors;
  int pages = 0;
};

NotionService::NotionService(SecretStore& secrets, Defaults& defaults, Options options, QObject* parent)
    : QObject(parent),
      secrets_(secrets),
      defaults_(defaults),
      options_(std::move(options)),
      network_(new QNetworkAccessManager(this)) {
  network_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

NotionService::~NotionService() = default;

NotionService& NotionService::shared() {
  static InstalledSecretStore secrets;
  static NotionService* service = new NotionService(secrets, Defaults::standard(), Options{});
  return *service;
}

// --- Requests ---

void NotionService::request(const QByteArray& method, const QString& path, const QString& token,
                            const QByteArray& body, QObject* context, std::function<void(const Answer&)> handle) {
  const QPointer<QObject> guard(context);
  const bool hasContext = context != nullptr;
  auto finish = [guard, hasContext, handle = std::move(handle)](const Answer& answer) {
    if (hasContext && guard.isNull()) return;
    handle(answer);
  };
  // Failures found before sending are reported from the event loop too, as every answer is.
  const auto failSoon = [this, finish](NotionError error) {
    Answer answer;
    answer.transportError = std::move(error);
    QTimer::singleShot(0, this, [finish, answer] { finish(answer); });
  };
  if (!isAllowedBase(options_.baseURL)) {
    failSoon({NotionError::Kind::network, tr("the address of the Notion service is not a secure (HTTPS) address.")});
    return;
  }
  if (!isWellFormedToken(token)) {
    failSoon({NotionError::Kind::invalidToken});
    return;
  }

  QUrl url = options_.baseURL;
  QString basePath = url.path();
  if (!basePath.endsWith(QLatin1Char('/'))) basePath += QLatin1Char('/');
  url.setPath(basePath + path);

  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
  request.setRawHeader("Notion-Version", notionVersion().toLatin1());
  if (method == "POST") request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setMaximumRedirectsAllowed(5);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

  QNetworkReply* reply = network_->sendCustomRequest(request, method, body);
  auto received = std::make_shared<QByteArray>();
  auto failure = std::make_shared<std::optional<NotionError>>();
  const qint64 cap = options_.maxAnswerBytes;

  // The whole request, not only a silence between two packets, has its time limit.
  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [reply, failure, this] {
    *failure = NotionError{NotionError::Kind::network,
                           tr("Notion did not answer within %1 seconds.").arg(options_.timeoutMilliseconds / 1000.0)};
    reply->abort();
  });
  deadline->start(options_.timeoutMilliseconds);

  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, received, failure, cap] {
    if (failure->has_value()) return;
    if (received->size() + reply->bytesAvailable() > cap) {
      *failure = NotionError{NotionError::Kind::network, tr("the answer was larger than %1 MB.").arg(cap / (1024.0 * 1024.0))};
      reply->abort();
      return;
    }
    received->append(reply->readAll());
  });
  QObject::connect(reply, &QNetworkReply::finished, this, [reply, received, failure, cap, finish] {
    reply->deleteLater();
    Answer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!failure->has_value() && received->size() + reply->bytesAvailable() > cap) {
      *failure = NotionError{NotionError::Kind::network, tr("the answer was larger than %1 MB.").arg(cap / (1024.0 * 1024.0))};
    }
    if (failure->has_value()) {
      answer.transportError = **failure;
    } else if (reply->error() == QNetworkReply::InsecureRedirectError ||
               reply->error() == QNetworkReply::TooManyRedirectsError) {
      answer.transportError = NotionError{NotionError::Kind::network,
                                          tr("the answer redirected to another address, which was not followed.")};
    } else if (status.isValid()) {
      // HTTP error statuses arrive as errors of the reply too; their answer is what counts.
      received->append(reply->readAll());
      answer.http = true;
      answer.status = status.toInt();
      answer.body = *received;
      bool ok = false;
      const int retryAfter = reply->rawHeader("Retry-After").trimmed().toInt(&ok);
      if (ok && retryAfter > 0) answer.retryAfterSeconds = retryAfter;
    } else {
      answer.transportError = NotionError{NotionError::Kind::network, reply->errorString()};
    }
    finish(answer);
  });
}

void NotionService::testConnection(const QString& token, QObject* context, Done<QString> done) {
  request("GET", QStringLiteral("users/me"), token, {}, context, [done = std::move(done)](const Answer& answer) {
    if (answer.transportError || answer.status != 200) {
      // Only a rejection of the token is called an invalid token; a rate limit, a failing
      // server or a network failure says what happened.
      done(answer.statusError([](const Answer&) { return NotionError{NotionError::Kind::invalidToken}; }));
      return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
      done(NotionError{NotionError::Kind::invalidAnswer, parseError.errorString()});
      return;
    }
    const QJsonValue name = document.isObject() ? document.object().value(QStringLiteral("name")) : QJsonValue();
    done(name.isString() ? name.toString() : QStringLiteral("Connected"));
  });
}

void NotionService::listDatabases(const QString& token, QObject* context, Done<std::vector<NotionDatabase>> done) {
  auto state = std::make_shared<SearchState>();
  state->token = token;
  state->context = context;
  state->hasContext = context != nullptr;
  state->done = std::move(done);
  searchPage(state);
}

void NotionService::searchPage(const std::shared_ptr<SearchState>& state) {
  if (state->hasContext && state->context.isNull()) return;
  QJsonObject body{{QStringLiteral("filter"),
                    QJsonObject{{QStringLiteral("value"), QStringLiteral("database")},
                                {QStringLiteral("property"), QStringLiteral("object")}}}};
  if (!state->cursor.isEmpty()) body.insert(QStringLiteral("start_cursor"), state->cursor);
  ++state->pages;
  request("POST", QStringLiteral("search"), state->token, QJsonDocument(body).toJson(QJsonDocument::Compact),
          state->context.data(), [this, state](const Answer& answer) {
            if (answer.transportError || answer.status != 200) {
              // Whatever earlier pages gathered is dropped with the error.
              state->done(answer.statusError([](const Answer& a) {
                return a.status == 401 ? NotionError{NotionError::Kind::invalidToken} : a.apiError();
              }));
              return;
            }
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(answer.body, &parseError);
            if (parseError.error != QJsonParseError::NoError) {
              state->done(NotionError{NotionError::Kind::invalidAnswer, parseError.errorString()});
              return;
            }
            const QJsonObject page = document.object();
            for (const QJsonValue& result : page.value(QStringLiteral("results")).toArray()) {
              const QJsonObject database = result.toObject();
              const QJsonValue id = database.value(QStringLiteral("id"));
              if (!id.isString()) continue;
              const QJsonArray title = database.value(QStringLiteral("title")).toArray();
              const QJsonValue name = title.isEmpty() ? QJsonValue() : title.first().toObject().value(QStringLiteral("plain_text"));
              state->databases.push_back({id.toString(), name.isString() ? name.toString() : QStringLiteral("Untitled")});
            }
            const QJsonValue hasMore = page.value(QStringLiteral("has_more"));
            const QJsonValue next = page.value(QStringLiteral("next_cursor"));
            // Paging stops at a cursor already seen (a server going round in circles) and after
            // a bounded number of pages, with what has been gathered.
            const bool goOn = hasMore.isBool() && hasMore.toBool() && next.isString() &&
                              !state->seenCursors.contains(next.toString()) && state->pages < options_.maxSearchPages;
            if (!goOn) {
              state->done(std::move(state->databases));
              return;
            }
            state->cursor = next.toString();
            state->seenCursors.insert(state->cursor);
            searchPage(state);
          });
}

void NotionService::connectAndListDatabases(const QString& token, QObject* context,
                                            Done<std::vector<NotionDatabase>> done) {
  const QPointer<QObject> guard(context);
  const bool hasContext = context != nullptr;
  testConnection(token, context, [this, token, guard, hasContext, done = std::move(done)](const NotionResult<QString>& tested) {
    if (hasContext && guard.isNull()) return;
    if (!tested.ok()) {
      done(tested.error());
      return;
    }
    listDatabases(token, guard.data(), done);
  });
}

void NotionService::sendReport(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& scoreHistory,
                               const QString& kind, const QString& rangeLabel, QObject* context, Done<Sent> done) {
  const auto failSoon = [this, context, &done](NotionError error) {
    const QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    QTimer::singleShot(0, this, [guard, hasContext, done, error] {
      if (!hasContext || !guard.isNull()) done(error);
    });
  };
  QString keyringError;
  const std::optional<QString> token = loadToken(&keyringError);
  if (!token) {
    failSoon(keyringError.isEmpty() ? NotionError{NotionError::Kind::notConfigured}
                                    : NotionError{NotionError::Kind::keyring, keyringError});
    return;
  }
  const std::optional<QString> databaseID = storedDatabaseID();
  if (!databaseID) {
    failSoon({NotionError::Kind::notConfigured});
    return;
  }
  const QJsonObject body =
      makePageBody(summary, scoreHistory, *databaseID, pageTitle(kind, rangeLabel, summary.weeklyFocusScore));
  request("POST", QStringLiteral("pages"), *token, QJsonDocument(body).toJson(QJsonDocument::Compact), context,
          [done = std::move(done)](const Answer& answer) {
            if (answer.transportError || answer.status != 200) {
              done(answer.statusError([](const Answer& a) { return a.apiError(); }));
              return;
            }
            done(Sent{});
          });
}

// --- The stored connection ---

NotionStoreResult NotionService::saveToken(const QString& token) {
  // The keyring replaces the item in one step: no deletion first, so a refused write leaves the
  // former token where it was.
  const SecretStore::Result written = secrets_.write(kService, kAccount, token);
  return {written.ok(), written.error};
}

std::optional<QString> NotionService::readToken(QString* error) {
  const SecretStore::Result read = secrets_.read(kService, kAccount);
  if (read.status == SecretStore::Status::failed && error != nullptr) *error = read.error;
  if (!read.ok()) return std::nullopt;
  return read.secret;
}

std::optional<QString> NotionService::loadToken(QString* error) {
  QString readError;
  std::optional<QString> token = readToken(&readError);
  const std::optional<QString> legacy = defaults_.stringValue(kLegacyTokenKey);
  if (legacy && readError.isEmpty()) {
    // A token already in the keyring is newer than the plain-text one, which only goes away.
    if (!token && saveToken(*legacy).ok) token = readToken(&readError);
    if (token) defaults_.remove(kLegacyTokenKey);
  }
  if (error != nullptr) *error = readError;
  return token;
}

void NotionService::migrateLegacyToken() {
  if (defaults_.contains(kLegacyTokenKey)) loadToken();
}

NotionStoreResult NotionService::saveConfiguration(const QString& token, const QString& databaseID) {
  const NotionStoreResult saved = saveToken(token);
  if (!saved.ok) return saved;
  defaults_.remove(kLegacyTokenKey);
  if (!defaults_.set(kDatabaseIDKey, databaseID)) {
    return {false, tr("The chosen database could not be saved (is the disk full?).")};
  }
  return {true, {}};
}

NotionStoreResult NotionService::disconnect() {
  const SecretStore::Result removed = secrets_.remove(kService, kAccount);
  defaults_.remove(kLegacyTokenKey);
  defaults_.remove(kDatabaseIDKey);
  if (removed.status == SecretStore::Status::failed) {
    return {false, tr("Disconnected, but the token could not be removed from the keyring: ") + removed.error};
  }
  return {true, {}};
}

std::optional<QString> NotionService::storedDatabaseID() const { return defaults_.stringValue(kDatabaseIDKey); }

QString NotionService::storedDatabaseName() const {
  return defaults_.stringValue(QString::fromLatin1(kDatabaseNameKey)).value_or(QString());
}

}  // namespace tamsindor::reports
