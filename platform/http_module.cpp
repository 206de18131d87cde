#include "platform/http_module.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <memory>
#include <optional>

// The module's file name and the way from the installed program's folder to the module's,
// both set by the build.
#ifndef TAMSINDOR_HTTP_MODULE_FILE_NAME
#error "TAMSINDOR_HTTP_MODULE_FILE_NAME is set by platform/CMakeLists.txt"
#endif
#ifndef TAMSINDOR_HTTP_MODULE_FROM_BINDIR
#error "TAMSINDOR_HTTP_MODULE_FROM_BINDIR is set by platform/CMakeLists.txt"
#endif

namespace tamsindor {

namespace {

// The loaded module's factory, or why there is none.
struct LoadedModule {
  HttpModuleFactory factory = nullptr;
  QString error;
};

LoadedModule load(const QStringList& paths) {
  QStringList tried;
  for (const QString& path : paths) {
    if (!QDir::isAbsolutePath(path)) continue;
    tried << path;
    if (!QFileInfo::exists(path)) continue;
    // Kept loaded for the rest of the process: its transports and their code live that long.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, QString::fromLocal8Bit(dlerror())};
    auto factory = reinterpret_cast<HttpModuleFactory>(dlsym(handle, kHttpModuleFactory));
    if (!factory) return {nullptr, QStringLiteral("%1 has no %2").arg(path, QLatin1String(kHttpModuleFactory))};
    return {factory, {}};
  }
  if (tried.isEmpty()) return {nullptr, QStringLiteral("the program's own location is unknown")};
  return {nullptr, QStringLiteral("not found at %1").arg(tried.join(QLatin1String(" or ")))};
}

}  // namespace

QStringList httpModulePaths(const QString& programFolder) {
  const QString name = QStringLiteral(TAMSINDOR_HTTP_MODULE_FILE_NAME);
  return {QDir::cleanPath(programFolder + QLatin1Char('/') + name),
          QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(TAMSINDOR_HTTP_MODULE_FROM_BINDIR) +
                          QLatin1Char('/') + name)};
}

HttpTransportProvider httpModuleTransport(QStringList paths) {
  auto loaded = std::make_shared<std::optional<LoadedModule>>();
  return [paths = std::move(paths), loaded]() -> MadeHttpTransport {
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!loaded->has_value()) *loaded = load(paths);
    const LoadedModule& module = **loaded;
    if (!module.factory) return {nullptr, module.error};
    std::unique_ptr<HttpTransport> transport(module.factory());
    if (!transport) return {nullptr, QStringLiteral("it made no transport")};
    return {std::move(transport), {}};
  };
}

MadeHttpTransport programHttpTransport() {
  static const HttpTransportProvider provider = [] {
    // The kernel's link to the running executable: absolute, whatever the current folder or the
    // name the program was started by.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (program.isEmpty() || !QDir::isAbsolutePath(program)) return httpModuleTransport({});
    return httpModuleTransport(httpModulePaths(QFileInfo(program).absolutePath()));
  }();
  return provider();
}

}  // namespace tamsindor
