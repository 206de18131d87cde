#include "reports/notion_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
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

// --- Excerpts of answers ---

// How much of a marked-up page is turned into text before the line is built from it: far more
// than one line needs, and a bound on the work for an answer of several megabytes.
constexpr qsizetype kMaxMarkupText = 64 * 1024;

char32_t codePointAt(QStringView text, qsizetype i, qsizetype* width) {
  const QChar c = text[i];
  if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
    *width = 2;
    return QChar::surrogateToUcs4(c, text[i + 1]);
  }
  *width = 1;
  return c.unicode();
}

// The index after the escape sequence that starts at `i` (an ESC, or a C1 introducer), so that
// a terminal's colour codes, titles and cursor moves are dropped whole, not only their ESC.
qsizetype skipEscape(QStringView text, qsizetype i) {
  const char16_t first = text[i].unicode();
  qsizetype j = i + 1;
  char16_t kind = first;
  if (first == 0x1b) {
    if (j >= text.size()) return j;
    const char16_t next = text[j].unicode();
    if (next < 0x40 || next > 0x5f) {
      // ESC, intermediates (space to /), one final character (0 to ~): a character-set switch,
      // a keypad mode and the like.
      while (j < text.size() && text[j].unicode() >= 0x20 && text[j].unicode() <= 0x2f) ++j;
      if (j < text.size() && text[j].unicode() >= 0x30 && text[j].unicode() <= 0x7e) ++j;
      return j;
    }
    // ESC with one of @ to _ is the seven-bit form of a C1 introducer.
    kind = static_cast<char16_t>(next + 0x40);
    ++j;
  }
  if (kind == 0x9b) {
    // Control sequence: parameters and intermediates up to one final byte.
    while (j < text.size()) {
      const char16_t c = text[j++].unicode();
      if (c >= 0x40 && c <= 0x7e) break;
      if (c < 0x20 || c > 0x3f) {
        // Not a well-formed sequence: end it at the odd character, which is judged on its own.
        return j - 1;
      }
    }
    return j;
  }
  if (kind == 0x90 || kind == 0x98 || kind == 0x9d || kind == 0x9e || kind == 0x9f) {
    // A string (a window title, a device control): up to BEL, ST or ESC \.
    while (j < text.size()) {
      const char16_t c = text[j].unicode();
      if (c == 0x07 || c == 0x9c) return j + 1;
      if (c == 0x1b) return j + 1 < text.size() && text[j + 1] == QLatin1Char('\\') ? j + 2 : j;
      ++j;
    }
    return j;
  }
  return j;
}

bool isWhiteSpace(char32_t c) { return QChar::isSpace(c); }

// Characters that must not reach the screen: controls (C0, DEL, C1), format characters (bidi
// embeddings, overrides and isolates, zero-width and invisible ones) and lone surrogates.
bool isHidden(char32_t c) {
  if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  const QChar::Category category = QChar::category(c);
  return category == QChar::Other_Format || category == QChar::Other_Surrogate;
}

// `text` as one line of plain characters, at most `limit` of them (code points), then "…".
QString plainLine(QStringView text, qsizetype limit) {
  QString line;
  qsizetype count = 0;
  bool space = false;
  for (qsizetype i = 0; i < text.size();) {
    const char16_t unit = text[i].unicode();
    if (unit == 0x1b || unit == 0x9b || unit == 0x90 || unit == 0x98 || unit == 0x9d || unit == 0x9e ||
        unit == 0x9f) {
      i = skipEscape(text, i);
      continue;
    }
    qsizetype width = 1;
    const char32_t c = codePointAt(text, i, &width);
    i += width;
    if (isWhiteSpace(c)) {
      space = !line.isEmpty();
      continue;
    }
    if (isHidden(c)) continue;
    if (count + (space ? 2 : 1) > limit) {
      // More to show than fits: the line ends with an ellipsis instead.
      line += QChar(0x2026);
      return line;
    }
    if (space) {
      line += QLatin1Char(' ');
      ++count;
      space = false;
    }
    line += text.mid(i - width, width);
    ++count;
  }
  return line;
}

