// Start-up and shut-down of LumoCore: explicit routines run when the library is loaded and
// unloaded, in a fixed order, instead of work in static constructors. What they touch must be
// constant-initialized (pointers, plain data) or function-local, since they may run before the
// library's dynamic initializers.

#include "core/engine/eBayUrlMonHTTPLayer.h"
#include "core/engine/eBayWinHttpComHTTPLayer.h"
#include "core/engine/eBayWinHttpHTTPLayer.h"
#include "core/engine/eBayWinInetHTTPLayer.h"
#include "core/model/uLUMORTTI.h"
#include "core/model/xWSDLProps.h"
#include "platform/http/HttpEngine.h"
#include "platform/http/MMTimer.h"
#include "platform/xml/XmlSax.h"

namespace lumo::detail {

namespace {
__attribute__((constructor)) void lumoCoreLoad() {
  createRTTICache();
  registerSchemaProperties();
  xml::Startup();
  http::GlobalInit();  // before any thread may use the HTTP engine
  LoadWinInetLayer();
  RegisterClass(TeBayWinHttpHTTPLayer::Meta);
  RegisterClass(TeBayWinHttpComHTTPLayer::Meta);
  RegisterClass(TeBayUrlMonHTTPLayer::Meta);
}

__attribute__((destructor)) void lumoCoreUnload() {
  mmtimer::Shutdown();
  UnloadWinInetLayer();
  http::GlobalCleanup();
  destroyRTTICache();
}
}  // namespace

}  // namespace lumo::detail
