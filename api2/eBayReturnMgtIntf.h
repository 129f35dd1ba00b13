#pragma once
// The ReturnMgt call engine: the service kit's XML call with ReturnMgt's row. The component
// TeBayReturnMgt (api2/eBayReturnMgt.h) derives from it.
#include "api2/eBayReturnMgtAPI.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// ReturnMgt's row: the X-EBAY-SOA token variant, version "1.1.0", ReturnMgtUrl; the session needs
// the application id and the URL (the token is sent as it is, also when empty).
inline constexpr TeBayServiceRow kReturnMgtServiceRow{
    TLUMOXmlService::ReturnMgt,
    TeBayHeaderSet::SoaToken,
    "1.1.0",
    &TeBaySession::getReturnMgtUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayRM_BaseRequest::Meta,
    &TeBayRM_BaseResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayReturnMgt)

class LUMO_API2_API TCustomeBayReturnMgt : public TeBayService {
  LUMO_COMPONENT(TCustomeBayReturnMgt, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs, and reading a held object of another class raises EInvalidCast.
  LUMO_SERVICE_ENGINE(TCustomeBayReturnMgt, TeBayRM_BaseRequest, TeBayRM_BaseResponse)

public:
  explicit TCustomeBayReturnMgt(TComponent* owner);
};

}  // namespace lumo
