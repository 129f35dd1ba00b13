/*
 * Supplies the definitions behind the Finding component and its one call object.
 */
#include "api1/services/eBayFinding.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(F)
LUMO_COMPONENT_IMPL(TeBayFinding, TCustomeBayFinding)

}  // namespace lumo
