/*
 * Adds two things to TeBayService for Trading: picture uploads as a multipart form, and loading of
 * eBay notifications into the held request and response. MakeDaCall takes the upload path when the
 * held request is a TeBayT_EPSRequestType; that path builds the form, exchanges it through the
 * HTTP layer and reads the reply. The notification loaders send nothing: they cut the SOAP body
 * out of the text, derive two class names from its first element and replace both held objects.
 * Upload failures are reported by returning false, while the loaders return an empty string or
 * raise.
 */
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

namespace lumo {

LUMO_COMPONENT_IMPL(TCustomeBayTrading, TeBayService)

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The picture service's upload form: field s = "0", field p = the picture.
std::string pictureForm(std::string_view boundary, std::string_view picture) {
  std::string b;
  // The fixed text takes 150 bytes and the boundary appears four times, so a boundary of up to 70
  // characters fits without regrowth: 150 + 4 * 70 = 220 + 3 * 70.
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
  // The empty line ends the part's headers; without it the picture bytes would be read as header
  // text.
  b.append(kCRLF);
  b.append(picture);
  // This first line break belongs to the delimiter, not to the picture, and the trailing "--"
  // marks the end of the form.
  b.append(kCRLF).append("--").append(boundary).append("--").append(kCRLF);
  return b;
}

// The value of the assignment `marker` + '"' ... '";' in the picture service's reply; false
// when the marker or the end is missing, or the value runs over a line end.
bool assignedValue(std::string_view text, std::string_view marker, std::string& value) {
  // Callers include the opening quote in the marker, so `pObj.url = "abc";` gives abc. On false,
  // `value` is left untouched.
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
  // Replaced text is not scanned again. `what` must not be empty, since an empty match would never
  // advance i.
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
  // The name comes from the notification, so it may match a registered class of another kind; that
  // must not end up as the held request or response.
  if (!c.InheritsFrom(base)) throw EClassNotFound("Class " + name + " not found");
  return c;
}

// Stamps the elapsed milliseconds of the loader into the component's duration on every path.
class DurationStamp {
public:
  explicit DurationStamp(std::uint32_t& field) noexcept : field_(field), start_(GetTickCount()) {
    field_ = start_;
  }
  // Unsigned subtraction stays right when the tick counter wraps once: a start of 0xFFFFFFF0 and
  // an end of 0x10 give 32.
  ~DurationStamp() { field_ = GetTickCount() - start_; }
  DurationStamp(const DurationStamp&) = delete;
  DurationStamp& operator=(const DurationStamp&) = delete;

private:
  std::uint32_t& field_;
  std::uint32_t start_;
};

}  // namespace

TCustomeBayTrading::TCustomeBayTrading(TComponent* owner) : TeBayService(owner, kTradingServiceRow) {}

bool TCustomeBayTrading::MakeDaCall() {
  if (FRequest != nullptr && FRequest->InheritsFrom(TeBayT_EPSRequestType::Meta))
    return makePictureUpload();
  return TeBayService::MakeDaCall();
}

// Each step runs only if the one before it succeeded, and FSuccess is set only after the reply has
// yielded a URL. An abort before the exchange returns false with FErr still cleared.
bool TCustomeBayTrading::makePictureUpload() {
  FRequestType = "EPS";
  if (FAbort.load()) return false;
  setLUMOError(FErr, 0);
  // The static_cast below relies on this check; MakeDaCall has already checked the request's
  // class.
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
  if (!Exchange(FeBaySession->getEPSURL())) return false;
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
    // The inner scope closes the file before the form is built and sent.
    std::string picture;
    {
      TFileStream file(fileName, fmOpenRead);
      picture = file.ReadAll();
    }
    std::string form = pictureForm(boundary, picture);
    if (FAbort.load()) return false;
    Body.Assign(form);
    // The header must name the same boundary that separates the parts in the body.
    Headers.Add("Content-Type: multipart/form-data; boundary=" + boundary);
    return true;
  } catch (const std::exception& e) {
    setLUMOError(FErr, 10, e.what());
    return false;
  }
}

bool TCustomeBayTrading::HTTPResponseToEPS(TeBayT_EPSResponseType& Response, TMemoryStream& Reply) {
  try {
    // The parsing error is set in advance, so the early returns below need not set it; success
    // clears it and a service error overwrites it.
    setLUMOError(FErr, 10, "EPS Response parsing Error");
    Reply.SetPosition(0);
    // Clearing the URL first keeps an earlier upload's address from surviving a failed reply.
    Response.Picture()->URL()->SetW3CValue("");
    const std::string_view text = Reply.View();
    std::string value;
    // An empty error text marks success. Otherwise `pObj.error = "Bad file";` ends as "EPS
    // Response Error: Bad file".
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

// Returns the call name, or an empty string with the held objects unchanged when the body tags or
// the first element cannot be found. The body tags are matched as literal text, so the prefix must
// be soapenv.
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
  // Attributes after the first blank are not part of the element name.
  if (const auto blank = name.find(' '); blank != std::string_view::npos)
    name = name.substr(0, blank);

  // The dots anchor the match to the end of the name: GetItemResponse becomes GetItemResponse...,
  // then TeBayT_GetItemResponse and TeBayT_GetItemRequest. A name without that ending keeps its
  // dots in the lookup.
  const std::string dotted = std::string(name) + "...";
  const std::string responseName = "TeBayT_" + replaceAllNoCase(dotted, "Response...", "Response");
  const std::string requestName = "TeBayT_" + replaceAllNoCase(dotted, "Response...", "Request");

  // Both classes are resolved and checked before anything held is let go.
  const TMetaClass& requestClass = tradingClass(requestName, TeBayT_AbstractRequestType::Meta);
  const TMetaClass& responseClass = tradingClass(responseName, TeBayT_AbstractResponseType::Meta);

  // The old object is detached before it is deleted, so the field never points at freed memory,
  // even if creating its successor raises. Only objects owned by this component are deleted;
  // others stay with their owner.
  TXWSDLClass* old = FRequest;
  SetHeld(FRequest, nullptr);
  if (old != nullptr && old->Owner() == this) delete old;
  SetHeld(FRequest, CreateAs<TXWSDLClass>(requestClass, this));
  old = FResponse;
  SetHeld(FResponse, nullptr);
  if (old != nullptr && old->Owner() == this) delete old;
  SetHeld(FResponse, CreateAs<TXWSDLClass>(responseClass, this));

  {
    TLUMOXml xml;
    // Only the response is filled from the XML; the request stays as newly created. If parsing
    // raises, the new pair is already held.
    xml.XWSDLObjectFromWideString(*FResponse, s);
  }

  std::string result(name);
  if (const auto r = result.find("Response"); r != std::string::npos) result.erase(r, 8);
  return result;
}

std::string TCustomeBayTrading::InitFromEbayNotificationXML(TStream& XMLStream) {
  // Checked here too, so that a busy component leaves the stream unread.
  RaiseBusy();
  std::string text;
  {
    // The COM scope is declared before the parser and so outlives it. Both are gone before the
    // text overload opens its own, and the duration stamped there leaves out this stream read.
    TComScope com;
    TLUMOXml xml;
    XMLStream.SetPosition(0);
    text = xml.XMLStreamToWideString(XMLStream, true);
  }
  return InitFromEbayNotificationXML(text);
}

}  // namespace lumo
