#pragma once
// The RelatedItemsMgt call engine: the service kit's XML call with RelatedItemsMgt's row. The
// component TeBayRelatedItemsMgt (api2/eBayRelatedItemsMgt.h) derives from it.
#include "api2/eBayRelatedItemsMgtAPI.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// RelatedItemsMgt's row: the X-EBAY-SOA token variant, version "1.0.0", RIMgtUrl; the session needs
// the application id and the URL (the token is sent as it is, also when empty).
inline constexpr TeBayServiceRow kRelatedItemsMgtServiceRow{
    TLUMOXmlService::RelatedItemsMgt,
    TeBayHeaderSet::SoaToken,
    "1.0.0",
    &TeBaySession::getRIMgtUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayRIM_BaseRequest::Meta,
    &TeBayRIM_BaseResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayRelatedItemsMgt)

class LUMO_API2_API TCustomeBayRelatedItemsMgt : public TeBayService {
  LUMO_COMPONENT(TCustomeBayRelatedItemsMgt, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs, and reading a held object of another class raises EInvalidCast.
  LUMO_SERVICE_ENGINE(TCustomeBayRelatedItemsMgt, TeBayRIM_BaseRequest, TeBayRIM_BaseResponse)

public:
  explicit TCustomeBayRelatedItemsMgt(TComponent* owner);
};

}  // namespace lumo
