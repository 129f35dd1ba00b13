/*
 * Supplies the component definitions of the Finding engine, whose constructor is inline.
 */
#include "api1/services/eBayFindingIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayFinding, TeBayService)

}  // namespace lumo
