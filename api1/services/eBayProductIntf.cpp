/*
 * Supplies the component definitions of the Product engine, whose constructor is inline.
 */
#include "api1/services/eBayProductIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayProduct, TeBayService)

}  // namespace lumo
