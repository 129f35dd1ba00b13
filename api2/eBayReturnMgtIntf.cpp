/*
 * Binds the ReturnMgt engine to its service by passing its constant row to TeBayService.
 */
#include "api2/eBayReturnMgtIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayReturnMgt, TeBayService)

TCustomeBayReturnMgt::TCustomeBayReturnMgt(TComponent* owner)
    : TeBayService(owner, kReturnMgtServiceRow) {}

}  // namespace lumo
