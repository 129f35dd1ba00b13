/*
 * Emits the out-of-line definitions behind the BusinessPoliciesMgt component and call object.
 */
#include "api2/eBayBusinessPoliciesMgt.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(BPM)
LUMO_COMPONENT_IMPL(TeBayBusinessPoliciesMgt, TCustomeBayBusinessPoliciesMgt)

}  // namespace lumo
