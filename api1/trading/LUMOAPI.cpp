#include "api1/trading/LUMOAPI.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>

#include "core/engine/LUMOError.h"
#include "core/model/uLUMOMSXML3.h"
#include "platform/AnsiText.h"
#include "platform/ComApartment.h"
#include "platform/Exceptions.h"
#include "platform/Threads.h"

#ifndef LUMO_VENDOR_URL
#error LUMO_VENDOR_URL must be defined by the build
#endif
#ifndef LUMO_VENDOR_CONTACT
#error LUMO_VENDOR_CONTACT must be defined by the build
#endif

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayTrading, TeBay)

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The call name of a request class: the text after its first '_', cut before the first
// "Request" in that text; empty when none follows.
std::string callNameOf(std::string_view className) {
  const auto us = className.find('_');
  if (us == std::string_view::npos) return {};
  const std::string_view rest = className.substr(us + 1);
  const auto rq = rest.find("Request");
  if (rq == std::string_view::npos) return {};
  return std::string(rest.substr(0, rq));
}

// A value that would end the header line early, or smuggle a further one in.
void addHeader(TStringList& headers, std::string_view name, std::string_view value) {
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw Exception("Header " + std::string(name) + " holds a line break or NUL");
  std::string line;
  line.reserve(name.size() + 2 + value.size());
  line.append(name).append(": ").append(value);
  headers.Add(std::move(line));
}

// The multipart/form-data body of a request with byte content: the document as part "XML",
// the bytes as part "DATA". Peers rely on this framing byte for byte.
std::string multipartBody(std::string_view boundary, std::string_view xml, std::string_view data) {
  std::string b;
  b.reserve(xml.size() + data.size() + 320 + 3 * boundary.size());
  b.append("--").append(boundary).append(kCRLF);
  b.append("Content-Disposition: form-data; name=\"XML\"").append(kCRLF);
  b.append("Content-Type: text/plain; charset=US-ASCII").append(kCRLF);
  b.append("Content-Transfer-Encoding: 8bit").append(kCRLF);
  b.append(kCRLF);
  b.append(xml);
  b.append(kCRLF).append(kCRLF).append("--").append(boundary).append(kCRLF);
  b.append("Content-Disposition: form-data; name=\"DATA\"").append(kCRLF);
  b.append("Content-Type: application/octet-stream; charset=ISO-8859-1").append(kCRLF);
  b.append("Content-Transfer-Encoding: binary").append(kCRLF);
  b.append(kCRLF);
  b.append(data);
  b.append(kCRLF).append(kCRLF).append("--").append(boundary).append("--").append(kCRLF);
  return b;
}

// The picture service's upload form: field s = "0", field p = the picture.
std::string pictureForm(std::string_view boundary, std::string_view picture) {
  std::string b;
  b.reserve(picture.size() + 220 + 3 * boundary.size());
  b.append("--").append(boundary).append(kCRLF);
  b.append("Content-Disposition: form-data; name=\"s\"").append(kCRLF);
  b.append(kCRLF);
  b.append("0").append(kCRLF);
  b.append("--").append(boundary).append(kCRLF);
  b.append("Content-Disposition: form-data; name=\"p\"; filename=\"")
      .append(boundary)
      .append(".jpg\"")
      .append(kCRLF);
  b.append("Content-Type: image/jpeg").append(kCRLF);
  b.append(kCRLF);
  b.append(picture);
  b.append(kCRLF).append("--").append(boundary).append("--").append(kCRLF);
  return b;
}

// The value of the assignment `marker` + '"' ... '";' in the picture service's reply; false
// when the marker or the end is missing, or the value runs over a line end.
bool assignedValue(std::string_view text, std::string_view marker, std::string& value) {
  const auto at = text.find(marker);
  if (at == std::string_view::npos) return false;
  const std::string_view rest = text.substr(at + marker.size());
  const auto end = rest.find("\";");
  if (end == std::string_view::npos) return false;
  const std::string_view v = rest.substr(0, end);
  if (v.find(kCRLF) != std::string_view::npos) return false;
  value = AnsiToUtf8(v);
  return true;
}

