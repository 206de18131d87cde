// The settings screen's Notion rows against the local stand-in of the API and a keyring in
// memory: each state, the way between them, and what is stored; the secret stays hidden, a
// refused keyring never leads to "connected", a partial list says so, and Notion's answers show
// as one short line.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "platform/defaults.h"
#include "platform/network/qt_http_transport.h"
#include "reports/notion_service.h"
#include "screens/settings/notion_rows.h"
#include "screens/settings/settings_parts.h"
#include "shell/components/widget_kit.h"
#include "tests/support/event_loop.h"
#include "tests/support/fake_notion_server.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;
using namespace tamsindor::reports;
using tamsindor::testing::FakeNotionServer;
using tamsindor::testing::MemorySecretStore;
using State = NotionSettingsRows::State;

namespace {

// All four names come from the service's own constants. With a copied literal, a renamed key would
// let checks such as "kIDKey is not stored" pass without looking at the right place.
const QString kService = QString::fromLatin1(NotionService::kKeychainService);
const QString kAccount = QString::fromLatin1(NotionService::kKeychainAccount);
const QString kIDKey = QString::fromLatin1(NotionService::kDatabaseIDKey);
const QString kNameKey = QString::fromLatin1(NotionService::kDatabaseNameKey);

// The name sits in the plain_text of a one-element title array, as Notion sends titles, so a
// picker item reading "Focus log" shows that the title was unpacked from there.
QJsonObject database(const QString& id, const QString& name) {
  return {{"object", "database"}, {"id", id}, {"title", QJsonArray{QJsonObject{{"type", "text"}, {"plain_text", name}}}}};
}

// The caption of a LayoutButton is read from its label part, not from the button itself.
QString title(const kit::LayoutButton* button) { return settingsparts::buttonLabel(button)->text(); }

// Joins a real NotionService to the local server, a keyring in memory and a temporary defaults
// store, so a click travels the whole way: rows, service, HTTP or keyring, and back through the
// event loop. The answers come later, so the helpers below wait on the rows' own state. Tests
// steer the outcome by changing the server or the secrets while the rows are in use.
class NotionSettingsRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.databases = {database("db-1", "Focus log"), database("db-2", "Reports"), database("db-3", "Archive")};
    NotionService::Options options;
    options.baseURL = server.baseURL();
    // Shorter than the 15 seconds connectWith waits, so one request that times out can still end
    // as an error in the rows before the test gives up.
    options.timeoutMilliseconds = 10000;
    options.transport = makeQtHttpTransport;
    service = std::make_unique<NotionService>(secrets, store.standard(), options);
  }

  // Returns rows whose first keyring check has ended. In "rows = makeRows()" the new rows are
  // built and checked before the old ones are destroyed, so both exist for a moment on the same
  // service. EXPECT is used since ASSERT cannot return from a function with a result.
  std::unique_ptr<NotionSettingsRows> makeRows() {
    auto rows = std::make_unique<NotionSettingsRows>(*service);
    rows->resize(520, 160);
    // The isVisible() checks in the tests depend on this: a child of a widget that was never shown
    // reports false whatever its state.
    rows->show();
    // The stored-token check runs once the rows are up.
    EXPECT_TRUE(tamsindor::testing::waitUntil([&] { return rows->state() != State::checking; }));
    return rows;
  }

  // Presses a button that asks the keyring; waits for its answer.
  static void clickAndWait(NotionSettingsRows& rows, QWidget* button) {
    // A failed ASSERT in this helper leaves the helper, not the calling test, which is why the
    // callers check the state again themselves.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return !rows.isWaitingForKeyring(); }));
  }

  // Types a secret and presses Connect; waits for the end of the connect.
  static void connectWith(NotionSettingsRows& rows, const QString& secret) {
    // A failed connect leaves its secret in the field and keyClicks adds to what is there, so
    // without this a second attempt would send both secrets joined.
    rows.tokenField()->clear();
    QTest::keyClicks(rows.tokenField(), secret);
    ASSERT_TRUE(rows.connectButton()->isEnabled());
    QTest::mouseClick(rows.connectButton(), Qt::LeftButton);
    // These three checks run before the event loop turns again, so the busy look must be set
    // within the click itself. The field stays usable meanwhile; the button alone is blocked.
    EXPECT_EQ(title(rows.connectButton()), QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(rows.connectButton()->isEnabled());
    EXPECT_TRUE(rows.tokenField()->isEnabled());
    ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return !rows.isWorking(); }, 15000));
  }

  // Looks into the keyring's memory directly instead of asking the service, so the service's own
  // view cannot hide a missing write. nullopt means no item, which differs from an empty token.
  std::optional<QString> storedToken() const {
    const auto found = secrets.items.constFind({kService, kAccount});
    return found == secrets.items.cend() ? std::nullopt : std::optional<QString>(*found);
  }

  // The service is declared last and so destroyed first, while the store and the keyring it was
  // built with still exist.
  TempStore store;
  FakeNotionServer server;
  MemorySecretStore secrets;
  std::unique_ptr<NotionService> service;
};

