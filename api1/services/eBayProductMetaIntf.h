#pragma once
// The ProductMeta engine: the service kit's XML call with ProductMeta's row. The component
// TeBayProductMeta (api1/services/eBayProductMeta.h) derives from it.
#include "api1/services/eBayProductMetaAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// ProductMeta's row: the X-EBAY-SOA application-name headers, version "1.3.0",
// ProductMetaUrl, and the application's AppID required. Replies carry closed severity and
// category lists, so an error entry with a text outside them makes the reply unreadable.
inline constexpr TeBayServiceRow kProductMetaServiceRow{
    TLUMOXmlService::ProductMeta,
    TeBayHeaderSet::SoaAppName,
    "1.3.0",
    &TeBaySession::getProductMetaUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayPM_BaseServiceRequest::Meta,
    &TeBayPM_BaseServiceResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayProductMeta)

class LUMO_API1_API TCustomeBayProductMeta : public TeBayService {
  LUMO_COMPONENT(TCustomeBayProductMeta, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs.
  LUMO_SERVICE_ENGINE(TCustomeBayProductMeta, TeBayPM_BaseServiceRequest,
                      TeBayPM_BaseServiceResponse)

public:
  explicit TCustomeBayProductMeta(TComponent* owner)
      : TeBayService(owner, kProductMetaServiceRow) {}
};

}  // namespace lumo
