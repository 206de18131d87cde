// The entry of the program's network module: the one symbol the program looks up once it has
// loaded the module (platform/http_module.h). Everything else in the module stays hidden.
#include <type_traits>

#include "platform/http_module.h"
#include "platform/network/qt_http_transport.h"

extern "C" __attribute__((visibility("default"))) tamsindor::HttpTransport* tamsindor_make_http_transport() {
  return new tamsindor::QtHttpTransport;
}

// The loader calls what it finds under kHttpModuleFactory as an HttpModuleFactory.
static_assert(std::is_same_v<decltype(&tamsindor_make_http_transport), tamsindor::HttpModuleFactory>);
