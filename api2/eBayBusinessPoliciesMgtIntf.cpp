/*
 * Binds the BusinessPoliciesMgt engine to its service by passing its constant row to TeBayService.
 */
#include "api2/eBayBusinessPoliciesMgtIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayBusinessPoliciesMgt, TeBayService)

TCustomeBayBusinessPoliciesMgt::TCustomeBayBusinessPoliciesMgt(TComponent* owner)
    : TeBayService(owner, kBusinessPoliciesMgtServiceRow) {}

}  // namespace lumo
