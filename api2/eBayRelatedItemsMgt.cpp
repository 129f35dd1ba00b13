/*
 * Emits the out-of-line definitions behind the RelatedItemsMgt component and call object.
 */
#include "api2/eBayRelatedItemsMgt.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(RIM)
LUMO_COMPONENT_IMPL(TeBayRelatedItemsMgt, TCustomeBayRelatedItemsMgt)

}  // namespace lumo
