#pragma once
// The Feedback engine: the service kit's XML call with Feedback's row. The component
// TeBayFeedback (api1/services/eBayFeedback.h) derives from it.
#include "api1/services/eBayFeedbackAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"

namespace lumo {

// Feedback's row: the X-EBAY-SOA token headers, version "1.2.2", FeedbackUrl, and the
// application's AppID required. The session's Token is sent as it stands, also when empty:
// the service does not require it of the session.
inline constexpr TeBayServiceRow kFeedbackServiceRow{
    TLUMOXmlService::Feedback,
    TeBayHeaderSet::SoaToken,
    "1.2.2",
    &TeBaySession::getFeedbackUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayFE_BaseServiceRequest::Meta,
    &TeBayFE_BaseServiceResponse::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayFeedback)

class LUMO_API1_API TCustomeBayFeedback : public TeBayService {
  LUMO_COMPONENT(TCustomeBayFeedback, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs.
  LUMO_SERVICE_ENGINE(TCustomeBayFeedback, TeBayFE_BaseServiceRequest, TeBayFE_BaseServiceResponse)

public:
  explicit TCustomeBayFeedback(TComponent* owner) : TeBayService(owner, kFeedbackServiceRow) {}
};

}  // namespace lumo