TEST_F(NotionSettingsRowsTest, ConnectPickSaveAndDisconnect) {
  auto rows = makeRows();
  EXPECT_EQ(rows->state(), State::notConnected);
  EXPECT_TRUE(rows->explanationLabel()->isVisible());
  EXPECT_TRUE(rows->tokenField()->text().isEmpty());
  EXPECT_EQ(rows->tokenField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(rows->tokenField()->placeholderText(), QStringLiteral("Integration secret"));
  EXPECT_FALSE(rows->connectButton()->isEnabled());
  EXPECT_FALSE(rows->errorLabel()->isVisible());

  connectWith(*rows, QString::fromLatin1(server.token));
  ASSERT_EQ(rows->state(), State::picking);
  EXPECT_EQ(title(rows->connectButton()), QStringLiteral("Connect"));
  // The list keeps the server's order and its first entry is picked without any action, which is
  // why Save is enabled at once.
  ASSERT_EQ(rows->databasePicker()->count(), 3);
  EXPECT_EQ(rows->databasePicker()->itemText(0), QStringLiteral("Focus log"));
  EXPECT_EQ(rows->databasePicker()->itemText(2), QStringLiteral("Archive"));
  EXPECT_EQ(rows->databasePicker()->currentIndex(), 0);
  EXPECT_EQ(rows->pickedID(), QStringLiteral("db-1"));
  EXPECT_TRUE(rows->saveButton()->isEnabled());
  // The token was checked and then the databases listed, with the typed secret.
  ASSERT_GE(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].path, QStringLiteral("/v1/users/me"));
  EXPECT_EQ(server.requests()[1].path, QStringLiteral("/v1/search"));

  // Picking another database from the keyboard, then Save.
  rows->databasePicker()->setFocus();
  // Down moves from index 0 to 1, from db-1 to db-2, so the save below proves that the picked
  // entry is stored and not the preselected one.
  QTest::keyClick(rows->databasePicker(), Qt::Key_Down);
  EXPECT_EQ(rows->pickedID(), QStringLiteral("db-2"));
  clickAndWait(*rows, rows->saveButton());
  ASSERT_EQ(rows->state(), State::connected);
  EXPECT_EQ(rows->connectedLabel()->text(), QStringLiteral("Sending reports to Reports"));
  // One Save fills two places: the token goes to the keyring, the id and name to the defaults. The
  // field is emptied once the secret is stored.
  EXPECT_EQ(storedToken(), QString::fromLatin1(server.token));
  EXPECT_EQ(store.standard().stringValue(kIDKey), QStringLiteral("db-2"));
  EXPECT_EQ(store.standard().stringValue(kNameKey), QStringLiteral("Reports"));
  EXPECT_TRUE(rows->tokenField()->text().isEmpty());

  // A new visit starts connected from what is stored.
  rows = makeRows();
  // Nothing is passed from the old rows to the new ones, so the state and the name can come only
  // from the keyring and the defaults.
  EXPECT_EQ(rows->state(), State::connected);
  EXPECT_EQ(rows->connectedLabel()->text(), QStringLiteral("Sending reports to Reports"));

  clickAndWait(*rows, rows->disconnectButton());
  EXPECT_EQ(rows->state(), State::notConnected);
  EXPECT_TRUE(rows->explanationLabel()->isVisible());
  EXPECT_TRUE(rows->tokenField()->text().isEmpty());
  EXPECT_EQ(store.standard().stringValue(kIDKey), QString());
  EXPECT_EQ(store.standard().stringValue(kNameKey), QString());
  EXPECT_FALSE(storedToken().has_value());
}

