/*
 * Supplies the BestMatch engine's component definitions and the constructor that hands its row to
 * TeBayService.
 */
#include "api1/services/eBayBestMatchIntf.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayBestMatch, TeBayService)

TCustomeBayBestMatch::TCustomeBayBestMatch(TComponent* owner)
    : TeBayService(owner, kBestMatchServiceRow) {}

}  // namespace lumo
