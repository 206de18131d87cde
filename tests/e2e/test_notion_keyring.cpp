// The Notion token in the real keyring of the test session (gnome-keyring on its private bus):
// saving, reading it back from another process, replacing it, the move of a legacy plain-text
// token, removal, a clear refusal where no keyring service is running, and calls that return at
// once and answer later, so that nothing else runs inside them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "platform/defaults.h"
#include "platform/linux/keychain_secret_store.h"
#include "reports/notion_service.h"
#include "tests/support/event_loop.h"
#include "tests/support/temp_store.h"
#include "tests/support/session.h"

using namespace tamsindor;
using tamsindor::reports::NotionService;
using tamsindor::reports::NotionStoreResult;
using tamsindor::reports::NotionTokenResult;

namespace {

const QString kService = QString::fromLatin1(NotionService::kKeychainService);
const QString kAccount = QString::fromLatin1(NotionService::kKeychainAccount);
const QString kLegacyKey = QString::fromLatin1(NotionService::kLegacyTokenKey);

bool inTestSession() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  return !qEnvironmentVariableIsEmpty("DISPLAY") && !address.isEmpty() && !address.startsWith(QLatin1String("disabled:"));
}

// What the helper process answers, with the environment changed by `environment`.
QString helper(const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/keyring_store_helper"), arguments);
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return QStringLiteral("(no answer)");
  }
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class NotionKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TAMSINDOR_NEEDS_SESSION(inTestSession(), "no test session with a keyring (run under scripts/test.sh)");
    service = std::make_unique<NotionService>(keyring, store.standard(), NotionService::Options{});
    ASSERT_TRUE(disconnect().ok);
  }
  void TearDown() override {
    if (service) disconnect();
  }

  // The service's stored-connection operations, each awaited.
  NotionStoreResult saveToken(const QString& token) {
    return stored([&](auto done) { service->saveToken(token, nullptr, done); });
  }
  NotionStoreResult saveConfiguration(const QString& token, const QString& id) {
    return stored([&](auto done) { service->saveConfiguration(token, id, nullptr, done); });
  }
  NotionStoreResult disconnect() {
    return stored([&](auto done) { service->disconnect(nullptr, done); });
  }
  NotionTokenResult readToken() {
    return tamsindor::testing::resultOf<NotionTokenResult>([&](auto done) { service->readToken(nullptr, done); })
        .value_or(NotionTokenResult{std::nullopt, QStringLiteral("no answer")});
  }
  std::optional<QString> loadToken() {
    return tamsindor::testing::resultOf<NotionTokenResult>([&](auto done) { service->loadToken(nullptr, done); })
        .value_or(NotionTokenResult{})
        .token;
  }
  template <typename Call>
  static NotionStoreResult stored(Call call) {
    return tamsindor::testing::resultOf<NotionStoreResult>(call, 30000).value_or(NotionStoreResult{false, QStringLiteral("no answer")});
  }

  TempStore store;
  KeychainSecretStore keyring{15000};
  std::unique_ptr<NotionService> service;
};

TEST_F(NotionKeyringTest, SaveReadReplaceAndRemove) {
  const NotionTokenResult empty = readToken();
  EXPECT_FALSE(empty.token.has_value());
  EXPECT_TRUE(empty.error.isEmpty()) << "an empty keyring is no failure: " << empty.error.toStdString();

  ASSERT_TRUE(saveToken(QStringLiteral("secret_one")).ok);
  EXPECT_EQ(readToken().token, QStringLiteral("secret_one"));
  // Another process (the program's next start) finds it under the same service and account.
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("ok secret_one"));

  // Saving again replaces the item; there is still one token, the new one.
  ASSERT_TRUE(saveConfiguration(QStringLiteral("secret_two"), QStringLiteral("db-1")).ok);
  EXPECT_EQ(readToken().token, QStringLiteral("secret_two"));
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("ok secret_two"));
  EXPECT_EQ(service->storedDatabaseID(), QStringLiteral("db-1"));

  ASSERT_TRUE(disconnect().ok);
  EXPECT_FALSE(readToken().token.has_value());
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("notFound"));
  EXPECT_FALSE(service->storedDatabaseID().has_value());
  // Removing what is not there is no failure either.
  EXPECT_TRUE(disconnect().ok);
}

TEST_F(NotionKeyringTest, ALegacyTokenMovesIntoTheKeyringOnce) {
  Defaults& defaults = store.standard();

  // With the keyring empty, the plain-text token moves in at start and its key goes.
  defaults.set(kLegacyKey, QStringLiteral("secret_legacy"));
  service->migrateLegacyToken();
  EXPECT_TRUE(defaults.contains(kLegacyKey)) << "the move answers later";
  ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return !defaults.contains(kLegacyKey); }, 30000));
  EXPECT_EQ(readToken().token, QStringLiteral("secret_legacy"));

  // A token already in the keyring is newer: a plain-text leftover never replaces it, and goes.
  ASSERT_TRUE(saveToken(QStringLiteral("secret_new")).ok);
  defaults.set(kLegacyKey, QStringLiteral("secret_old"));
  EXPECT_EQ(loadToken(), QStringLiteral("secret_new"));
  EXPECT_FALSE(defaults.contains(kLegacyKey));
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("ok secret_new"));
}

