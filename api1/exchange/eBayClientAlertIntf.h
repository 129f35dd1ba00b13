#pragma once
// The client-alert engine: a request goes out as a name-value query on a GET, with no header
// or body of its own; the JSON reply is converted into an XML document, which becomes the
// response dump and is read like any other reply. The component TeBayClientAlert
// (api1/exchange/eBayClientAlert.h) derives from it.
//
// The query carries secrets (a login's ClientAlertsAuthToken, the session data, the AppID):
// the library never logs a URL, and the transports refuse a URL that holds blanks or control
// characters before anything is sent (entry 6). Use an https ClientAlertUrl.
//
// ClientAlertUrl is taken as it stands: one that already holds a query ("...?x=1") gets a
// second "?" in front of callname ("...?x=1?callname=..."), which the service will not
// understand. Give it without a query.
#include <string>

#include "api1/exchange/eBayClientAlertAPI.h"
#include "core/engine/eBay.h"
#include "core/engine/eBayService.h"
#include "platform/Export.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

namespace lumo {

// The client-alert row: no service headers, version "963", ClientAlertUrl and the AppID
// required (no token), the first error's LongMessage as the message.
inline constexpr TeBayServiceRow kClientAlertServiceRow{
    TLUMOXmlService::Trading,  // never used: the request is a query, not a document
    TeBayHeaderSet::None,
    "963",
    &TeBaySession::getClientAlertUrl,
    snAppID,
    TeBayErrorStyle::ErrorsLong,
    &TeBayCA_AbstractRequestType::Meta,
    &TeBayCA_AbstractResponseType::Meta,
};

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TCustomeBayClientAlert)

class LUMO_API1_API TCustomeBayClientAlert : public TeBayService {
  LUMO_COMPONENT(TCustomeBayClientAlert, TeBayService)
  // The current request and response, and the events; each raises "TeBay is Busy" while a
  // call runs.
  LUMO_SERVICE_ENGINE(TCustomeBayClientAlert, TeBayCA_AbstractRequestType, TeBayCA_AbstractResponseType)

public:
  explicit TCustomeBayClientAlert(TComponent* owner) : TeBayService(owner, kClientAlertServiceRow) {}

protected:
  // The query built, sent with GET to it, the reply converted and read.
  bool MakeDaCall() override;

  // Empties XMLRequest, Headers and Body (the GET sends none of them) and writes URL:
  // ClientAlertUrl, "?callname=" and the call name (the request class's name between its
  // first '_' and "Request", case kept), "&", the request's pairs each followed by "&",
  // "appid=" and the AppID, "&version=963", "&siteid=" and the SiteID. Values are
  // percent-encoded. False, with entry 13 and all three emptied, when the query cannot be made.
  bool AbstractRequestTypeToHTTPRequest(const TeBayCA_AbstractRequestType& Request, TMemoryStream& XMLRequest,
                                        TStringList& Headers, TMemoryStream& Body, std::string& URL);
  // Clears Response, converts the JSON in Reply into an XML document in XMLResponse (the root
  // named after the response class, less its prefix and "Type"), reads it into Response and
  // applies the reply rule; the outcome of the call. Both streams end at their start. A reply
  // that cannot be converted or read is entry 4, with Response cleared and both streams
  // emptied; one that is no JSON object reads as a reply without Ack (entry 12).
  bool HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                          TeBayCA_AbstractResponseType& Response);
};

}  // namespace lumo
