/*
 * Supplies the definitions behind the Feedback component and its one call object.
 */
#include "api1/services/eBayFeedback.h"

namespace lumo {

LUMO_SERVICE_FUNCTION_IMPL(FE)
LUMO_COMPONENT_IMPL(TeBayFeedback, TCustomeBayFeedback)

}  // namespace lumo
