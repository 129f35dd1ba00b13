/*
 * Supplies the Merchandising engine's component definitions and the constructor that hands its row
 * to TeBayService.
 */
#include "api1/services/eBayMerchandisingIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayMerchandising, TeBayService)

TCustomeBayMerchandising::TCustomeBayMerchandising(TComponent* owner)
    : TeBayService(owner, kMerchandisingServiceRow) {}

}  // namespace lumo
