/*
 * Supplies the definitions behind the ProductMeta component and its one call object.
 */
#include "api1/services/eBayProductMeta.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(PM)
LUMO_COMPONENT_IMPL(TeBayProductMeta, TCustomeBayProductMeta)

}  // namespace lumo
