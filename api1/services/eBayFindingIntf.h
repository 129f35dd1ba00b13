#pragma once
// The Finding engine: the service kit's XML call with Finding's row. The component
// TeBayFinding (api1/services/eBayFinding.h) derives from it.
#include "api1/services/eBayFindingAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// Finding's row: the X-EBAY-SOA application-name headers, version "1.13.0", FindingUrl, and
// the application's AppID required.
inline constexpr TeBayServiceRow kFindingServiceRow{
    TLUMOXmlService::Finding,
    TeBayHeaderSet::SoaAppName,
    "1.13.0",
    &TeBaySession::getFindingUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayF_BaseServiceRequest::Meta,
    &TeBayF_BaseServiceResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayFinding)

class LUMO_API1_API TCustomeBayFinding : public TeBayService {
  LUMO_COMPONENT(TCustomeBayFinding, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs.
  LUMO_SERVICE_ENGINE(TCustomeBayFinding, TeBayF_BaseServiceRequest, TeBayF_BaseServiceResponse)

public:
  explicit TCustomeBayFinding(TComponent* owner) : TeBayService(owner, kFindingServiceRow) {}
};

}  // namespace lumo
