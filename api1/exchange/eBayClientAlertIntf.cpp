/*
 * Runs one client-alert call as a GET whose whole request is the URL. MakeDaCall checks the
 * classes of the held request and response, has the query built, exchanges it and hands the reply
 * stream on for conversion and reading. The steps share the HTTP layer's streams, the XML dump
 * streams and the abort flag, which is read again between steps so that a cancelled call goes no
 * further.
 */
#include "api1/exchange/eBayClientAlertIntf.h"

#include <exception>
#include <string_view>

#include "api1/exchange/uLUMOJson.h"
#include "api1/exchange/uLUMOPnv.h"
#include "core/engine/LUMOError.h"
#include "core/model/uLUMOMSXML3.h"
#include "platform/ComApartment.h"
#include "platform/Exceptions.h"

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayClientAlert, TeBayService)

namespace {
// The root element of a response class's document: the text after its first '_', cut before
// the first "Type" in it.
std::string rootNameOf(std::string_view className) {
  // "TeBayCA_LoginResponseType" becomes "LoginResponseType" here and "LoginResponse" below; a name
  // without '_' or "Type" loses nothing at that step.
  if (const auto us = className.find('_'); us != std::string_view::npos) className.remove_prefix(us + 1);
  return std::string(className.substr(0, className.find("Type")));
}
}  // namespace

bool TCustomeBayClientAlert::MakeDaCall() {
  if (FAbort.load()) return false;
  // The engine checked that both objects exist; their classes are checked here.
  const TeBayCA_AbstractRequestType* request = nullptr;
  TeBayCA_AbstractResponseType* response = nullptr;
  try {
    // A held object of another class makes HeldAs throw, which ends the call with entry 13 before
    // anything is built or sent.
    request = HeldAs<TeBayCA_AbstractRequestType>(FRequest);
    response = HeldAs<TeBayCA_AbstractResponseType>(FResponse);
  } catch (const EInvalidCast&) {
    setLUMOError(FErr, 13, "Request or response is not a client-alert object");
    return false;
  }
  std::string url;
  if (!AbstractRequestTypeToHTTPRequest(*request, *FXMLRequestStream, *FHTTPLayer->getRequestHeaderList(),
                                        *FHTTPLayer->getRequestStream(), url) ||
      FAbort.load())
    return false;
  if (!Exchange(url, "GET")) return false;
  return HTTPResponseToAbstractResponseType(*FHTTPLayer->getResponseStream(), *FXMLResponseStream, *response);
}

bool TCustomeBayClientAlert::AbstractRequestTypeToHTTPRequest(const TeBayCA_AbstractRequestType& Request,
                                                              TMemoryStream& XMLRequest, TStringList& Headers,
                                                              TMemoryStream& Body, std::string& URL) {
  return RequestStep(XMLRequest, Headers, Body, [&] {
    const std::string callName = CallNameFor(Request);
    FRequestType = callName;

    const TeBaySession& s = *FeBaySession;
    std::string url = s.getClientAlertUrl();
    url.append("?callname=");
    PNVEncodeTo(url, callName);
    url.push_back('&');
    // Empty, or pairs each followed by "&": one "&" between all parameters.
    url.append(XWSDLObjectToPNV(Request, "&", &FAbort));
    url.append("appid=");
    PNVEncodeTo(url, s.getAppID());
    url.append("&version=").append(ServiceRow().Version);
    url.append("&siteid=").append(std::to_string(s.getSiteID()));
    // The caller's URL is written only once the query is complete, so an exception while encoding
    // leaves it as it was.
    URL = std::move(url);
    return true;
  });
}

bool TCustomeBayClientAlert::HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                                                TeBayCA_AbstractResponseType& Response) {
  if (FAbort.load()) return false;
  // Declared outside the try block, so it outlives the XML engine and still covers the handler.
  TComScope com;
  try {
    // Cleared before the conversion, so values from an earlier call cannot survive a reply that
    // fails.
    Response.Clear();
    const std::string root = rootNameOf(Response.ClassName());
    Reply.SetPosition(0);
    std::string xml = JsonStreamToUTF8XMLString(Reply, root);
    Reply.SetPosition(0);
    if (FAbort.load()) return false;

    // The dump shows the reply as it was read: the converted document.
    XMLResponse.Assign(xml);
    xml = std::string();
    {
      TLUMOXml engine;
      engine.XMLStreamToXWSDLObject(Response, XMLResponse, &FAbort);
    }
    XMLResponse.SetPosition(0);
    // An abort can cut the reading short, so a possibly half-filled response is not put to the
    // reply rule.
    if (FAbort.load()) return false;
    return ApplyReplyRule(Response);
  } catch (const std::exception&) {
    return ReplyUnreadable(Reply, XMLResponse, Response);
  }
}

}  // namespace lumo
