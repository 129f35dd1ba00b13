/*
 * Expands the kit's implementation macros for BulkData's engine, call object and component.
 */
#include "api1/exchange/eBayBulkData.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayBulkData, TeBayService)
LUMO_SERVICE_FUNCTION_IMPL(BD)
LUMO_COMPONENT_IMPL(TeBayBulkData, TCustomeBayBulkData)

}  // namespace lumo
