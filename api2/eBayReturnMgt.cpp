/*
 * Emits the out-of-line definitions behind the ReturnMgt component and call object.
 */
#include "api2/eBayReturnMgt.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(RM)
LUMO_COMPONENT_IMPL(TeBayReturnMgt, TCustomeBayReturnMgt)

}  // namespace lumo
