#pragma once
// The ResolutionCaseMgt call engine: the service kit's XML call with ResolutionCaseMgt's row. The
// component TeBayResolutionCaseMgt (api2/eBayResolutionCaseMgt.h) derives from it.
#include "api2/eBayResolutionCaseMgtAPI.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// ResolutionCaseMgt's row: the X-EBAY-SOA token variant, version "1.3.0", RCMUrl; the session needs
// the application id and the URL (the token is sent as it is, also when empty).
inline constexpr TeBayServiceRow kResolutionCaseMgtServiceRow{
    TLUMOXmlService::RCM,
    TeBayHeaderSet::SoaToken,
    "1.3.0",
    &TeBaySession::getRCMUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayRCM_BaseRequest::Meta,
    &TeBayRCM_BaseResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayResolutionCaseMgt)

class LUMO_API2_API TCustomeBayResolutionCaseMgt : public TeBayService {
  LUMO_COMPONENT(TCustomeBayResolutionCaseMgt, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs, and reading a held object of another class raises EInvalidCast.
  LUMO_SERVICE_ENGINE(TCustomeBayResolutionCaseMgt, TeBayRCM_BaseRequest, TeBayRCM_BaseResponse)

public:
  explicit TCustomeBayResolutionCaseMgt(TComponent* owner);
};

}  // namespace lumo
