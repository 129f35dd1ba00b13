/*
 * Expands the implementation macros of the BM call object and the component.
 */
#include "api1/services/eBayBestMatch.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(BM)
LUMO_COMPONENT_IMPL(TeBayBestMatch, TCustomeBayBestMatch)

}  // namespace lumo
