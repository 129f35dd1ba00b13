/*
 * Emits the out-of-line definitions behind the Trading component and its call object.
 */
#include "api1/trading/eBayTrading.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(T)
LUMO_COMPONENT_IMPL(TeBayTrading, TCustomeBayTrading)

}  // namespace lumo
