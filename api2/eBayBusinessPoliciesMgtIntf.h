#pragma once
// The BusinessPoliciesMgt call engine: the service kit's XML call with BusinessPoliciesMgt's row.
// The component TeBayBusinessPoliciesMgt (api2/eBayBusinessPoliciesMgt.h) derives from it.
#include "api2/eBayBusinessPoliciesMgtAPI.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// BusinessPoliciesMgt's row: the X-EBAY-SOA token variant, version "1.0.0", BPUrl; the session
// needs the application id and the URL (the token is sent as it is, also when empty).
inline constexpr TeBayServiceRow kBusinessPoliciesMgtServiceRow{
    TLUMOXmlService::BusinessPoliciesMgt,
    TeBayHeaderSet::SoaToken,
    "1.0.0",
    &TeBaySession::getBPMgtUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayBPM_BaseRequest::Meta,
    &TeBayBPM_BaseResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayBusinessPoliciesMgt)

class LUMO_API2_API TCustomeBayBusinessPoliciesMgt : public TeBayService {
  LUMO_COMPONENT(TCustomeBayBusinessPoliciesMgt, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs, and reading a held object of another class raises EInvalidCast.
  LUMO_SERVICE_ENGINE(TCustomeBayBusinessPoliciesMgt, TeBayBPM_BaseRequest, TeBayBPM_BaseResponse)

public:
  explicit TCustomeBayBusinessPoliciesMgt(TComponent* owner);
};

}  // namespace lumo
