/*
 * Binds the ResolutionCaseMgt engine to its service by passing its constant row to TeBayService.
 */
#include "api2/eBayResolutionCaseMgtIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayResolutionCaseMgt, TeBayService)

TCustomeBayResolutionCaseMgt::TCustomeBayResolutionCaseMgt(TComponent* owner)
    : TeBayService(owner, kResolutionCaseMgtServiceRow) {}

}  // namespace lumo
