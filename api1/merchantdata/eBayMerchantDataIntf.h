#pragma once
// The merchant-data engine: the X-EBAY-API merchant-data header set (the application ID always,
// never the OAuth token), the request documents of eBayMerchantDataAPI and the reply rule.
// The component TeBayMerchantData (api1/merchantdata/eBayMerchantData.h) derives from it.
#include "api1/merchantdata/eBayMerchantDataAPI.h"
#include "core/engine/eBayService.h"

namespace lumo {

LUMO_SERVICE_EVENT(TCustomeBayMerchantData)

// Version "1255"; a session needs AppID and MerchantDataUrl; requests are any
// TeBayMD_AbstractRequestType, responses any TeBayMD_AbstractResponseType. A bulk-exchange
// envelope is a document, not a request: it is saved and loaded as a file, never posted.
class LUMO_API1_API TCustomeBayMerchantData : public TeBayService {
  LUMO_COMPONENT(TCustomeBayMerchantData, TeBayService)
  LUMO_SERVICE_ENGINE(TCustomeBayMerchantData, TeBayMD_AbstractRequestType,
                      TeBayMD_AbstractResponseType)
public:
  explicit TCustomeBayMerchantData(TComponent* owner);
};

}  // namespace lumo