// The cases share one set of rows, so each starts with the previous error on screen and the
// previous secret in the field, and must replace both.
TEST_F(NotionSettingsRowsTest, FailedConnectsKeepTheSecretAndSayWhy) {
  auto rows = makeRows();
  struct Case {
    const char* name;
    QString secret;
    // The endpoint that gets the scripted answer. With the search path the token check succeeds
    // first and the second request fails; without an answer the path is not used and the server
    // judges the secret itself.
    QString path;
    std::optional<FakeNotionServer::Response> answer;
    QString error;
  };
  const QString token = QString::fromLatin1(server.token);
  const QString search = QStringLiteral("/v1/search");
  const QString me = QStringLiteral("/v1/users/me");
  // Three kinds of text come out: the message in an error body is quoted ("Down." becomes "Notion
  // API error: Down."), a 201 has no such message and is reported by its number, and an empty list
  // counts as a failed connect although the request succeeded.
  const std::vector<Case> cases = {
      {"wrong secret", QStringLiteral("secret_wrong"), me, std::nullopt,
       QStringLiteral("Invalid Notion token. Check your integration secret.")},
      {"request refused", token, me, FakeNotionServer::error(400, "invalid_request", "Bad request."),
       QStringLiteral("Notion API error: Bad request.")},
      {"unexpected success", token, me, FakeNotionServer::json({{"object", "user"}}, 201),
       QStringLiteral("Notion gave an unexpected answer (HTTP 201).")},
      {"server down", token, search, FakeNotionServer::error(503, "service_unavailable", "Down."),
       QStringLiteral("Notion API error: Down.")},
      {"nothing shared", token, search,
       FakeNotionServer::json({{"object", "list"}, {"results", QJsonArray()}, {"has_more", false}}),
       QStringLiteral("No databases are shared with this integration yet.")},
  };
  for (const Case& c : cases) {
    // A scripted answer serves one request. The "server down" case reaches the search because the
    // 201 scripted before it for the token check is already used up.
    if (c.answer) server.script(c.path, *c.answer);
    connectWith(*rows, c.secret);
    EXPECT_EQ(rows->state(), State::notConnected) << c.name;
    EXPECT_EQ(rows->tokenField()->text(), c.secret) << c.name;
    EXPECT_EQ(title(rows->connectButton()), QStringLiteral("Connect")) << c.name;
    EXPECT_TRUE(rows->connectButton()->isEnabled()) << c.name;
    EXPECT_TRUE(rows->errorLabel()->isVisible()) << c.name;
    EXPECT_EQ(rows->errorLabel()->text(), c.error) << c.name;
    EXPECT_FALSE(store.standard().contains(kIDKey)) << c.name;
  }
  // The next connect clears the line first, and a good one leaves it clear.
  connectWith(*rows, QString::fromLatin1(server.token));
  EXPECT_EQ(rows->state(), State::picking);
  EXPECT_FALSE(rows->errorLabel()->isVisible());
}

TEST_F(NotionSettingsRowsTest, APartialListSaysSo) {
  // Adds 247 databases to the three of SetUp, 250 in all. Two pages bring 200 of them, so 50 stay
  // unlisted and the note must appear.
  for (int i = 4; i <= 250; ++i) {
    server.databases.append(database(QStringLiteral("db-%1").arg(i), QStringLiteral("Base %1").arg(i)));
  }
  NotionService::Options options;
  options.baseURL = server.baseURL();
  options.maxSearchPages = 2;
  options.transport = makeQtHttpTransport;
  // Replaced before any rows exist, since rows are built on the service object and must not
  // outlive it.
  service = std::make_unique<NotionService>(secrets, store.standard(), options);
  auto rows = makeRows();
  connectWith(*rows, QString::fromLatin1(server.token));
  ASSERT_EQ(rows->state(), State::picking);
  EXPECT_EQ(rows->databasePicker()->count(), 200);
  EXPECT_TRUE(rows->listNoteLabel()->isVisible());
  EXPECT_EQ(rows->listNoteLabel()->text(),
            QStringLiteral("Showing the first 200 databases; more are shared with this integration."));

  // A whole list says nothing more.
  server.databases = {database("db-1", "Focus log")};
  // Nothing was saved above, so the new rows start unconnected and the secret has to be typed
  // again.
  rows = makeRows();
  connectWith(*rows, QString::fromLatin1(server.token));
  ASSERT_EQ(rows->state(), State::picking);
  EXPECT_EQ(rows->databasePicker()->count(), 1);
  EXPECT_FALSE(rows->listNoteLabel()->isVisible());
}

