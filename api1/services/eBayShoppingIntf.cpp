/*
 * Supplies the component definitions of the Shopping engine, whose constructor is inline.
 */
#include "api1/services/eBayShoppingIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayShopping, TeBayService)

}  // namespace lumo