bool fileExists(const std::string& name) {
  struct stat st {};
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char asciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Every occurrence of `what` in `text`, compared ignoring ASCII case, replaced by `by`.
std::string replaceAllNoCase(std::string_view text, std::string_view what, std::string_view by) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    bool hit = i + what.size() <= text.size();
    for (std::size_t k = 0; hit && k < what.size(); ++k)
      hit = asciiLower(text[i + k]) == asciiLower(what[k]);
    if (hit) {
      out.append(by);
      i += what.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The registered class `name` when it is a `Base` or a descendant; EClassNotFound otherwise,
// with the registry's own text.
const TMetaClass& tradingClass(const std::string& name, const TMetaClass& base) {
  const TMetaClass& c = FindClass(name);
  if (!c.InheritsFrom(base)) throw EClassNotFound("Class " + name + " not found");
  return c;
}

// Stamps the elapsed milliseconds of the loader into the component's duration on every path.
class DurationStamp {
public:
  explicit DurationStamp(std::uint32_t& field) noexcept : field_(field), start_(GetTickCount()) {
    field_ = start_;
  }
  ~DurationStamp() { field_ = GetTickCount() - start_; }
  DurationStamp(const DurationStamp&) = delete;
  DurationStamp& operator=(const DurationStamp&) = delete;

private:
  std::uint32_t& field_;
  std::uint32_t start_;
};

}  // namespace

TCustomeBayTrading::TCustomeBayTrading(TComponent* owner) : TeBay(owner) {}

TCustomeBayTrading::~TCustomeBayTrading() { BeforeDestruction(); }

namespace {
// A held object seen as class T: nil stays nil, an object of another class is refused.
template <class T>
T* heldAs(TXWSDLClass* held) {
  if (held != nullptr && !held->InheritsFrom(T::Meta)) throw EInvalidCast("Invalid class typecast");
  return static_cast<T*>(held);
}
}  // namespace

TeBayT_AbstractRequestType* TCustomeBayTrading::Request() const {
  RaiseBusy();
  return heldAs<TeBayT_AbstractRequestType>(FRequest);
}

void TCustomeBayTrading::SetRequest(TeBayT_AbstractRequestType* v) {
  RaiseBusy();
  FRequest = v;
}

TeBayT_AbstractResponseType* TCustomeBayTrading::Response() const {
  RaiseBusy();
  return heldAs<TeBayT_AbstractResponseType>(FResponse);
}

void TCustomeBayTrading::SetResponse(TeBayT_AbstractResponseType* v) {
  RaiseBusy();
  FResponse = v;
}

std::string TCustomeBayTrading::GetAPIVersion() const { return "1415"; }

bool TCustomeBayTrading::IsSessionValid() {
  const TeBaySession* s = FeBaySession;
  return s != nullptr && !s->getDevID().empty() && !s->getAppID().empty() &&
         !s->getCertID().empty() && !s->getTradingUrl().empty() && !s->getEPSURL().empty();
}

bool TCustomeBayTrading::MakeDaCall() {
  if (FRequest != nullptr && FRequest->InheritsFrom(TeBayT_EPSRequestType::Meta))
    return makePictureUpload();

  // The engine checked that both objects exist; their classes are checked here.
  if (!FRequest->InheritsFrom(TeBayT_AbstractRequestType::Meta) ||
      !FResponse->InheritsFrom(TeBayT_AbstractResponseType::Meta)) {
    setLUMOError(FErr, 13, "Request or response is not a Trading object");
    return false;
  }
  const auto& request = static_cast<const TeBayT_AbstractRequestType&>(*FRequest);
  auto& response = static_cast<TeBayT_AbstractResponseType&>(*FResponse);

  if (!AbstractRequestTypeToHTTPRequest(request, *FXMLRequestStream,
                                        *FHTTPLayer->getRequestHeaderList(),
                                        *FHTTPLayer->getRequestStream()) ||
      FAbort.load())
    return false;
  if (!FHTTPLayer->Call(FeBaySession->getTradingUrl(), "POST", FeBayHTTP->GetCompression(),
                        FeBayHTTP->GetTimeOut(), FeBayHTTP->GetRetries(), FErr, &FAbort) ||
      FAbort.load())
    return false;
  return HTTPResponseToAbstractResponseType(*FHTTPLayer->getResponseStream(), *FXMLResponseStream,
                                            response);
}

bool TCustomeBayTrading::AbstractRequestTypeToHTTPRequest(const TeBayT_AbstractRequestType& Request,
                                                          TMemoryStream& XMLRequest,
                                                          TStringList& Headers,
                                                          TMemoryStream& Body) {
  if (FAbort.load()) return false;
  TComScope com;
  try {
    XMLRequest.Clear();
    Body.Clear();
    Headers.Clear();

    const std::string callName = callNameOf(Request.ClassName());
    FRequestType = callName;

    const TeBaySession& s = *FeBaySession;
    const std::string oauth = s.getOAuth();
    const std::string devID = s.getDevID();
    const std::string appID = s.getAppID();
    const std::string certID = s.getCertID();
    if (!oauth.empty()) addHeader(Headers, "X-EBAY-API-IAF-TOKEN", oauth);
    std::string level = GetAPIVersion();
    const auto first = level.find_first_not_of(' ');
    const auto last = level.find_last_not_of(' ');
    level = first == std::string::npos ? std::string() : level.substr(first, last - first + 1);
    addHeader(Headers, "X-EBAY-API-COMPATIBILITY-LEVEL", level);
    addHeader(Headers, "X-EBAY-API-CALL-NAME", callName);
    addHeader(Headers, "X-EBAY-API-SITEID", std::to_string(s.getSiteID()));
    addHeader(Headers, "XML-ENGINE-VENDOR", LUMO_VENDOR_URL " / " LUMO_VENDOR_CONTACT " ");
    addHeader(Headers, "X-EBAY-API-SESSION-CERTIFICATE", devID + ";" + appID + ";" + certID);
    addHeader(Headers, "X-EBAY-API-DEV-NAME", devID);
    addHeader(Headers, "X-EBAY-API-APP-NAME", appID);
    addHeader(Headers, "X-EBAY-API-CERT-NAME", certID);

    TMemoryStream attachment;
    {
      TLUMOXml xml;
      xml.TradingXWSDLRequestObjectToXMLRequestStream(
          TLUMORequestCredentials{s.getOAuth(), s.getToken()}, Request, callName, XMLRequest,
          &attachment, &FAbort);
    }

    if (attachment.Size() == 0) {
      Headers.Add("Content-Type: text/xml");
      Body.Assign(XMLRequest.View());
      return true;
    }
    const std::string boundary = getUniqueID();
    Headers.Add("Content-Type: multipart/form-data; boundary=" + boundary);
    Body.Assign(multipartBody(boundary, XMLRequest.View(), attachment.View()));
    Headers.Add("Content-Length: " + std::to_string(Body.Size()));
    return true;
  } catch (const std::exception& e) {
    setLUMOError(FErr, 13, e.what());
    XMLRequest.Clear();
    Body.Clear();
    Headers.Clear();
    return false;
  }
}

bool TCustomeBayTrading::HTTPResponseToAbstractResponseType(TMemoryStream& Reply,
                                                            TMemoryStream& XMLResponse,
                                                            TeBayT_AbstractResponseType& Response) {
  if (FAbort.load()) return false;
  TComScope com;
  try {
    Response.Clear();
    XMLResponse.Seek(0, TSeekOrigin::soEnd);
    XMLResponse.WriteBuffer(Reply.View());
    Reply.SetPosition(0);
    if (FAbort.load()) return false;

    {
      TLUMOXml xml;
      xml.XMLStreamToXWSDLObject(Response, Reply, &FAbort);
    }
    if (FAbort.load()) return false;

    // An Ack element without text counts as none.
    const TeBayT_AckCodeType* ack = Response.Ack();
    if (ack->IsNull() || ack->GetW3CValue().empty()) {
      setLUMOError(FErr, 12, FRequestType.get());
      return false;
    }
    const std::string ackText = ack->GetW3CValue();
    FSuccess = ackText == "Success" || ackText == "Warning";
    if (ackText != "Success") {
      // A reply without a usable first error entry leaves the record as it was.
      const TeBayT_ErrorType_Array* errors = Response.Errors();
      if (errors->Count() > 0) {
        const TeBayT_ErrorType* first = errors->Get(0);
        if (!first->ErrorCode()->IsNull() && !first->ShortMessage()->IsNull())
          setLUMOError(FErr, FSuccess ? 8 : 5, first->ShortMessage()->GetW3CValue(),
                       first->ErrorCode()->GetW3CValue());
      }
    }
    return FSuccess;
  } catch (const std::exception&) {
    setLUMOError(FErr, 4);
    Response.Clear();
    Reply.Clear();
    XMLResponse.Clear();
    return false;
  }
}

bool TCustomeBayTrading::makePictureUpload() {
  FRequestType = "EPS";
  if (FAbort.load()) return false;
  setLUMOError(FErr, 0);
  if (!FResponse->InheritsFrom(TeBayT_EPSResponseType::Meta)) {
    setLUMOError(FErr, 10, "Response is not a picture-upload response");
    return false;
  }
  const auto& request = static_cast<const TeBayT_EPSRequestType&>(*FRequest);
  auto& response = static_cast<TeBayT_EPSResponseType&>(*FResponse);

  if (!EPSToHTTPRequest(request, *FHTTPLayer->getRequestHeaderList(),
                        *FHTTPLayer->getRequestStream()) ||
      FAbort.load())
    return false;
  if (!FHTTPLayer->Call(FeBaySession->getEPSURL(), "POST", FeBayHTTP->GetCompression(),
                        FeBayHTTP->GetTimeOut(), FeBayHTTP->GetRetries(), FErr, &FAbort) ||
      FAbort.load())
    return false;
  if (!HTTPResponseToEPS(response, *FHTTPLayer->getResponseStream())) return false;
  FSuccess = true;
  return true;
}

bool TCustomeBayTrading::EPSToHTTPRequest(const TeBayT_EPSRequestType& Request,
                                          TStringList& Headers, TMemoryStream& Body) {
  try {
    const std::string boundary = getUniqueID();
    Body.Clear();
    const std::string fileName = Request.Picture()->FileName()->GetW3CValue();
    if (!fileExists(fileName)) {
      setLUMOError(FErr, 11, fileName);
      return false;
    }
    if (FAbort.load()) return false;
    std::string picture;
    {
      TFileStream file(fileName, fmOpenRead);
      picture = file.ReadAll();
    }
    std::string form = pictureForm(boundary, picture);
    if (FAbort.load()) return false;
    Body.Assign(form);
    Headers.Add("Content-Type: multipart/form-data; boundary=" + boundary);
    return true;
  } catch (const std::exception& e) {
    setLUMOError(FErr, 10, e.what());
    return false;
  }
}

bool TCustomeBayTrading::HTTPResponseToEPS(TeBayT_EPSResponseType& Response, TMemoryStream& Reply) {
  try {
    setLUMOError(FErr, 10, "EPS Response parsing Error");
    Reply.SetPosition(0);
    Response.Picture()->URL()->SetW3CValue("");
    const std::string_view text = Reply.View();
    std::string value;
    if (text.find("pObj.error = \"\"") != std::string_view::npos) {
      if (!assignedValue(text, "pObj.url = \"", value)) return false;
      Response.Picture()->URL()->SetW3CValue(value);
      setLUMOError(FErr, 0);
      return true;
    }
    if (!assignedValue(text, "pObj.error = \"", value)) return false;
    setLUMOError(FErr, 10, "EPS Response Error: " + value);
    return false;
  } catch (const std::exception& e) {
    setLUMOError(FErr, 10, e.what());
    return false;
  }
}

std::string TCustomeBayTrading::InitFromEbayNotificationXML(std::string_view XMLUnicodeString) {
  RaiseBusy();
  DurationStamp stamp(FRequestDuration);
  TComScope com;

  constexpr std::string_view kOpen = "<soapenv:Body>";
  constexpr std::string_view kClose = "</soapenv:Body>";
  std::string_view s = XMLUnicodeString;
  auto at = s.find(kOpen);
  if (at == std::string_view::npos) return {};
  s = s.substr(at + kOpen.size());
  at = s.find(kClose);
  if (at == std::string_view::npos) return {};
  s = s.substr(0, at);
  at = s.find('<');
  if (at == std::string_view::npos) return {};
  s = s.substr(at);
  const auto gt = s.find('>');
  if (gt == std::string_view::npos) return {};
  std::string_view name = s.substr(1, gt - 1);
  if (const auto blank = name.find(' '); blank != std::string_view::npos)
    name = name.substr(0, blank);

  const std::string dotted = std::string(name) + "...";
  const std::string responseName = "TeBayT_" + replaceAllNoCase(dotted, "Response...", "Response");
  const std::string requestName = "TeBayT_" + replaceAllNoCase(dotted, "Response...", "Request");

  // Both classes are resolved and checked before anything held is let go.
  const TMetaClass& requestClass = tradingClass(requestName, TeBayT_AbstractRequestType::Meta);
  const TMetaClass& responseClass = tradingClass(responseName, TeBayT_AbstractResponseType::Meta);

  TXWSDLClass* old = FRequest;
  FRequest = nullptr;
  if (old != nullptr && old->Owner() == this) delete old;
  FRequest = CreateAs<TXWSDLClass>(requestClass, this);
  old = FResponse;
  FResponse = nullptr;
  if (old != nullptr && old->Owner() == this) delete old;
  FResponse = CreateAs<TXWSDLClass>(responseClass, this);

  {
    TLUMOXml xml;
    xml.XWSDLObjectFromWideString(*FResponse, s);
  }

  std::string result(name);
  if (const auto r = result.find("Response"); r != std::string::npos) result.erase(r, 8);
  return result;
}

std::string TCustomeBayTrading::InitFromEbayNotificationXML(TStream& XMLStream) {
  RaiseBusy();
  std::string text;
  {
    TComScope com;
    TLUMOXml xml;
    XMLStream.SetPosition(0);
    text = xml.XMLStreamToWideString(XMLStream, true);
  }
  return InitFromEbayNotificationXML(text);
}

}  // namespace lumo
