#pragma once
// The Product engine: the service kit's XML call with Product's row. The component
// TeBayProduct (api1/services/eBayProduct.h) derives from it.
#include "api1/services/eBayProductAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// Product's row: the X-EBAY-SOA application-name headers, version "1.4.0", ProductUrl, and
// the application's AppID required. Replies carry closed severity and category lists, so an
// error entry with a text outside them makes the reply unreadable.
inline constexpr TeBayServiceRow kProductServiceRow{
    TLUMOXmlService::Product,
    TeBayHeaderSet::SoaAppName,
    "1.4.0",
    &TeBaySession::getProductUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayP_BaseServiceRequest::Meta,
    &TeBayP_BaseServiceResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayProduct)

class LUMO_API1_API TCustomeBayProduct : public TeBayService {
  LUMO_COMPONENT(TCustomeBayProduct, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs.
  LUMO_SERVICE_ENGINE(TCustomeBayProduct, TeBayP_BaseServiceRequest, TeBayP_BaseServiceResponse)

public:
  explicit TCustomeBayProduct(TComponent* owner) : TeBayService(owner, kProductServiceRow) {}
};

}  // namespace lumo
