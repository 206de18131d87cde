/*
 * Plays the Notion API over a loopback port. Bytes gather per connection until parse finds a whole
 * request; serve then records it and answers with the next response scripted for its path, or with
 * usualAnswer when none is queued. The usual answers check headers, token and body against the
 * public databases and token members, so a test sets those before it sends. Each answered
 * connection is closed.
 */
#include "tests/support/fake_notion_server.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <memory>

namespace tamsindor::testing {

namespace {

// Parses what has arrived; true once the head and the whole body (by Content-Length) are there.
bool parse(const QByteArray& data, FakeNotionServer::Request& request) {
  // Without the blank line the head is incomplete, and the caller tries again when more bytes
  // come.
  const qsizetype headEnd = data.indexOf("\r\n\r\n");
  if (headEnd < 0) return false;
  const QList<QByteArray> lines = data.left(headEnd).split('\n');
  // Lines are split at the newline alone, so trimming also removes the carriage return left at the
  // end.
  const QList<QByteArray> start = lines.first().trimmed().split(' ');
  if (start.size() < 2) return false;
  request.method = start[0];
  request.path = QString::fromLatin1(start[1]);
  request.headers.clear();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    // Names are stored in lower case, so lookups work however the client spells them. A line
    // without a name before the colon is skipped.
    if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
  }
  // A request without Content-Length, such as a plain GET, counts as having no body and is
  // complete with its head.
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  // The 4 is the length of the blank-line marker: with headEnd at 120 and a length of 50, at least
  // 174 bytes must have arrived.
  if (data.size() - headEnd - 4 < length) return false;
  request.body = data.mid(headEnd + 4, length);
  return true;
}

QByteArray reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

}  // namespace

// A body that is not a JSON object gives an empty object, not an error.
QJsonObject FakeNotionServer::Request::json() const { return QJsonDocument::fromJson(body).object(); }

FakeNotionServer::FakeNotionServer(QObject* parent) : QObject(parent) {
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      auto data = std::make_shared<QByteArray>();
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket, data] {
        *data += socket->readAll();
        Request request;
        if (!parse(*data, request)) return;
        // Emptied before serving, so that later bytes on this socket are not parsed together with
        // the request already taken.
        data->clear();
        serve(request, socket);
      });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QUrl FakeNotionServer::baseURL() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port())); }

// Responses for one path are used in the order they were scripted, each for one request.
void FakeNotionServer::script(const QString& path, Response response) { scripted_[path].push_back(std::move(response)); }

FakeNotionServer::Response FakeNotionServer::error(int status, const QString& code, const QString& message) {
  return json({{"object", "error"}, {"status", status}, {"code", code}, {"message", message}, {"request_id", "4f1c"}},
              status);
}

FakeNotionServer::Response FakeNotionServer::json(const QJsonObject& body, int status) {
  return {status, QJsonDocument(body).toJson(QJsonDocument::Compact), {}, false};
}

void FakeNotionServer::serve(const Request& request, QTcpSocket* socket) {
  // Recorded before the answer is chosen, so refused and silent requests are in the list as well.
  requests_.push_back(request);
  Response response;
  // The key is the path as sent, including any query, and the method plays no part.
  auto queued = scripted_.find(request.path);
  if (queued != scripted_.end() && !queued->empty()) {
    response = queued->front();
    queued->pop_front();
  } else {
    response = usualAnswer(request);
  }
  // The socket stays open without a reply, so the client has to end the wait itself.
  if (response.silent) return;
  QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
  bool typed = false;
  bool sized = false;
  for (const auto& [name, value] : response.headers) {
    out += name + ": " + value + "\r\n";
    // A scripted Content-Type or Content-Length replaces the default one, which lets a test send a
    // length that differs from the body's.
    typed = typed || name.toLower() == "content-type";
    sized = sized || name.toLower() == "content-length";
  }
  if (!typed) out += "Content-Type: application/json\r\n";
  if (!sized) out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n" + response.body;
  socket->write(out);
  socket->disconnectFromHost();
}

