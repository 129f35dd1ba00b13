#pragma once
// The BulkData engine: the service kit's XML call with BulkData's row. The component
// TeBayBulkData (api1/exchange/eBayBulkData.h) derives from it.
#include "api1/exchange/eBayBulkDataAPI.h"
#include "core/engine/eBayService.h"

namespace lumo {

// BulkData's row: the X-EBAY-SOA token headers, version "1.5.0", BulkDataUrl, the AppID
// required (the Token it sends is not).
inline constexpr TeBayServiceRow kBulkDataServiceRow{
    TLUMOXmlService::BulkData,
    TeBayHeaderSet::SoaToken,
    "1.5.0",
    &TeBaySession::getBulkDataUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayBD_BaseServiceRequest::Meta,
    &TeBayBD_BaseServiceResponse::Meta,
};

LUMO_SERVICE_EVENT(TCustomeBayBulkData)

class LUMO_API1_API TCustomeBayBulkData : public TeBayService {
  LUMO_COMPONENT(TCustomeBayBulkData, TeBayService)
  LUMO_SERVICE_ENGINE(TCustomeBayBulkData, TeBayBD_BaseServiceRequest, TeBayBD_BaseServiceResponse)

public:
  explicit TCustomeBayBulkData(TComponent* owner) : TeBayService(owner, kBulkDataServiceRow) {}
};

}  // namespace lumo
