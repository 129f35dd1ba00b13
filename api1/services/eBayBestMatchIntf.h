#pragma once
// The BestMatch call engine: the service kit's XML call with BestMatch's row. The component
// TeBayBestMatch (api1/services/eBayBestMatch.h) derives from it.
#include "api1/services/eBayBestMatchAPI.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// BestMatch's row: the X-EBAY-SOA token variant, version "1.7.0", BestMatchUrl; the global id
// and the token are required, the application id is not.
inline constexpr TeBayServiceRow kBestMatchServiceRow{
    TLUMOXmlService::BestMatch,
    TeBayHeaderSet::SoaToken,
    "1.7.0",
    &TeBaySession::getBestMatchUrl,
    snGlobalID | snToken,
    TeBayErrorStyle::ErrorMessage,
    &TeBayBM_BaseServiceRequest::Meta,
    &TeBayBM_BaseServiceResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayBestMatch)

class LUMO_API1_API TCustomeBayBestMatch : public TeBayService {
  LUMO_COMPONENT(TCustomeBayBestMatch, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs, and reading a held object of another class raises EInvalidCast.
  LUMO_SERVICE_ENGINE(TCustomeBayBestMatch, TeBayBM_BaseServiceRequest,
                      TeBayBM_BaseServiceResponse)

public:
  explicit TCustomeBayBestMatch(TComponent* owner);
};

}  // namespace lumo
