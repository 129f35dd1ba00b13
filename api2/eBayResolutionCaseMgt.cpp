/*
 * Emits the out-of-line definitions behind the ResolutionCaseMgt component and call object.
 */
#include "api2/eBayResolutionCaseMgt.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(RCM)
LUMO_COMPONENT_IMPL(TeBayResolutionCaseMgt, TCustomeBayResolutionCaseMgt)

}  // namespace lumo
