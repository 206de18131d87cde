#pragma once
// The program's network module: the HTTP transport over Qt Network (platform/network/), built as
// a shared module that lies beside the program in the build folder and under
// <libdir>/tamsindor/ once installed. The program loads it when it sends its first request, so
// that Qt Network and the libraries it pulls in (Kerberos, the proxy resolver, ...) take no
// memory in a session that never goes on the network.
#include <QString>
#include <QStringList>

#include "platform/http_transport.h"

namespace tamsindor {

// What the module exports under this name (`extern "C"`): a new transport, owned by the caller.
inline constexpr char kHttpModuleFactory[] = "tamsindor_make_http_transport";
using HttpModuleFactory = HttpTransport* (*)();

// Where a program in `programFolder` (absolute) looks for its module, in this order: beside
// itself, then where the install puts the module, found from the folder the install puts the
// program in.
QStringList httpModulePaths(const QString& programFolder);

// A provider of transports from the module at the first of `paths` that exists. The module is
// loaded at the first call, once: later calls make their transport from it, or repeat why it
// could not be loaded. A path that is not absolute is never tried (nothing is looked up in the
// current folder). Main thread only.
HttpTransportProvider httpModuleTransport(QStringList paths);

// The running program's provider, one for the process: httpModuleTransport over the
// httpModulePaths of the executable's folder as the kernel gives it (none when it cannot be
// read).
MadeHttpTransport programHttpTransport();

}  // namespace tamsindor
