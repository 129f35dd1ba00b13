/*
 * Binds the RelatedItemsMgt engine to its service by passing its constant row to TeBayService.
 */
#include "api2/eBayRelatedItemsMgtIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayRelatedItemsMgt, TeBayService)

TCustomeBayRelatedItemsMgt::TCustomeBayRelatedItemsMgt(TComponent* owner)
    : TeBayService(owner, kRelatedItemsMgtServiceRow) {}

}  // namespace lumo
