#pragma once
// The Trading adapter: the X-EBAY-API headers of Trading, the plain and multipart/form-data
// request bodies, the reply rule, the picture upload and the loading of platform
// notifications. The component TeBayTrading (api1/trading/eBayTrading.h) derives from it.
#include <functional>
#include <string>
#include <string_view>

#include "api1/trading/eBayTradingAPI.h"
#include "core/engine/eBay.h"
#include "platform/Export.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

namespace lumo {

class TCustomeBayTrading;

// Raised after a started call, with the component as Sender.
using TCustomeBayTrading_Event = std::function<void(TCustomeBayTrading* Sender)>;

class LUMO_API1_API TCustomeBayTrading : public TeBay {
  LUMO_COMPONENT(TCustomeBayTrading, TeBay)
public:
  explicit TCustomeBayTrading(TComponent* owner);
  ~TCustomeBayTrading() override;

  // The current request and response. Each accessor raises "TeBay is Busy" while a call runs;
  // a held object of another class makes the read raise EInvalidCast. Writing does not free
  // the object held before and does not change the new object's owner.
  TeBayT_AbstractRequestType* Request() const;
  void SetRequest(TeBayT_AbstractRequestType* v);
  TeBayT_AbstractResponseType* Response() const;
  void SetResponse(TeBayT_AbstractResponseType* v);

  TCustomeBayTrading_Event OnSuccess() const { return typedEvent<TCustomeBayTrading>(FOnSuccess); }
  void SetOnSuccess(TCustomeBayTrading_Event h) { setTypedEvent(FOnSuccess, std::move(h)); }
  TCustomeBayTrading_Event OnError() const { return typedEvent<TCustomeBayTrading>(FOnError); }
  void SetOnError(TCustomeBayTrading_Event h) { setTypedEvent(FOnError, std::move(h)); }

  // The compatibility level sent with every Trading request: "1415".
  std::string GetAPIVersion() const override;
  // A session is linked and its DevID, AppID, CertID, TradingUrl and EPSURL are all set.
  bool IsSessionValid() override;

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
  bool MakeDaCall() override;

  // The engine's handler fields seen as handlers of component class C; "TeBay is Busy"
  // while a call runs. The engine calls a handler with the component that set it.
  template <class C>
  std::function<void(C*)> typedEvent(const TeBay_Event& field) const {
    RaiseBusy();
    if (!field) return {};
    return std::function<void(C*)>(field);
  }
  template <class C>
  void setTypedEvent(TeBay_Event& field, std::function<void(C*)> h) {
    RaiseBusy();
    if (!h) {
      field = nullptr;
      return;
    }
    field = [h = std::move(h)](TeBay* sender) { h(static_cast<C*>(sender)); };
  }

  // Writes the request document into XMLRequest and fills the header list and body; false
  // (entry 13, all three emptied, nothing to send) when the request cannot be built. Header
  // values taken from the session that hold CR, LF or NUL are refused that way.
  bool AbstractRequestTypeToHTTPRequest(const TeBayT_AbstractRequestType& Request,
                                        TMemoryStream& XMLRequest, TStringList& Headers,
                                        TMemoryStream& Body);
  // Reads the reply into Response and applies the reply rule; the outcome of the call.
  bool HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                          TeBayT_AbstractResponseType& Response);
  // The picture upload: the form sent to the session's EPSURL, and the scan of its reply.
  bool EPSToHTTPRequest(const TeBayT_EPSRequestType& Request, TStringList& Headers,
                        TMemoryStream& Body);
  bool HTTPResponseToEPS(TeBayT_EPSResponseType& Response, TMemoryStream& Reply);

private:
  bool makePictureUpload();
};

}  // namespace lumo
