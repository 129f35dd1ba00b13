/*
 * Supplies the definitions behind the Merchandising component and its one call object.
 */
#include "api1/services/eBayMerchandising.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(M)
LUMO_COMPONENT_IMPL(TeBayMerchandising, TCustomeBayMerchandising)

}  // namespace lumo
