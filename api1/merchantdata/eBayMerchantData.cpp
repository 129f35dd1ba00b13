/*
 * Expands the implementation macros of the MD call object and the component.
 */
#include "api1/merchantdata/eBayMerchantData.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(MD)
LUMO_COMPONENT_IMPL(TeBayMerchantData, TCustomeBayMerchantData)

}  // namespace lumo
