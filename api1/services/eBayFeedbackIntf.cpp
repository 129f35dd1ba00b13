/*
 * Supplies the component definitions of the Feedback engine, whose constructor is inline.
 */
#include "api1/services/eBayFeedbackIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayFeedback, TeBayService)

}  // namespace lumo
