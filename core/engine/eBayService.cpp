/*
 * Carries one service call from a typed request object to a typed reply, steered by a row (FRow)
 * that holds what differs between services: URL, needed keys, header set, writer, base classes and
 * error style. MakeDaCall checks both objects, builds headers and body, exchanges them through the
 * transport and reads the reply into the response object. Failures are recorded in FErr, and
 * FAbort is tested between the steps. The per-call function objects act before a call: they put
 * request and response objects of the wanted classes into the owning component's slots.
 */
#include "core/engine/eBayService.h"

#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>

#include "core/engine/LUMOError.h"
#include "core/model/uLUMOMSXML3.h"
#include "core/model/uLUMORTTI.h"
#include "platform/ComApartment.h"

#ifndef LUMO_VENDOR_URL
#error LUMO_VENDOR_URL must be defined by the build
#endif
#ifndef LUMO_VENDOR_CONTACT
#error LUMO_VENDOR_CONTACT must be defined by the build
#endif

namespace lumo {

LUMO_ABSTRACT_COMPONENT_IMPL(TeBayService, TeBay)
LUMO_COMPONENT_IMPL(TeBayServiceFunction, TComponent)

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kVendor = LUMO_VENDOR_URL " / " LUMO_VENDOR_CONTACT " ";
// AddHeader throws on a line break, so a bad build setting would fail each request that sends the
// vendor header. This check stops the build instead.
static_assert(kVendor.find_first_of("\r\n") == std::string_view::npos);

using TWriter = void (ILUMOXml::*)(const TLUMORequestCredentials&, const TXWSDLClass&, std::string_view,
                                   TStream&, TStream*, const std::atomic<bool>*);

// The request writer of each service, in the order of TLUMOXmlService.
constexpr TWriter kWriters[kLUMOXmlServiceCount] = {
    &ILUMOXml::TradingXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::ShoppingXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::FindingXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::ProductXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::ProductMetaXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::BestMatchXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::MerchandisingXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::MerchantDataXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::FeedbackXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::FileTransferXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::BulkDataXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::RCMXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::ReturnMgtXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::BusinessPoliciesMgtXWSDLRequestObjectToXMLRequestStream,
    &ILUMOXml::RelatedItemsMgtXWSDLRequestObjectToXMLRequestStream,
};

// Runs `step` with this thread's engine, kept from call to call: making one and dropping it
// cost about as much as writing a small request. Each operation of the engine starts afresh,
// so nothing of one call reaches the next. A step that starts while the kept engine is busy on
// this thread makes its own.
template <class Step>
decltype(auto) withXml(Step&& step) {
  thread_local TLUMOXml kept;
  thread_local bool busy = false;
  if (busy) {
    // Reached when one step starts inside another on this thread. Using the kept engine here would
    // restart it under the outer step; busy stays set for that outer step.
    TLUMOXml own;
    return step(own);
  }
  busy = true;
  // Resets the flag when the step throws as well. Otherwise one failed parse would leave this
  // thread making a new engine for each later step.
  struct Free {
    ~Free() { busy = false; }
  } free;
  return step(kept);
}

// Writes the request document with the service's writer.
void writeRequest(TLUMOXmlService writer, const TLUMORequestCredentials& credentials, const TXWSDLClass& request,
                  std::string_view callName, TStream& document, TStream& attachment, const std::atomic<bool>* abort) {
  // All writers share one signature, so an entry of kWriters in the wrong place would still
  // compile and would write the request with another service's writer.
  withXml([&](ILUMOXml& engine) {
    (engine.*kWriters[static_cast<std::size_t>(writer)])(credentials, request, callName, document, &attachment, abort);
  });
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  // For " 967 " first is 1 and last is 3, so three characters are kept: "967". Only blanks are
  // stripped; tabs and line breaks stay.
  return std::string(s.substr(first, last - first + 1));
}

// The child of `obj` held by the property named `name` (exact spelling), or nullptr.
TXWSDLClass* childNamed(const TXWSDLClass& obj, std::string_view name) {
  TLUMORTTIScope scope(obj);
  const int i = scope->IndexOfName(name);
  // The name is compared again so that only the exact spelling counts, whatever IndexOfName
  // accepts: "ack" must not answer for "Ack".
  if (i < 0 || scope->PropList[static_cast<std::size_t>(i)].Name != name) return nullptr;
  return obj.child(static_cast<std::size_t>(i));
}

// The text of a value child; nullopt-like false when there is none or it is null.
bool valueOf(const TXWSDLClass* obj, std::string_view name, std::string& text) {
  if (obj == nullptr) return false;
  // The cast gives nullptr both for a missing child and for one that is no plain value. On false,
  // text keeps what it held.
  const auto* v = dynamic_cast<const TXWSDLType*>(childNamed(*obj, name));
  if (v == nullptr || v->IsNull()) return false;
  text = v->GetW3CValue();
  return true;
}

// The first element of the array child `name`, or nullptr.
const TXWSDLClass* firstOf(const TXWSDLClass* obj, std::string_view name) {
  // Accepting null lets callers pass the result of childNamed straight in, without testing it
  // first.
  if (obj == nullptr) return nullptr;
  const auto* a = dynamic_cast<const TXWSDLArray*>(childNamed(*obj, name));
  if (a == nullptr || a->Count() == 0) return nullptr;
  return a->Get(0);
}

// An error id as the schema's integers read it (an optional sign and decimal digits),
// written back in decimal: "007" gives "7". Other text counts as no id.
bool decimalId(std::string_view text, std::string& code) {
  // A throw from the conversion ends here as a plain false. If it went further,
  // HTTPResponseToAbstractResponseType would treat the whole reply as unreadable because of one
  // odd error id.
  try {
    code = std::to_string(
        XWSDLTextToInt(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Byte-content values the writer sends as attachment bytes (non-null, held as elements, in
// records and arrays alike), counted up to `limit`.
std::size_t attachmentCount(const TXWSDLClass& obj, std::size_t limit) {
  const TLUMOObjectKind kind = LUMOObjectKind(obj);
  if (kind == TLUMOObjectKind::Bytes) return static_cast<const TXWSDLStream&>(obj).IsNull() ? 0 : 1;
  std::size_t n = 0;
  if (kind == TLUMOObjectKind::Array) {
    const auto* a = static_cast<const TXWSDLArray*>(&obj);
    // The limit shrinks by what was found: with limit 2, an element that yields 1 leaves 1 for the
    // next. Once the limit is reached the loops end at each level, so a large request is not
    // walked to its end.
    for (int i = 0; i < a->Count() && n < limit; ++i) n += attachmentCount(*a->Get(i), limit - n);
    return n;
  }
  if (obj.childCount() == 0) return 0;
  TLUMORTTIScope scope(obj);
  // The same index k serves child() and PropList, which must therefore number the properties
  // alike.
  for (std::size_t k = 0; k < obj.childCount() && n < limit; ++k) {
    const TXWSDLClass* c = obj.child(k);
    if (c != nullptr && !obj.PropertyIsAttribute(scope->PropList[k].Name))
      n += attachmentCount(*c, limit - n);
  }
  return n;
}

}  // namespace

// Null passes through, so callers still have to test for it. Only an object of a foreign class
// throws.
TXWSDLClass* CheckedAs(TXWSDLClass* held, const TMetaClass& cls) {
  if (held != nullptr && !held->InheritsFrom(cls)) throw EInvalidCast("Invalid class typecast");
  return held;
}

TeBayService::TeBayService(TComponent* owner, const TeBayServiceRow& row) : TeBay(owner), FRow(row) {}

// After this destructor a virtual call no longer reaches this class's MakeDaCall, so a running
// call has to end here.
TeBayService::~TeBayService() { BeforeDestruction(); }

// Puts v into the slot and moves the free notification from the old object to the new one. The old
// object is not freed: a caller that wants it gone must delete it.
void TeBayService::SetHeld(TXWSDLClass*& slot, TXWSDLClass* v) {
  TXWSDLClass* old = slot;
  slot = v;
  if (old == v) return;
  // The slot already holds v, so this asks whether the other slot still holds the old object. If
  // it does, the notification must stay, or that slot would dangle once the object is destroyed.
  if (old != nullptr && old != FRequest && old != FResponse) RemoveFreeNotification(old);
  if (v != nullptr) FreeNotification(v);
}

void TeBayService::Notification(TComponent* component, TOperation operation) {
  TeBay::Notification(component, operation);
  if (operation != TOperation::opRemove || component == nullptr) return;
  // Empties the slots when their object is destroyed elsewhere. Both are tested because the same
  // object may sit in both.
  if (component == FRequest) FRequest = nullptr;
  if (component == FResponse) FResponse = nullptr;
}

std::string TeBayService::GetAPIVersion() const { return FRow.Version; }

bool TeBayService::IsSessionValid() {
  const TeBaySession* s = FeBaySession;
  // MakeDaCall uses the session and the URL getter without testing them, and relies on this line
  // having refused a null one.
  if (s == nullptr || FRow.Url == nullptr || (s->*FRow.Url)().empty()) return false;
  const std::uint32_t n = FRow.Needs;
  // A key counts only when its bit is set in Needs. With snAppID and snGlobalID set, an empty
  // token passes and an empty AppID does not.
  return !((n & snDevID) && s->getDevID().empty()) && !((n & snAppID) && s->getAppID().empty()) &&
         !((n & snCertID) && s->getCertID().empty()) && !((n & snToken) && s->getToken().empty()) &&
         !((n & snGlobalID) && s->getGlobalID().empty()) && !((n & snEPSURL) && s->getEPSURL().empty());
}

// Takes the text between the first underscore and the next "Request". "x_GetItemRequestType" gives
// "GetItem", or "getItem" with lowerFirst. A name without either mark gives an empty text.
std::string TeBayService::CallNameOf(std::string_view requestClassName, bool lowerFirst) {
  const auto us = requestClassName.find('_');
  if (us == std::string_view::npos) return {};
  const std::string_view rest = requestClassName.substr(us + 1);
  const auto rq = rest.find("Request");
  if (rq == std::string_view::npos) return {};
  std::string name(rest.substr(0, rq));
  if (lowerFirst && !name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = static_cast<char>(name[0] + 32);
  return name;
}

// The list holds one header per line, so a break inside a value would start a header of its own.
// The exception ends in RequestStep, which empties the buffers and records entry 13.
void TeBayService::AddHeader(TStringList& headers, std::string_view name, std::string_view value) {
  // Three scans of the value: find_first_of would search the set once per character.
  if (value.find('\r') != value.npos || value.find('\n') != value.npos || value.find('\0') != value.npos)
    throw Exception("Header " + std::string(name) + " holds a line break or NUL");
  std::string line;
  line.reserve(name.size() + 2 + value.size());
  line.append(name).append(": ").append(value);
  headers.Add(std::move(line));
}

void TeBayService::AddServiceHeaders(TStringList& headers, const std::string& callName) {
  const TeBaySession& s = *FeBaySession;
  switch (FRow.Headers) {
    case TeBayHeaderSet::Trading: {
      if (const std::string oauth = s.getOAuth(); !oauth.empty())
        AddHeader(headers, "X-EBAY-API-IAF-TOKEN", oauth);
      AddHeader(headers, "X-EBAY-API-COMPATIBILITY-LEVEL", trimmed(GetAPIVersion()));
      AddHeader(headers, "X-EBAY-API-CALL-NAME", callName);
      AddHeader(headers, "X-EBAY-API-SITEID", std::to_string(s.getSiteID()));
      AddHeader(headers, "XML-ENGINE-VENDOR", kVendor);
      // Each key is read once into a local, so the combined certificate header and the three
      // single ones agree even if another thread changes the session in between.
      const std::string devID = s.getDevID();
      const std::string appID = s.getAppID();
      const std::string certID = s.getCertID();
      AddHeader(headers, "X-EBAY-API-SESSION-CERTIFICATE", devID + ";" + appID + ";" + certID);
      AddHeader(headers, "X-EBAY-API-DEV-NAME", devID);
      AddHeader(headers, "X-EBAY-API-APP-NAME", appID);
      AddHeader(headers, "X-EBAY-API-CERT-NAME", certID);
      return;
    }
    case TeBayHeaderSet::Shopping:
    case TeBayHeaderSet::MerchantData: {
      const bool shopping = FRow.Headers == TeBayHeaderSet::Shopping;
      if (shopping) {
        // Shopping sends either the OAuth token or the application key, never both.
        if (const std::string oauth = s.getOAuth(); !oauth.empty())
          AddHeader(headers, "X-EBAY-API-IAF-TOKEN", oauth);
        else
          AddHeader(headers, "X-EBAY-API-APP-ID", s.getAppID());
        AddHeader(headers, "X-EBAY-API-VERSION", trimmed(GetAPIVersion()));
      } else {
        // The merchant-data set: the version first, the application key always.
        AddHeader(headers, "X-EBAY-API-VERSION", trimmed(GetAPIVersion()));
        AddHeader(headers, "X-EBAY-API-APP-ID", s.getAppID());
      }
      AddHeader(headers, "X-EBAY-API-CALL-NAME", callName);
      AddHeader(headers, "X-EBAY-API-SITE-ID", std::to_string(s.getSiteID()));
      headers.Add("X-EBAY-API-REQUEST-ENCODING: XML");
      AddHeader(headers, "XML-ENGINE-VENDOR", kVendor);
      return;
    }
    // The three SOA sets share operation name, version and global id. They differ in how the
    // caller is identified: AppID as application name, the token, or AppID again as consumer id.
    case TeBayHeaderSet::SoaAppName:
      AddHeader(headers, "X-EBAY-SOA-OPERATION-NAME", callName);
      AddHeader(headers, "X-EBAY-SOA-SECURITY-APPNAME", s.getAppID());
      AddHeader(headers, "X-EBAY-SOA-SERVICE-VERSION", FRow.Version);
      AddHeader(headers, "X-EBAY-SOA-GLOBAL-ID", s.getGlobalID());
      return;
    case TeBayHeaderSet::SoaToken:
      AddHeader(headers, "X-EBAY-SOA-OPERATION-NAME", callName);
      AddHeader(headers, "X-EBAY-SOA-SERVICE-VERSION", FRow.Version);
      AddHeader(headers, "X-EBAY-SOA-GLOBAL-ID", s.getGlobalID());
      AddHeader(headers, "X-EBAY-SOA-SECURITY-TOKEN", s.getToken());
      return;
    case TeBayHeaderSet::SoaConsumerId:
      AddHeader(headers, "X-EBAY-SOA-OPERATION-NAME", callName);
      AddHeader(headers, "X-EBAY-SOA-SERVICE-VERSION", FRow.Version);
      AddHeader(headers, "X-EBAY-SOA-GLOBAL-ID", s.getGlobalID());
      AddHeader(headers, "EBAY-SOA-CONSUMER-ID", s.getAppID());
      return;
    // Adds nothing; the request step still appends the Content-Type header afterwards.
    case TeBayHeaderSet::None:
      return;
  }
}

std::string TeBayService::MultipartBody(std::string_view boundary, std::string_view xml, std::string_view data) {
  std::string b;
  // The boundary occurs three times and the fixed text comes to 287 bytes, so 320 covers it and
  // the string grows without reallocating. Raise the figure if the part headers get longer.
  b.reserve(xml.size() + data.size() + 320 + 3 * boundary.size());
  b.append("--").append(boundary).append(kCRLF);
  b.append("Content-Disposition: form-data; name=\"XML\"").append(kCRLF);
  b.append("Content-Type: text/plain; charset=US-ASCII").append(kCRLF);
  b.append("Content-Transfer-Encoding: 8bit").append(kCRLF);
  // The empty line ends the part's headers; without it the document would be read as more of them.
  b.append(kCRLF);
  b.append(xml);
  b.append(kCRLF).append(kCRLF).append("--").append(boundary).append(kCRLF);
  b.append("Content-Disposition: form-data; name=\"DATA\"").append(kCRLF);
  b.append("Content-Type: application/octet-stream; charset=ISO-8859-1").append(kCRLF);
  b.append("Content-Transfer-Encoding: binary").append(kCRLF);
  b.append(kCRLF);
  // Appended by length, so zero bytes in the attachment survive.
  b.append(data);
  // The two dashes after the boundary mark the end of the whole body, not the start of another
  // part.
  b.append(kCRLF).append(kCRLF).append("--").append(boundary).append("--").append(kCRLF);
  return b;
}

bool TeBayService::MakeDaCall() {
  // The engine checked that both objects exist; their classes are checked here.
  if (!FRequest->InheritsFrom(*FRow.RequestBase)) {
    setLUMOError(FErr, 13, "Request is not a " + std::string(FRow.RequestBase->name));
    return false;
  }
  if (!FResponse->InheritsFrom(*FRow.ResponseBase)) {
    setLUMOError(FErr, 13, "Response is not a " + std::string(FRow.ResponseBase->name));
    return false;
  }
  // The document and the body go to separate buffers: the XML dumps read FXMLRequestStream, while
  // the transport sends its own request stream. The abort flag is tested again because a stop
  // during the build need not make the step answer false.
  if (!AbstractRequestTypeToHTTPRequest(*FRequest, *FXMLRequestStream, *FHTTPLayer->getRequestHeaderList(),
                                        *FHTTPLayer->getRequestStream()) ||
      FAbort.load())
    return false;
  if (!Exchange((FeBaySession->*FRow.Url)())) return false;
  return HTTPResponseToAbstractResponseType(*FHTTPLayer->getResponseStream(), *FXMLResponseStream, *FResponse);
}

// Call fills FErr itself when it fails. An abort that arrives as the exchange succeeds still gives
// false, so MakeDaCall does not go on to read the reply.
bool TeBayService::Exchange(const std::string& Url, const std::string& Method) {
  return FHTTPLayer->Call(Url, Method, FeBayHTTP->GetCompression(), FeBayHTTP->GetTimeOut(),
                          FeBayHTTP->GetRetries(), FErr, &FAbort) &&
         !FAbort.load();
}

// The SOA header sets take the operation name with a small first letter, the others as the class
// spells it. The same name goes into the headers and to the writer.
std::string TeBayService::CallNameFor(const TXWSDLClass& Request) const {
  const bool soa = FRow.Headers == TeBayHeaderSet::SoaAppName || FRow.Headers == TeBayHeaderSet::SoaToken ||
                   FRow.Headers == TeBayHeaderSet::SoaConsumerId;
  return CallNameOf(Request.ClassName(), soa);
}

bool TeBayService::RequestStep(TMemoryStream& XMLRequest, TStringList& Headers, TMemoryStream& Body,
                               const std::function<bool()>& build) {
  if (FAbort.load()) return false;
  // Declared before the try block, so it outlives whatever build creates and is still in force
  // while a failure is handled.
  TComScope com;
  try {
    XMLRequest.Clear();
    Body.Clear();
    Headers.Clear();
    return build();
  } catch (const std::exception& e) {
    // The exception's text becomes the message of entry 13. The buffers are emptied again so that
    // no half-built request is left in them.
    setLUMOError(FErr, 13, e.what());
    XMLRequest.Clear();
    Body.Clear();
    Headers.Clear();
    return false;
  }
}

bool TeBayService::AbstractRequestTypeToHTTPRequest(const TXWSDLClass& Request, TMemoryStream& XMLRequest,
                                                    TStringList& Headers, TMemoryStream& Body) {
  return RequestStep(XMLRequest, Headers, Body, [&] {
    const std::string callName = CallNameFor(Request);
    // Set before anything that can throw, so RequestType() names the call even when its request
    // cannot be built. ApplyReplyRule also puts it into entry 12.
    FRequestType = callName;
    AddServiceHeaders(Headers, callName);

    // The body has one DATA part, and nothing in it would tell two contents apart.
    if (attachmentCount(Request, 2) > 1)
      throw Exception("The request holds more than one byte content; a request carries one attachment");
    TMemoryStream attachment;
    {
      const TeBaySession& s = *FeBaySession;
      writeRequest(FRow.Writer, TLUMORequestCredentials{s.getOAuth(), s.getToken()}, Request, callName, XMLRequest,
                   attachment, &FAbort);
    }

    // Decided by the bytes written, not by attachmentCount: a byte value of zero length leaves the
    // stream empty, and the request goes out as plain XML.
    if (attachment.Size() == 0) {
      Headers.Add("Content-Type: text/xml");
      Body.Assign(XMLRequest.View());
      return true;
    }
    // A fresh id for each request makes it practically impossible for the attachment to contain
    // the boundary; the data is not searched for it.
    const std::string boundary = getUniqueID();
    Headers.Add("Content-Type: multipart/form-data; boundary=" + boundary);
    Body.Assign(MultipartBody(boundary, XMLRequest.View(), attachment.View()));
    // Can only follow the assignment above, because the length includes the part headers and
    // boundaries around the two contents.
    Headers.Add("Content-Length: " + std::to_string(Body.Size()));
    return true;
  });
}

// Empties the response object, the reply and its copy together, so that neither the application
// nor a dump sees a half-read reply. Always answers false, for the caller to return.
bool TeBayService::ReplyUnreadable(TMemoryStream& Reply, TMemoryStream& XMLResponse, TXWSDLClass& Response) {
  setLUMOError(FErr, 4);
  FSuccess = false;
  Response.Clear();
  Reply.Clear();
  XMLResponse.Clear();
  return false;
}

bool TeBayService::HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                                      TXWSDLClass& Response) {
  if (FAbort.load()) return false;
  TComScope com;
  try {
    // Drops the values of an earlier call, which would otherwise remain wherever this reply has no
    // element.
    Response.Clear();
    // The write appends. The engine hands the buffer over empty, so the copy holds just this
    // reply.
    XMLResponse.Seek(0, TSeekOrigin::soEnd);
    XMLResponse.WriteBuffer(Reply.View());
    // The parser has to start at the first byte, wherever the transport left the position.
    Reply.SetPosition(0);
    if (FAbort.load()) return false;
    withXml([&](TLUMOXml& xml) { xml.XMLStreamToXWSDLObject(Response, Reply, &FAbort); });
    // A stopped parse leaves the object incomplete. Going on would judge it by a missing
    // acknowledgement and record entry 12, although the call was only aborted.
    if (FAbort.load()) return false;
    return ApplyReplyRule(Response);
  } catch (const std::exception&) {
    return ReplyUnreadable(Reply, XMLResponse, Response);
  }
}

// Turns the acknowledgement into the outcome. "Success" gives true and leaves FErr alone;
// "Warning" gives true and records entry 8 from the first error; other text, such as "Failure",
// gives false and records entry 5.
bool TeBayService::ApplyReplyRule(TXWSDLClass& Response) {
  const bool soa = FRow.Errors == TeBayErrorStyle::ErrorMessage;
  // Only a null acknowledgement (no element, or one without text) means the server does not
  // know the call. A blank one is read as a set, empty text: it is a failure like any other
  // text, and the reply's own error entry tells why.
  std::string ack;
  if (!valueOf(&Response, soa ? "ack" : "Ack", ack)) {
    setLUMOError(FErr, 12, FRequestType.get());
    FSuccess = false;
    return false;
  }
  FSuccess = ack == "Success" || ack == "Warning";
  if (ack == "Success") return FSuccess;

  // A reply without a usable first error entry leaves the record as it was.
  const TXWSDLClass* first = nullptr;
  // In the SOA style the list lies one level deeper, as "error" inside "errorMessage"; the other
  // styles hold "Errors" directly in the response.
  if (soa)
    first = firstOf(childNamed(Response, "errorMessage"), "error");
  else
    first = firstOf(&Response, "Errors");
  std::string code;
  std::string message;
  bool usable = false;
  // An entry is usable only with both a code and a message. ErrorsLong differs from Errors just in
  // taking the long text, and an SOA id must also be a decimal number.
  switch (FRow.Errors) {
    case TeBayErrorStyle::Errors:
      usable = valueOf(first, "ErrorCode", code) && valueOf(first, "ShortMessage", message);
      break;
    case TeBayErrorStyle::ErrorsLong:
      usable = valueOf(first, "ErrorCode", code) && valueOf(first, "LongMessage", message);
      break;
    case TeBayErrorStyle::ErrorMessage: {
      std::string id;
      usable = valueOf(first, "errorId", id) && decimalId(id, code) && valueOf(first, "message", message);
      break;
    }
  }
  if (usable) setLUMOError(FErr, FSuccess ? 8 : 5, message, code);
  return FSuccess;
}

// The per-call object.

TeBayServiceFunction::TeBayServiceFunction(TComponent* owner) : TComponent(owner) {}

TeBayServiceFunction::~TeBayServiceFunction() = default;

TeBayService& TeBayServiceFunction::service() const {
  // Looked up at each use, so it follows the current owner. A function object without an owner
  // fails here too, since the cast of null gives null.
  auto* c = dynamic_cast<TeBayService*>(Owner());
  if (c == nullptr) throw EInvalidCast("Invalid class typecast");
  return *c;
}

void TeBayServiceFunction::RequestResponseClassCheck(const TMetaClass& RequestClass,
                                                     const TMetaClass& ResponseClass) {
  TeBayService& c = service();
  const TMetaClass& requestBase = *c.FRow.RequestBase;
  const TMetaClass& responseBase = *c.FRow.ResponseBase;
  // A call of another service is refused before anything is freed.
  if (!RequestClass.InheritsFrom(requestBase) || !ResponseClass.InheritsFrom(responseBase))
    throw EInvalidCast("Invalid class typecast");
  // A running call uses both objects, so nothing may be freed until it has ended.
  c.RaiseBusy();
  // An object of the wanted class or one derived from it stays, with its contents. Only an empty
  // slot or another class leads to a new object.
  if (TXWSDLClass* rq = CheckedAs(c.FRequest, requestBase); rq == nullptr || !rq->InheritsFrom(RequestClass)) {
    if (rq != nullptr) {
      // The slot is emptied before the delete, so it never points at a destroyed object, not even
      // if creating the successor throws.
      c.FRequest = nullptr;
      delete rq;
    }
    c.SetHeld(c.FRequest, CreateAs<TXWSDLClass>(RequestClass, &c));
  }
  // Asked again because a call may have started since the first check, and its response must not
  // be replaced under it.
  c.RaiseBusy();
  if (TXWSDLClass* rs = CheckedAs(c.FResponse, responseBase); rs == nullptr || !rs->InheritsFrom(ResponseClass)) {
    if (rs != nullptr) {
      c.FResponse = nullptr;
      delete rs;
    }
    c.SetHeld(c.FResponse, CreateAs<TXWSDLClass>(ResponseClass, &c));
  }
}

TXWSDLClass* TeBayServiceFunction::requestAs(const TMetaClass& RequestClass, const TMetaClass& ResponseClass) {
  RequestResponseClassCheck(RequestClass, ResponseClass);
  TeBayService& c = service();
  c.RaiseBusy();
  return CheckedAs(c.FRequest, *c.FRow.RequestBase);
}

// Both accessors prepare both slots, so asking for the response after a call with the same two
// classes finds the filled object. Asking with a class it does not derive from frees it and gives
// an empty one.
TXWSDLClass* TeBayServiceFunction::responseAs(const TMetaClass& RequestClass, const TMetaClass& ResponseClass) {
  RequestResponseClassCheck(RequestClass, ResponseClass);
  TeBayService& c = service();
  c.RaiseBusy();
  return CheckedAs(c.FResponse, *c.FRow.ResponseBase);
}

}  // namespace lumo