TEST_F(NotionSettingsRowsTest, AHostileAnswerShowsAsOneShortLine) {
  // A proxy's error page of megabytes: markup, terminal escapes, bidi overrides, line breaks.
  const QByteArray paragraph = "<p>\x1b]0;owned\x07\xe2\x80\xae"
                               "Access denied\r\n\tby the gateway &amp; its rules.</p>";
  // The paragraph is 67 bytes, so the page comes to about 6.7 MB. The script holds a quoted tag,
  // so its content has to be dropped as a whole; removing tags alone would leave "var x" in the
  // message.
  const QByteArray page = "<!DOCTYPE html><html><head><title>Error</title><script>var x = '<b>';</script></head>"
                          "<body>" + paragraph.repeated(100000) + "</body></html>";
  server.script(QStringLiteral("/v1/users/me"), {403, page, {{"Content-Type", "text/html; charset=utf-8"}}, false});
  auto rows = makeRows();
  rows->resize(640, 160);
  connectWith(*rows, QString::fromLatin1(server.token));
  ASSERT_EQ(rows->state(), State::notConnected);

  QLabel* line = rows->errorLabel();
  ASSERT_TRUE(line->isVisible());
  // The accessible name carries the whole message, while text() may be cut to the label's width.
  const QString message = line->accessibleName();
  // Neither the script nor the "]0;owned" of the terminal escape may remain: the page title is
  // followed directly by the paragraph, with &amp; decoded and the line break and tab reduced to
  // one space.
  EXPECT_TRUE(message.startsWith(QStringLiteral("Notion API error: Error Access denied by the gateway & its rules. Access")))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(QChar(0x2026)));
  EXPECT_LE(message.size(), 230);
  // isPrint() is false for control and for format characters, so this catches a leftover bidi
  // override as well as escapes and line breaks.
  for (const QChar c : message) {
    EXPECT_TRUE(c.isPrint() || c == QLatin1Char(' ')) << "U+" << std::hex << int(c.unicode());
  }
  // On screen: one line, cut to the label's width, the whole message in its tool tip.
  EXPECT_FALSE(line->wordWrap());
  // Less than two text heights: room for some padding, none for a second line.
  EXPECT_LE(line->height(), 2 * line->fontMetrics().height() - 1);
  EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->contentsRect().width());
  // The last character is the ellipsis of the cut; what stands before it must be the unchanged
  // start of the message.
  EXPECT_TRUE(message.startsWith(line->text().chopped(1)));
  EXPECT_EQ(line->toolTip(), message);
  // A long message must not widen the rows beyond the width they were given.
  EXPECT_LE(rows->width(), 640);
  rows->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/notion_rows_hostile_error.png"));

  // A short message is shown whole, without a tool tip.
  server.script(QStringLiteral("/v1/users/me"), FakeNotionServer::error(400, "invalid_request", "Bad request."));
  // The same rows and label are used again, so this also shows that the earlier tool tip is
  // removed.
  connectWith(*rows, QString::fromLatin1(server.token));
  EXPECT_EQ(line->text(), QStringLiteral("Notion API error: Bad request."));
  EXPECT_TRUE(line->toolTip().isEmpty());
}