// Whether the answer is a marked-up page (an HTML error page of a proxy, an XML error).
bool isMarkup(QStringView text, const QByteArray& contentType) {
  const QByteArray type = contentType.toLower();
  if (type.contains("html") || type.contains("xml")) return true;
  for (const QChar c : text) {
    if (c.isSpace() || c == QChar(0xfeff)) continue;
    return c == QLatin1Char('<');
  }
  return false;
}

// The character that an entity names, for the few that error pages use; none for the others.
std::optional<char32_t> entity(QStringView name) {
  if (name.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const uint value = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                           ? name.mid(2).toUInt(&ok, 16)
                           : name.mid(1).toUInt(&ok, 10);
    if (!ok || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return std::nullopt;
    return value;
  }
  static const std::pair<const char*, char32_t> kNamed[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
  for (const auto& [named, c] : kNamed) {
    if (name == QLatin1String(named)) return c;
  }
  return std::nullopt;
}

// The text of a marked-up page: tags, comments, scripts and style sheets removed, entities read.
// Stops after kMaxMarkupText characters; every step moves forward, so the work is linear.
QString markupText(QStringView page) {
  QString text;
  qsizetype i = 0;
  const auto skipPast = [&](QStringView end) {
    const qsizetype found = page.indexOf(end, i, Qt::CaseInsensitive);
    i = found < 0 ? page.size() : found + end.size();
  };
  while (i < page.size() && text.size() < kMaxMarkupText) {
    const QChar c = page[i];
    if (c == QLatin1Char('<')) {
      const QStringView rest = page.mid(i);
      if (rest.startsWith(QLatin1String("<!--"))) {
        skipPast(u"-->");
        continue;
      }
      const bool script = rest.startsWith(QLatin1String("<script"), Qt::CaseInsensitive);
      const bool style = rest.startsWith(QLatin1String("<style"), Qt::CaseInsensitive);
      skipPast(u">");
      if (script) skipPast(u"</script>");
      if (style) skipPast(u"</style>");
      text += QLatin1Char(' ');  // a tag separates words (<td>a</td><td>b</td>)
      continue;
    }
    if (c == QLatin1Char('&')) {
      // An entity is short: its end is looked for only close by.
      const qsizetype semicolon = page.mid(i, 12).indexOf(QLatin1Char(';'));
      if (semicolon > 1) {
        if (const std::optional<char32_t> named = entity(page.mid(i + 1, semicolon - 1))) {
          text += QString::fromUcs4(&*named, 1);
          i += semicolon + 1;
          continue;
        }
      }
    }
    text += c;
    ++i;
  }
  return text;
}

// `done`, made to run only while `context` (when given) exists; an empty `done` runs nothing.
template <typename T>
std::function<void(const T&)> guarded(QObject* context, std::function<void(const T&)> done) {
  return [guard = QPointer<QObject>(context), hasContext = context != nullptr, done = std::move(done)](const T& result) {
    if (!done || (hasContext && guard.isNull())) return;
    done(result);
  };
}

}  // namespace

QString NotionError::description() const {
  switch (kind) {
    case Kind::apiError:
      return retryAfterSeconds > 0 ? tr("Notion API error: ") + detail + QLatin1Char(' ') +
                                         tr("Try again in %1 seconds.").arg(retryAfterSeconds)
                                   : tr("Notion API error: ") + detail;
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
    case Kind::incompleteAnswer:
      return detail.isEmpty() ? tr("The connection closed before Notion's answer was complete.")
                              : tr("Notion's answer broke off before it was complete: ") + detail;
    case Kind::unexpectedAnswer:
      return tr("Notion gave an unexpected answer (HTTP %1).").arg(status);
  }
  return detail;
}

QString NotionService::answerExcerpt(const QByteArray& body, const QByteArray& contentType) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder(body);
  if (decoder.hasError()) return QStringLiteral("unknown error");
  if (QStringView(text).trimmed().startsWith(QLatin1Char('{'))) {
    // Notion's error object: its "message" is the sentence meant for people.
    const QJsonValue message = QJsonDocument::fromJson(body).object().value(QStringLiteral("message"));
    if (message.isString()) {
      QString line = plainLine(message.toString(), kMaxExcerptLength);
      if (!line.isEmpty()) return line;
    }
  }
  if (isMarkup(text, contentType)) {
    QString line = plainLine(markupText(text), kMaxExcerptLength);
    return line.isEmpty() ? QStringLiteral("an HTML page") : line;
  }
  QString line = plainLine(text, kMaxExcerptLength);
  return line.isEmpty() ? QStringLiteral("an empty answer") : line;
}

