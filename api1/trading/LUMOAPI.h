#pragma once
// The Trading adapter: the service kit's XML call with Trading's row, plus the picture upload
// and the loading of platform notifications. The component TeBayTrading
// (api1/trading/eBayTrading.h) derives from it.
#include <functional>
#include <string>
#include <string_view>

#include "api1/trading/eBayTradingAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

namespace lumo {

// Trading's row: the X-EBAY-API Trading set, compatibility level "1415", TradingUrl, and the
// picture service's EPSURL required for every call.
inline constexpr TeBayServiceRow kTradingServiceRow{
    TLUMOXmlService::Trading,
    TeBayHeaderSet::Trading,
    "1415",
    &TeBaySession::getTradingUrl,
    snDevID | snAppID | snCertID | snEPSURL,
    TeBayErrorStyle::Errors,
    &TeBayT_AbstractRequestType::Meta,
    &TeBayT_AbstractResponseType::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayTrading)

class LUMO_API1_API TCustomeBayTrading : public TeBayService {
  LUMO_COMPONENT(TCustomeBayTrading, TeBayService)
  // The current request and response, and the events. Each accessor raises "TeBay is Busy"
  // while a call runs; a held object of another class makes the read raise EInvalidCast.
  // Writing does not free the object held before and does not change the new object's owner.
  LUMO_SERVICE_ENGINE(TCustomeBayTrading, TeBayT_AbstractRequestType, TeBayT_AbstractResponseType)

public:
  explicit TCustomeBayTrading(TComponent* owner);

  // Loads a platform notification (a SOAP message whose body holds the response element of a
  // Trading call) into a new response object of that call's class, with a new empty request
  // of the same call; both are owned by the component. Answers the call name ("GetItem"), or
  // an empty text when the message has no usable SOAP body (then nothing changes).
  // An element whose classes are not a registered Trading request and response pair raises
  // EClassNotFound before anything is freed or replaced; XML that cannot be read raises too.
  // Nothing is sent and no signature is checked: whether a notification really comes from
  // the service (its NotificationSignature) is for the application to verify.
  std::string InitFromEbayNotificationXML(std::string_view XMLUnicodeString);
  // The same for a notification in a stream (the whole stream, from its start).
  std::string InitFromEbayNotificationXML(TStream& XMLStream);

protected:
  // A picture-upload request takes the picture service's branch; every other request the
  // kit's XML call.
  bool MakeDaCall() override;

  // The picture upload: the form sent to the session's EPSURL, and the scan of its reply.
  bool EPSToHTTPRequest(const TeBayT_EPSRequestType& Request, TStringList& Headers,
                        TMemoryStream& Body);
  bool HTTPResponseToEPS(TeBayT_EPSResponseType& Response, TMemoryStream& Reply);

private:
  bool makePictureUpload();
};

}  // namespace lumo