TEST_F(NotionSettingsRowsTest, RefusedKeyringKeepsTheSecretAndNeverShowsConnected) {
  auto rows = makeRows();
  connectWith(*rows, QString::fromLatin1(server.token));
  ASSERT_EQ(rows->state(), State::picking);

  // Set after the connect, so the refusal meets the write of Save and nothing before it.
  secrets.refuseWrites = true;
  clickAndWait(*rows, rows->saveButton());
  EXPECT_EQ(rows->state(), State::picking);
  EXPECT_FALSE(rows->connectedLabel()->isVisible());
  // The rows stay in picking with the secret kept, so Save can be pressed again without a new
  // connect.
  EXPECT_EQ(rows->tokenField()->text(), QString::fromLatin1(server.token));
  EXPECT_TRUE(rows->errorLabel()->isVisible());
  EXPECT_TRUE(rows->errorLabel()->text().contains(QStringLiteral("The keyring is locked.")))
      << rows->errorLabel()->text().toStdString();
  EXPECT_FALSE(rows->errorLabel()->text().contains(QString::fromLatin1(server.token)));
  // A refused token must leave no database id behind, or the next visit would find a database
  // without a token.
  EXPECT_FALSE(store.standard().contains(kIDKey));
  EXPECT_TRUE(rows->saveButton()->isEnabled());

  // Once the keyring takes it, the same secret saves.
  secrets.refuseWrites = false;
  clickAndWait(*rows, rows->saveButton());
  EXPECT_EQ(rows->state(), State::connected);
  EXPECT_FALSE(rows->errorLabel()->isVisible());
  EXPECT_EQ(storedToken(), QString::fromLatin1(server.token));
}

TEST_F(NotionSettingsRowsTest, StoredDatabaseWithoutATokenIsNotConnected) {
  // A database id with no name reads "your database" while the token is there.
  store.standard().set(kIDKey, QStringLiteral("db-1"));
  secrets.items.insert({kService, kAccount}, QStringLiteral("secret_test_token"));
  auto rows = makeRows();
  EXPECT_EQ(rows->state(), State::connected);
  EXPECT_EQ(rows->connectedLabel()->text(), QStringLiteral("Sending reports to your database"));

  // The keyring lost the token, or cannot be read: connect again, told why.
  secrets.items.clear();
  rows = makeRows();
  // The database id is still in the defaults here, so an id alone does not count as connected.
  EXPECT_EQ(rows->state(), State::notConnected);
  EXPECT_FALSE(rows->connectedLabel()->isVisible());
  EXPECT_TRUE(rows->errorLabel()->isVisible());

  // This refuses reads too. The keyring is also empty by now, so the message has to name the lock
  // and not a missing token.
  secrets.refuse = true;
  rows = makeRows();
  EXPECT_EQ(rows->state(), State::notConnected);
  EXPECT_TRUE(rows->errorLabel()->text().contains(QStringLiteral("The keyring is locked.")));
}

TEST_F(NotionSettingsRowsTest, WhileTheKeyringDecidesTheButtonsWaitAndAGoneScreenIsLeftAlone) {
  auto rows = makeRows();
  connectWith(*rows, QString::fromLatin1(server.token));
  ASSERT_EQ(rows->state(), State::picking);

  // Save returns at once; until the keyring answers, nothing can be pressed twice.
  secrets.hold = true;
  // The keyring keeps its answer until release(), which holds the rows in their waiting state for
  // the checks below.
  QTest::mouseClick(rows->saveButton(), Qt::LeftButton);
  EXPECT_TRUE(rows->isWaitingForKeyring());
  EXPECT_FALSE(rows->saveButton()->isEnabled());
  EXPECT_FALSE(rows->databasePicker()->isEnabled());
  EXPECT_EQ(rows->state(), State::picking);
  QTest::mouseClick(rows->saveButton(), Qt::LeftButton);
  // The second click hit a disabled button, so one request is waiting, not two.
  EXPECT_EQ(secrets.heldCount(), 1u);
  secrets.release();
  ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return !rows->isWaitingForKeyring(); }));
  EXPECT_EQ(rows->state(), State::connected);

  // The settings page closes while a disconnect waits: the keyring's answer comes to nobody, and
  // the stored connection is gone all the same.
  secrets.hold = false;
  // Holding has to be off here, because new rows ask the keyring first and makeRows would wait in
  // vain for an answer.
  rows = makeRows();
  ASSERT_EQ(rows->state(), State::connected);
  secrets.hold = true;
  QTest::mouseClick(rows->disconnectButton(), Qt::LeftButton);
  EXPECT_FALSE(rows->disconnectButton()->isEnabled());
  // The rows go while their request is still held. The service outlives them and finishes the
  // removal, and the answer must not touch the destroyed widgets.
  rows.reset();
  secrets.release();
  // Two rounds, so that an event posted while the first is handled is delivered as well.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_FALSE(storedToken().has_value());
  EXPECT_FALSE(store.standard().contains(kIDKey));
}

}  // namespace