// What came back for one request.
struct NotionService::Answer {
  bool http = false;  // a status line arrived
  int status = 0;
  QByteArray body;
  QByteArray contentType;
  int retryAfterSeconds = 0;
  std::optional<NotionError> transportError;  // set when no complete answer arrived

  // Notion's error, quoting its answer; with the wait it asked for, if any.
  NotionError apiError() const {
    return {NotionError::Kind::apiError, answerExcerpt(body, contentType), status, retryAfterSeconds};
  }
  // A rate limit and a failing server named as such, for the token check.
  std::optional<NotionError> busyError() const {
    if (status == 429) return NotionError{NotionError::Kind::rateLimited, {}, status, retryAfterSeconds};
    if (status >= 500 && status <= 599) return NotionError{NotionError::Kind::serverError, {}, status, 0};
    return std::nullopt;
  }
};

struct NotionService::SearchState {
  QString token;
  QPointer<QObject> context;
  bool hasContext = false;
  Done<NotionDatabaseList> done;
  std::vector<NotionDatabase> databases;
  QString cursor;  // empty before the first page
  QSet<QString> seenCursors;
  int pages = 0;
};

NotionService::NotionService(SecretStore& secrets, Defaults& defaults, Options options, QObject* parent)
    : QObject(parent),
      secrets_(secrets),
      defaults_(defaults),
      options_(std::move(options)) {}

NotionService::~NotionService() = default;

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

  if (!transport_) {
    MadeHttpTransport made = options_.transport();
    if (!made.transport) {
      failSoon({NotionError::Kind::network, tr("the program's network module could not be loaded: %1").arg(made.error)});
      return;
    }
    transport_ = made.transport.release();
    transport_->setParent(this);
  }

  QUrl url = options_.baseURL;
  QString basePath = url.path();
  if (!basePath.endsWith(QLatin1Char('/'))) basePath += QLatin1Char('/');
  url.setPath(basePath + path);

  HttpRequest request;
  request.method = method;
  request.url = url;
  request.headers = {{"Authorization", "Bearer " + token.toLatin1()}, {"Notion-Version", notionVersion().toLatin1()}};
  if (method == "POST") request.headers.emplace_back("Content-Type", QByteArrayLiteral("application/json"));
  request.body = body;
  // Only to the same origin: the bearer token never travels to another host.
  request.redirects = HttpRequest::Redirects::sameOrigin;
  request.maxRedirects = 5;
  request.saveToCache = false;
  request.timeoutMilliseconds = options_.timeoutMilliseconds;
  request.maxAnswerBytes = options_.maxAnswerBytes;

  transport_->send(std::move(request), [this, finish](const HttpResult& result) {
    const qint64 cap = options_.maxAnswerBytes;
    Answer answer;
    if (result.timedOut) {
      answer.transportError = NotionError{NotionError::Kind::network,
                                          tr("Notion did not answer within %1 seconds.").arg(options_.timeoutMilliseconds / 1000.0)};
    } else if (result.tooLarge) {
      answer.transportError = NotionError{NotionError::Kind::network, tr("the answer was larger than %1 MB.").arg(cap / (1024.0 * 1024.0))};
    } else if (result.redirectRefused || result.tooManyRedirects) {
      answer.transportError = NotionError{NotionError::Kind::network,
                                          tr("the answer redirected to another address, which was not followed.")};
    } else if (!result.status) {
      answer.transportError = NotionError{NotionError::Kind::network, result.errorString};
    } else if (!result.isStatusOwnError || !result.hasDeclaredLength) {
      // The status line came, but the rest of the answer did not: whatever the status says,
      // the body is partial and nothing may be read from it (a cut 200 is not a success). For
      // an error status the network may report only the status, so the length is checked as
      // well.
      const bool plainCut = result.remoteClosed || result.isStatusOwnError;
      answer.transportError = plainCut ? NotionError{NotionError::Kind::incompleteAnswer}
                                       : NotionError{NotionError::Kind::incompleteAnswer, result.errorString};
    } else {
      // HTTP error statuses arrive as failed transfers too; their answer is what counts.
      answer.http = true;
      answer.status = *result.status;
      answer.body = result.body;
      answer.contentType = result.contentType;
      bool ok = false;
      const int retryAfter = result.retryAfter.trimmed().toInt(&ok);
      if (ok && retryAfter > 0) answer.retryAfterSeconds = retryAfter;
    }
    finish(answer);
  });
}