TEST_F(NotionKeyringTest, WithoutAKeyringServiceEverythingFailsClearly) {
  ASSERT_TRUE(saveToken(QStringLiteral("secret_kept")).ok);

  // A process whose session has no keyring service: no write lands anywhere, and it says why.
  QProcessEnvironment noKeyring = QProcessEnvironment::systemEnvironment();
  noKeyring.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
  const QString written = helper({QStringLiteral("write"), kService, kAccount, QStringLiteral("secret_lost")}, noKeyring);
  EXPECT_TRUE(written.startsWith(QStringLiteral("failed "))) << written.toStdString();
  EXPECT_GT(written.size(), QStringLiteral("failed ").size() + 10) << "the refusal says why";
  EXPECT_FALSE(written.contains(QStringLiteral("secret_lost")));
  const QString read = helper({QStringLiteral("read"), kService, kAccount}, noKeyring);
  EXPECT_TRUE(read.startsWith(QStringLiteral("failed "))) << read.toStdString();

  // The real keyring still holds the former token, and no plain-text copy was made.
  EXPECT_EQ(readToken().token, QStringLiteral("secret_kept"));
  EXPECT_FALSE(store.standard().contains(kLegacyKey));
}

TEST_F(NotionKeyringTest, AKeyringCallReturnsBeforeAnythingElseRuns) {
  // With the keyring's answer still to come, a handler already queued must not run inside the
  // call, and an object whose deletion is pending must survive it: a wait inside the call would
  // run both, under whatever handler made the call.
  using Status = SecretStore::Status;
  const QString secret = QStringLiteral("secret_reentry");
  // An item of this process alone, so that copies of this test running at once keep apart.
  const QString account = QStringLiteral("reentry-%1").arg(QCoreApplication::applicationPid());
  struct Operation {
    const char* name;
    std::function<void(QObject*, SecretStore::Done)> call;
    Status expected;
  };
  const std::vector<Operation> operations = {
      {"write", [&](QObject* c, auto done) { keyring.write(kService, account, secret, c, done); }, Status::ok},
      {"read", [&](QObject* c, auto done) { keyring.read(kService, account, c, done); }, Status::ok},
      {"remove", [&](QObject* c, auto done) { keyring.remove(kService, account, c, done); }, Status::ok},
      {"read nothing", [&](QObject* c, auto done) { keyring.read(kService, account, c, done); }, Status::notFound},
  };
  QObject caller;
  for (const Operation& operation : operations) {
    int queuedRan = 0;
    QTimer::singleShot(0, &caller, [&] { ++queuedRan; });
    QPointer<QObject> doomed = new QObject;
    doomed->deleteLater();
    int answers = 0;
    SecretStore::Result result;
    operation.call(&caller, [&](const SecretStore::Result& answer) {
      ++answers;
      result = answer;
      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread()) << operation.name;
    });
    EXPECT_EQ(queuedRan, 0) << operation.name;
    EXPECT_FALSE(doomed.isNull()) << operation.name;
    EXPECT_EQ(answers, 0) << operation.name;

    ASSERT_TRUE(tamsindor::testing::waitUntil([&] { return answers > 0; }, 30000)) << operation.name;
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 1) << operation.name;
    EXPECT_EQ(queuedRan, 1) << operation.name;
    EXPECT_EQ(result.status, operation.expected) << operation.name << ": " << result.error.toStdString();
    if (operation.expected == Status::ok && QLatin1String(operation.name) == QLatin1String("read")) {
      EXPECT_EQ(result.secret, secret);
    }
    delete doomed.data();
  }

  // A caller gone before the answer gets nothing. The keyring answers in order, so once a later
  // call has its answer, the earlier one has come and gone.
  int answers = 0;
  auto* gone = new QObject;
  keyring.write(kService, account, secret, gone, [&](const SecretStore::Result&) { ++answers; });
  delete gone;
  const std::optional<SecretStore::Result> after =
      tamsindor::testing::resultOf<SecretStore::Result>([&](auto done) { keyring.read(kService, account, nullptr, done); }, 30000);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->secret, secret) << "the write itself was done";
  QCoreApplication::processEvents();
  EXPECT_EQ(answers, 0);
  tamsindor::testing::resultOf<SecretStore::Result>([&](auto done) { keyring.remove(kService, account, nullptr, done); }, 30000);
}

}  // namespace
