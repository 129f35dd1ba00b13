/*
 * Supplies the definitions behind the Shopping component and its one call object.
 */
#include "api1/services/eBayShopping.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(S)
LUMO_COMPONENT_IMPL(TeBayShopping, TCustomeBayShopping)

}  // namespace lumo
