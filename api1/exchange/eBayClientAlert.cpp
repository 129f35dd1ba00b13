/*
 * Expands the implementation macros for the client-alert call object and component only.
 */
#include "api1/exchange/eBayClientAlert.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(CA)
LUMO_COMPONENT_IMPL(TeBayClientAlert, TCustomeBayClientAlert)

}  // namespace lumo
