/*
 * Supplies the definitions behind the Product component and its one call object.
 */
#include "api1/services/eBayProduct.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(P)
LUMO_COMPONENT_IMPL(TeBayProduct, TCustomeBayProduct)

}  // namespace lumo