void NotionService::testConnection(const QString& token, QObject* context, Done<QString> done) {
  request("GET", QStringLiteral("users/me"), token, {}, context, [done = std::move(done)](const Answer& answer) {
    if (answer.transportError) {
      done(*answer.transportError);
      return;
    }
    if (answer.status != 200) {
      // Only a rejection of the token (401) is called an invalid token. A rate limit, a failing
      // server, a refused request and a status that means nothing here each say what happened.
      if (answer.status == 401) {
        done(NotionError{NotionError::Kind::invalidToken});
      } else if (const std::optional<NotionError> busy = answer.busyError()) {
        done(*busy);
      } else if (answer.status >= 400 && answer.status <= 499) {
        done(answer.apiError());
      } else {
        done(NotionError{NotionError::Kind::unexpectedAnswer, {}, answer.status});
      }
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

void NotionService::listDatabases(const QString& token, QObject* context, Done<NotionDatabaseList> done) {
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
            // Whatever earlier pages gathered is dropped with an error. Any refusal but the
            // token's quotes Notion, a rate limit and a failing server included.
            if (answer.transportError) {
              state->done(*answer.transportError);
              return;
            }
            if (answer.status != 200) {
              state->done(answer.status == 401 ? NotionError{NotionError::Kind::invalidToken} : answer.apiError());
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
            const bool more = hasMore.isBool() && hasMore.toBool() && next.isString() &&
                              !state->seenCursors.contains(next.toString());
            if (!more || state->pages >= options_.maxSearchPages) {
              // Stopping at the limit with pages left is said, so that a partial list is not
              // taken for the whole.
              state->done(NotionDatabaseList{std::move(state->databases), more});
              return;
            }
            state->cursor = next.toString();
            state->seenCursors.insert(state->cursor);
            searchPage(state);
          });
}

void NotionService::connectAndListDatabases(const QString& token, QObject* context,
                                            Done<NotionDatabaseList> done) {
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
  const QPointer<QObject> guard(context);
  const bool hasContext = context != nullptr;
  // The keyring answers later; the report is kept as it was at the call.
  loadToken(this, [this, guard, hasContext, summary, scoreHistory, kind, rangeLabel,
                   done = std::move(done)](const NotionTokenResult& loaded) {
    if (hasContext && guard.isNull()) return;
    if (!loaded.token) {
      done(loaded.error.isEmpty() ? NotionError{NotionError::Kind::notConfigured}
                                  : NotionError{NotionError::Kind::keyring, loaded.error});
      return;
    }
    const std::optional<QString> databaseID = storedDatabaseID();
    if (!databaseID) {
      done(NotionError{NotionError::Kind::notConfigured});
      return;
    }
    const QJsonObject body =
        makePageBody(summary, scoreHistory, *databaseID, pageTitle(kind, rangeLabel, summary.weeklyFocusScore));
    request("POST", QStringLiteral("pages"), *loaded.token, QJsonDocument(body).toJson(QJsonDocument::Compact),
            guard.data(), [done](const Answer& answer) {
              if (answer.transportError) {
                done(*answer.transportError);
                return;
              }
              // Any refusal quotes Notion, a rejected token, a rate limit (with its wait) and a
              // failing server included: Notion's own words say best what went wrong.
              if (answer.status != 200) {
                done(answer.apiError());
                return;
              }
              done(Sent{});
            });
  });
}

// --- The stored connection ---
// Each step asks the keyring with the service as context: a service destroyed meanwhile ends the
// chain, and the caller's context decides only whether its `done` runs.

void NotionService::saveToken(const QString& token, QObject* context, StoreDone done) {
  // The keyring replaces the item in one step: no deletion first, so a refused write leaves the
  // former token where it was.
  secrets_.write(kService, kAccount, token, this,
                 [finish = guarded(context, std::move(done))](const SecretStore::Result& written) {
                   finish({written.ok(), written.error});
                 });
}

void NotionService::readToken(QObject* context, TokenDone done) {
  secrets_.read(kService, kAccount, this, [finish = guarded(context, std::move(done))](const SecretStore::Result& read) {
    NotionTokenResult result;
    if (read.status == SecretStore::Status::failed) result.error = read.error;
    if (read.ok()) result.token = read.secret;
    finish(result);
  });
}

void NotionService::loadToken(QObject* context, TokenDone done) {
  readToken(this, [this, finish = guarded(context, std::move(done))](const NotionTokenResult& read) {
    const std::optional<QString> legacy = defaults_.stringValue(kLegacyTokenKey);
    if (!legacy || !read.error.isEmpty()) {
      finish(read);
      return;
    }
    if (read.token) {
      // A token already in the keyring is newer than the plain-text one, which only goes away.
      defaults_.remove(kLegacyTokenKey);
      finish(read);
      return;
    }
    saveToken(*legacy, this, [this, finish, read](const NotionStoreResult& saved) {
      if (!saved.ok) {
        finish(read);
        return;
      }
      readToken(this, [this, finish](const NotionTokenResult& moved) {
        if (moved.token) defaults_.remove(kLegacyTokenKey);
        finish(moved);
      });
    });
  });
}

void NotionService::migrateLegacyToken() {
  if (defaults_.contains(kLegacyTokenKey)) loadToken(nullptr, {});
}

void NotionService::saveConfiguration(const QString& token, const QString& databaseID, QObject* context,
                                      StoreDone done) {
  saveToken(token, this, [this, databaseID, finish = guarded(context, std::move(done))](const NotionStoreResult& saved) {
    if (!saved.ok) {
      finish(saved);
      return;
    }
    defaults_.remove(kLegacyTokenKey);
    if (!defaults_.set(kDatabaseIDKey, databaseID)) {
      finish({false, tr("The chosen database could not be saved (is the disk full?).")});
      return;
    }
    finish({true, {}});
  });
}

void NotionService::disconnect(QObject* context, StoreDone done) {
  secrets_.remove(kService, kAccount, this,
                  [this, finish = guarded(context, std::move(done))](const SecretStore::Result& removed) {
                    defaults_.remove(kLegacyTokenKey);
                    defaults_.remove(kDatabaseIDKey);
                    if (removed.status == SecretStore::Status::failed) {
                      finish({false, tr("Disconnected, but the token could not be removed from the keyring: ") +
                                         removed.error});
                      return;
                    }
                    finish({true, {}});
                  });
}

std::optional<QString> NotionService::storedDatabaseID() const { return defaults_.stringValue(kDatabaseIDKey); }

QString NotionService::storedDatabaseName() const {
  return defaults_.stringValue(QString::fromLatin1(kDatabaseNameKey)).value_or(QString());
}

}  // namespace tamsindor::reports
