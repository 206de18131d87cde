// The program's network module as the program loads it: from the first absolute path where it
// exists (beside the program, then where the install puts it), its transport answering a real
// request, and a reason the callers can show when it cannot be loaded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <optional>

#include "platform/http_module.h"
#include "tests/support/canned_http_server.h"
#include "tests/support/event_loop.h"

using namespace tamsindor;

namespace {

const QString kBuiltModule = QStringLiteral(TAMSINDOR_HTTP_MODULE_PATH);

// Whether the process has mapped the file at `path`.
bool isMapped(const QString& path) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(path));
}

// What `transport` answers to a GET of `url`.
std::optional<HttpResult> get(HttpTransport& transport, const QUrl& url) {
  std::optional<HttpResult> result;
  HttpRequest request;
  request.url = url;
  request.headers = {{"X-Probe", "module"}};
  transport.send(std::move(request), [&](const HttpResult& r) { result = r; });
  EXPECT_FALSE(result.has_value()) << "answered inside the call";
  tamsindor::testing::waitUntil([&] { return result.has_value(); }, 10000);
  return result;
}

}  // namespace

TEST(HttpModule, TheBuiltModuleLoadsFromTheFirstPathWhereItIsAndItsTransportAnswers) {
  ASSERT_TRUE(QFileInfo::exists(kBuiltModule)) << kBuiltModule.toStdString();
  const HttpTransportProvider provider =
      httpModuleTransport({QStringLiteral("/nonexistent/%1").arg(QFileInfo(kBuiltModule).fileName()), kBuiltModule});
  tamsindor::testing::CannedHttpServer server;
  server.answer(200, "hello", "text/plain");
  // Each call makes a transport of its own from the one module.
  for (int i = 0; i < 2; ++i) {
    MadeHttpTransport made = provider();
    ASSERT_NE(made.transport, nullptr) << made.error.toStdString();
    EXPECT_TRUE(isMapped(kBuiltModule));
    const std::optional<HttpResult> result = get(*made.transport, server.url());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, 200);
    EXPECT_FALSE(result->failed) << result->errorString.toStdString();
    EXPECT_EQ(result->body, "hello");
    EXPECT_EQ(result->contentType, "text/plain");
    EXPECT_EQ(server.requests(), i + 1);
    EXPECT_TRUE(server.lastRequest().contains("X-Probe: module")) << server.lastRequest().toStdString();
  }
}

TEST(HttpModule, AnInstalledProgramFindsTheModuleWhereTheInstallPutsIt) {
  const QString binDir = QStringLiteral(TAMSINDOR_INSTALL_BINDIR);
  const QString libDir = QStringLiteral(TAMSINDOR_INSTALL_LIBDIR);
  if (QDir::isAbsolutePath(binDir) || QDir::isAbsolutePath(libDir)) GTEST_SKIP() << "an install layout outside its prefix";
  // The program in <prefix>/<bindir>, the module as installed in <prefix>/<libdir>/tamsindor.
  QTemporaryDir prefix;
  const QString programFolder = prefix.filePath(binDir);
  const QString installed = prefix.filePath(libDir + QStringLiteral("/tamsindor/") + QFileInfo(kBuiltModule).fileName());
  ASSERT_TRUE(QDir().mkpath(programFolder) && QDir().mkpath(QFileInfo(installed).absolutePath()));
  ASSERT_TRUE(QFile::copy(kBuiltModule, installed));

  const QStringList paths = httpModulePaths(programFolder);
  ASSERT_EQ(paths.size(), 2);
  EXPECT_EQ(paths[0], programFolder + QLatin1Char('/') + QFileInfo(kBuiltModule).fileName()) << "beside the program first";
  EXPECT_EQ(paths[1], installed);
  MadeHttpTransport made = httpModuleTransport(paths)();
  ASSERT_NE(made.transport, nullptr) << made.error.toStdString();
  EXPECT_TRUE(isMapped(installed));
  tamsindor::testing::CannedHttpServer server;
  server.answer(200, "hello", "text/plain");
  const std::optional<HttpResult> result = get(*made.transport, server.url());
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->body, "hello");
}

TEST(HttpModule, AModuleThatCannotBeLoadedSaysWhyEachTime) {
  QTemporaryDir dir;
  const QString notALibrary = dir.filePath(QStringLiteral("tamsindor-network.so"));
  {
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("not a library") > 0);
  }
  const QString qtCore = QStringLiteral(QT6_CORE_PATH);
  const QString moduleName = QFileInfo(kBuiltModule).fileName();

  // Started in the module's own folder: a name without a folder must not find it there.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QFileInfo(kBuiltModule).absolutePath()));
  auto restore = qScopeGuard([&] { QDir::setCurrent(before); });

  struct Case {
    const char* name;
    QStringList paths;
    QString error;  // exactly, or as its start when `startOnly`
    bool startOnly = false;
  };
  const std::vector<Case> cases = {
      {"missing", {QStringLiteral("/nonexistent/a/x.so"), QStringLiteral("/nonexistent/b/x.so")},
       QStringLiteral("not found at /nonexistent/a/x.so or /nonexistent/b/x.so")},
      {"relative path", {moduleName, QStringLiteral("/nonexistent/x.so")}, QStringLiteral("not found at /nonexistent/x.so")},
      {"program's location unknown", {}, QStringLiteral("the program's own location is unknown")},
      {"no factory", {qtCore}, qtCore + QStringLiteral(" has no tamsindor_make_http_transport")},
      {"not a library", {notALibrary}, notALibrary + QStringLiteral(": "), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpTransportProvider provider = httpModuleTransport(c.paths);
    for (int i = 0; i < 2; ++i) {
      const MadeHttpTransport made = provider();
      EXPECT_EQ(made.transport, nullptr);
      if (c.startOnly) {
        EXPECT_TRUE(made.error.startsWith(c.error)) << made.error.toStdString();
      } else {
        EXPECT_EQ(made.error, c.error);
      }
    }
  }
}
