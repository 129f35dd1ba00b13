/*
 * Expands the implementation macros for the FileTransfer call object and component only.
 */
#include "api1/exchange/eBayFileTransfer.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(FT)
LUMO_COMPONENT_IMPL(TeBayFileTransfer, TCustomeBayFileTransfer)

}  // namespace lumo
