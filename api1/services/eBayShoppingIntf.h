#pragma once
// The Shopping engine: the service kit's XML call with Shopping's row. The component
// TeBayShopping (api1/services/eBayShopping.h) derives from it.
#include "api1/services/eBayShoppingAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// Shopping's row: the X-EBAY-API Shopping headers (the OAuth token, or else the AppID),
// version "1293", ShoppingUrl, and the application's AppID required; no developer or
// certificate key, no token.
inline constexpr TeBayServiceRow kShoppingServiceRow{
    TLUMOXmlService::Shopping,
    TeBayHeaderSet::Shopping,
    "1293",
    &TeBaySession::getShoppingUrl,
    snAppID,
    TeBayErrorStyle::Errors,
    &TeBayS_AbstractRequestType::Meta,
    &TeBayS_AbstractResponseType::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayShopping)

class LUMO_API1_API TCustomeBayShopping : public TeBayService {
  LUMO_COMPONENT(TCustomeBayShopping, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs.
  LUMO_SERVICE_ENGINE(TCustomeBayShopping, TeBayS_AbstractRequestType, TeBayS_AbstractResponseType)

public:
  explicit TCustomeBayShopping(TComponent* owner) : TeBayService(owner, kShoppingServiceRow) {}
};

}  // namespace lumo