// What the API answers, checked the way the API checks.
FakeNotionServer::Response FakeNotionServer::usualAnswer(const Request& request) const {
  // The order of the checks decides which error wins: a request lacking both version and token
  // gets 400, not 401.
  if (!request.headers.contains("notion-version")) {
    return error(400, "missing_version", "Notion-Version header failed validation: Notion-Version header should be defined.");
  }
  if (request.headers.value("authorization") != "Bearer " + token) {
    return error(401, "unauthorized", "API token is invalid.");
  }
  const bool post = request.method == "POST";
  if (post) {
    if (request.headers.value("content-type") != "application/json") {
      return error(400, "invalid_request", "Content-Type must be application/json.");
    }
    QJsonParseError parseError;
    QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) return error(400, "invalid_json", "Error parsing JSON body.");
  }
  if (request.method == "GET" && request.path == QLatin1String("/v1/users/me")) {
    return json({{"object", "user"}, {"id", "9a3b"}, {"name", "Tamsindor Reports"}, {"type", "bot"},
                 {"bot", QJsonObject{}}});
  }
  if (post && request.path == QLatin1String("/v1/search")) {
    const QJsonObject body = request.json();
    const QJsonObject filter = body.value("filter").toObject();
    if (filter.value("property") != "object" || filter.value("value") != "database") {
      return error(400, "validation_error", "body.filter is not a database filter.");
    }
    // The cursor is the index of the next database as text. With 250 databases the pages start at
    // 0, 100 and 200; the last holds 50 and has a null next_cursor.
    const int start = body.contains("start_cursor") ? body.value("start_cursor").toString().toInt() : 0;
    const int end = std::min<int>(start + 100, databases.size());
    QJsonArray results;
    for (int i = start; i < end; ++i) results.append(databases.at(i));
    const bool more = end < databases.size();
    return json({{"object", "list"}, {"results", results},
                 {"next_cursor", more ? QJsonValue(QString::number(end)) : QJsonValue()}, {"has_more", more}});
  }
  if (post && request.path == QLatin1String("/v1/pages")) {
    const QJsonObject body = request.json();
    const QJsonObject parent = body.value("parent").toObject();
    if (!parent.contains("database_id")) return error(400, "validation_error", "body.parent.database_id should be defined.");
    const bool known = std::any_of(databases.begin(), databases.end(), [&](const QJsonValue& database) {
      return database.toObject().value("id") == parent.value("database_id");
    });
    if (!known) {
      return error(404, "object_not_found",
                   "Could not find database with ID: " + parent.value("database_id").toString() +
                       ". Make sure the relevant pages and databases are shared with your integration.");
    }
    // The API's limits on text and children.
    const QJsonArray children = body.value("children").toArray();
    if (children.size() > 100) return error(400, "validation_error", "body.children.length should be ≤ `100`.");
    for (const QJsonValue& child : children) {
      const QJsonObject block = child.toObject();
      // A block keeps its text under a key named after its own type. A block without rich_text
      // gives an empty array and passes.
      const QJsonArray richText = block.value(block.value("type").toString()).toObject().value("rich_text").toArray();
      if (richText.size() > 100) return error(400, "validation_error", "rich_text.length should be ≤ `100`.");
      for (const QJsonValue& element : richText) {
        // Exactly 2000 passes. The size counts UTF-16 units, so a character outside the basic
        // plane counts as two.
        if (element.toObject().value("text").toObject().value("content").toString().size() > 2000) {
          return error(400, "validation_error", "text.content.length should be ≤ `2000`.");
        }
      }
    }
    return json({{"object", "page"}, {"id", "be633bf1"}, {"parent", parent}, {"url", "https://www.notion.so/be633bf1"}});
  }
  // Reached by any other path, and by a known path with the wrong method.
  return error(400, "invalid_request_url", "Invalid request URL.");
}

}  // namespace tamsindor::testing
