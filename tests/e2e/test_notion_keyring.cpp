// The Notion token in the real keyring of the test session (gnome-keyring on its private bus):
// saving, reading it back from another process, replacing it, the move of a legacy plain-text
// token, removal, and a clear refusal where no keyring service is running.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>

#include "platform/defaults.h"
#include "platform/linux/keychain_secret_store.h"
#include "reports/notion_service.h"
#include "tests/support/temp_store.h"
#include "tests/support/session.h"

using namespace tamsindor;
using tamsindor::reports::NotionService;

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
    ASSERT_TRUE(service->disconnect().ok);
  }
  void TearDown() override {
    if (service) service->disconnect();
  }

  TempStore store;
  KeychainSecretStore keyring{15000};
  std::unique_ptr<NotionService> service;
};

TEST_F(NotionKeyringTest, SaveReadReplaceAndRemove) {
  QString error;
  EXPECT_FALSE(service->readToken(&error).has_value());
  EXPECT_TRUE(error.isEmpty()) << "an empty keyring is no failure: " << error.toStdString();

  ASSERT_TRUE(service->saveToken(QStringLiteral("secret_one")).ok);
  EXPECT_EQ(service->readToken(), QStringLiteral("secret_one"));
  // Another process (the program's next start) finds it under the same service and account.
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("ok secret_one"));

  // Saving again replaces the item; there is still one token, the new one.
  ASSERT_TRUE(service->saveConfiguration(QStringLiteral("secret_two"), QStringLiteral("db-1")).ok);
  EXPECT_EQ(service->readToken(), QStringLiteral("secret_two"));
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("ok secret_two"));
  EXPECT_EQ(service->storedDatabaseID(), QStringLiteral("db-1"));

  ASSERT_TRUE(service->disconnect().ok);
  EXPECT_FALSE(service->readToken().has_value());
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("notFound"));
  EXPECT_FALSE(service->storedDatabaseID().has_value());
  // Removing what is not there is no failure either.
  EXPECT_TRUE(service->disconnect().ok);
}

TEST_F(NotionKeyringTest, ALegacyTokenMovesIntoTheKeyringOnce) {
  Defaults& defaults = store.standard();

  // With the keyring empty, the plain-text token moves in at start and its key goes.
  defaults.set(kLegacyKey, QStringLiteral("secret_legacy"));
  service->migrateLegacyToken();
  EXPECT_FALSE(defaults.contains(kLegacyKey));
  EXPECT_EQ(service->readToken(), QStringLiteral("secret_legacy"));

  // A token already in the keyring is newer: a plain-text leftover never replaces it, and goes.
  ASSERT_TRUE(service->saveToken(QStringLiteral("secret_new")).ok);
  defaults.set(kLegacyKey, QStringLiteral("secret_old"));
  EXPECT_EQ(service->loadToken(), QStringLiteral("secret_new"));
  EXPECT_FALSE(defaults.contains(kLegacyKey));
  EXPECT_EQ(helper({QStringLiteral("read"), kService, kAccount}), QStringLiteral("ok secret_new"));
}

TEST_F(NotionKeyringTest, WithoutAKeyringServiceEverythingFailsClearly) {
  ASSERT_TRUE(service->saveToken(QStringLiteral("secret_kept")).ok);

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
  EXPECT_EQ(service->readToken(), QStringLiteral("secret_kept"));
  EXPECT_FALSE(store.standard().contains(kLegacyKey));
}

}  // namespace
