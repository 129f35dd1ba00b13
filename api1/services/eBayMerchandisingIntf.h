#pragma once
// The Merchandising call engine: the service kit's XML call with Merchandising's row. The
// component TeBayMerchandising (api1/services/eBayMerchandising.h) derives from it.
#include "api1/services/eBayMerchandisingAPI.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// Merchandising's row: the X-EBAY-SOA consumer-id variant (the application id), version
// "1.5.0", MerchandisingUrl; the application id and the global id are required.
inline constexpr TeBayServiceRow kMerchandisingServiceRow{
    TLUMOXmlService::Merchandising,
    TeBayHeaderSet::SoaConsumerId,
    "1.5.0",
    &TeBaySession::getMerchandisingUrl,
    snAppID | snGlobalID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayM_BaseServiceRequest::Meta,
    &TeBayM_BaseServiceResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayMerchandising)

class LUMO_API1_API TCustomeBayMerchandising : public TeBayService {
  LUMO_COMPONENT(TCustomeBayMerchandising, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs, and reading a held object of another class raises EInvalidCast.
  LUMO_SERVICE_ENGINE(TCustomeBayMerchandising, TeBayM_BaseServiceRequest,
                      TeBayM_BaseServiceResponse)

public:
  explicit TCustomeBayMerchandising(TComponent* owner);
};

}  // namespace lumo
