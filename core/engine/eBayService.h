#pragma once
// The service kit: every XML service engine is TeBayService plus one constant row of data.
//
// An engine (in an API library) is a row and a class:
//
//   inline constexpr TeBayServiceRow kFindingRow{
//       TLUMOXmlService::Finding, TeBayHeaderSet::SoaAppName, "1.13.0",
//       &TeBaySession::getFindingUrl, snAppID, TeBayErrorStyle::ErrorMessage,
//       &TeBayF_BaseServiceRequest::Meta, &TeBayF_BaseServiceResponse::Meta};
//
//   LUMO_SERVICE_EVENT(TCustomeBayFinding)      // TCustomeBayFinding_Event
//   class LUMO_API1_API TCustomeBayFinding : public TeBayService {
//     LUMO_COMPONENT(TCustomeBayFinding, TeBayService)
//     LUMO_SERVICE_ENGINE(TCustomeBayFinding, TeBayF_BaseServiceRequest, TeBayF_BaseServiceResponse)
//   public:
//     explicit TCustomeBayFinding(TComponent* owner) : TeBayService(owner, kFindingRow) {}
//   };
//
// and its component is the engine with one call object and one property per call:
//
//   LUMO_SERVICE_FUNCTION(LUMO_API1_API, F, TeBayF_BaseServiceRequest, TeBayF_BaseServiceResponse)
//   #define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(F, Name, Req, Resp)
//   #include "gen/finding/FindingCalls.inc"
//   #undef LUMO_SCHEMA_CALL
//   LUMO_SERVICE_EVENT(TeBayFinding)
//   class LUMO_API1_API TeBayFinding : public TCustomeBayFinding {
//     LUMO_COMPONENT(TeBayFinding, TCustomeBayFinding)
//     LUMO_SERVICE_COMPONENT(TeBayFinding, TCustomeBayFinding, TeBayF_Abstract_function)
//   public:
//   #define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(F, Name, Req, Resp)
//   #include "gen/finding/FindingCalls.inc"
//   #undef LUMO_SCHEMA_CALL
//   };
//
// with, in one source file, LUMO_COMPONENT_IMPL for both classes and
// LUMO_SERVICE_FUNCTION_IMPL(F).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/engine/eBay.h"
#include "core/model/uLUMOMSXML3.h"
#include "core/model/xWSDLIntf.h"
#include "platform/Component.h"
#include "platform/Exceptions.h"
#include "platform/Export.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

namespace lumo {

// The header lines a service sends before the content lines.
enum class TeBayHeaderSet : std::uint8_t {
  Trading,        // X-EBAY-API, Trading's set
  Shopping,       // X-EBAY-API, Shopping's set (IAF-TOKEN when OAuth, else APP-ID)
  MerchantData,   // X-EBAY-API, merchant-data set (APP-ID always, never the OAuth token)
  SoaAppName,     // X-EBAY-SOA, application-name variant
  SoaToken,       // X-EBAY-SOA, token variant
  SoaConsumerId,  // X-EBAY-SOA, consumer-id variant ("EBAY-SOA-CONSUMER-ID", no X-)
  None,           // no service headers (a GET with a query)
};

// Where the reply rule finds the acknowledgement and the first error entry.
enum class TeBayErrorStyle : std::uint8_t {
  Errors,        // Ack; Errors[0].ErrorCode (code) and ShortMessage (message)
  ErrorsLong,    // Ack; Errors[0].ErrorCode (code) and LongMessage (message)
  ErrorMessage,  // ack; errorMessage.error[0].errorId (code) and message (message). errorId
                 // is read as an optional sign and decimal digits ("007" gives "7"); any
                 // other text counts as no code.
};

// Session values IsSessionValid requires besides the row's URL, each non-empty as it is.
enum TeBaySessionNeed : std::uint32_t {
  snDevID = 1,
  snAppID = 2,
  snCertID = 4,
  snToken = 8,
  snGlobalID = 16,
  snEPSURL = 32,
};

// What one service engine is: no code, only data.
struct TeBayServiceRow {
  TLUMOXmlService Writer;                    // the request writer, and with it the namespace
  TeBayHeaderSet Headers;                    // SOA sets also lower-case the call name's first letter
  const char* Version;                       // GetAPIVersion's text. The SOA sets send this text
                                             // itself; the X-EBAY-API sets send GetAPIVersion(),
                                             // so a derived engine that overrides it changes them
  std::string (TeBaySession::*Url)() const;  // the endpoint's getter
  std::uint32_t Needs;                       // TeBaySessionNeed bits
  TeBayErrorStyle Errors;
  const TMetaClass* RequestBase;   // the engine's Request type; another class is entry 13, nothing sent
  const TMetaClass* ResponseBase;  // the engine's Response type
};

class TeBayServiceFunction;

// `held` seen as an object of `cls`: nil stays nil, an object of another class raises
// EInvalidCast ("Invalid class typecast").
LUMO_CORE_API TXWSDLClass* CheckedAs(TXWSDLClass* held, const TMetaClass& cls);

// The base of every XML service engine TCustomeBay<Service>.
class LUMO_CORE_API TeBayService : public TeBay {
  LUMO_COMPONENT(TeBayService, TeBay)
public:
  ~TeBayService() override;

  // The row's Version.
  std::string GetAPIVersion() const override;
  // A session is linked, and the row's URL and every value the row needs are non-empty
  // (untrimmed).
  bool IsSessionValid() override;
  const TeBayServiceRow& ServiceRow() const noexcept { return FRow; }

protected:
  // The engine keeps a reference to `row`: a constant at namespace scope.
  TeBayService(TComponent* owner, const TeBayServiceRow& row);

  // One XML call: the held objects' classes checked against the row, the request built,
  // POSTed to the row's URL, the reply read and judged. The abort flag is checked between
  // the steps.
  bool MakeDaCall() override;

  // The steps, for engines with branches of their own.
  //
  // Writes the request document into XMLRequest and fills the header list and the body
  // ("Content-Type: text/xml" and the document, or multipart/form-data with the parts "XML"
  // and "DATA" and a Content-Length when the request has byte content). False, with entry 13
  // and all three emptied, when the request cannot be built; a header value from the session
  // that holds CR, LF or NUL is refused so, naming the header, never the value. FRequestType
  // holds the call name afterwards, also after a failure.
  bool AbstractRequestTypeToHTTPRequest(const TXWSDLClass& Request, TMemoryStream& XMLRequest,
                                        TStringList& Headers, TMemoryStream& Body);
  // Clears Response, copies the raw reply onto XMLResponse, reads Reply into Response and
  // applies the reply rule; the outcome of the call. A reply that cannot be read is entry 4,
  // with Response cleared and both streams emptied.
  bool HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                          TXWSDLClass& Response);
  // The frame of a request step, for engines with branches of their own: false at once when
  // aborted; COM around it; the three buffers emptied before `build` runs; an exception from it
  // is entry 13 with its message, and the buffers are emptied again.
  bool RequestStep(TMemoryStream& XMLRequest, TStringList& Headers, TMemoryStream& Body,
                   const std::function<bool()>& build);
  // A reply that cannot be read: entry 4, FSuccess false, Response cleared, both streams emptied.
  bool ReplyUnreadable(TMemoryStream& Reply, TMemoryStream& XMLResponse, TXWSDLClass& Response);
  // The transport's exchange with the HTTP settings, the error record and the abort flag;
  // false when it fails or the call was aborted.
  bool Exchange(const std::string& Url, const std::string& Method = "POST");

  // The text after the class name's first '_', cut before the first "Request" in it (empty
  // when none follows); with lowerFirst its first letter A-Z lower-cased.
  static std::string CallNameOf(std::string_view requestClassName, bool lowerFirst);
  // The call name of a request for this row (lower-cased first letter for the X-EBAY-SOA sets).
  std::string CallNameFor(const TXWSDLClass& Request) const;
  // Adds "name: value". A value holding CR, LF or NUL raises Exception naming the header.
  static void AddHeader(TStringList& headers, std::string_view name, std::string_view value);
  // The row's header lines, in order, read from the session as they are built.
  void AddServiceHeaders(TStringList& headers, const std::string& callName);
  // The acknowledgement and first error entry of a read reply, by the row's style: sets
  // FSuccess and the error record, answers FSuccess. Entry 12 with the call name only when the
  // acknowledgement is null; any text but "Success" and "Warning", a blank one included, fails
  // with the first error entry (entry 5), or leaves the record as it was when there is none.
  bool ApplyReplyRule(TXWSDLClass& Response);
  // The multipart/form-data body: the document as part "XML", the bytes as part "DATA".
  // Peers rely on this framing byte for byte.
  static std::string MultipartBody(std::string_view boundary, std::string_view xml,
                                   std::string_view data);

  // Puts `v` into FRequest or FResponse (`slot`). Every held object is watched, so a slot
  // empties when its object is freed, by whoever frees it.
  void SetHeld(TXWSDLClass*& slot, TXWSDLClass* v);
  void Notification(TComponent* component, TOperation operation) override;

  // A held object seen as T: nil stays nil, an object of another class raises EInvalidCast.
  template <class T>
  static T* HeldAs(TXWSDLClass* held) {
    return static_cast<T*>(CheckedAs(held, T::Meta));
  }
  // The engine's handler fields seen as handlers of component class C; "TeBay is Busy" while
  // a call runs. The engine calls a handler with the component that set it.
  template <class C>
  std::function<void(C*)> TypedEvent(const TeBay_Event& field) const {
    RaiseBusy();
    if (!field) return {};
    return std::function<void(C*)>(field);
  }
  template <class C>
  void SetTypedEvent(TeBay_Event& field, std::function<void(C*)> h) {
    RaiseBusy();
    if (!h) {
      field = nullptr;
      return;
    }
    field = [h = std::move(h)](TeBay* sender) { h(static_cast<C*>(sender)); };
  }

private:
  friend class TeBayServiceFunction;

  const TeBayServiceRow& FRow;
};

// The component's one call object. It holds nothing: it reaches the request and response
// through its owner's held slots with the owner's busy and class checks, so every step is
// refused while a call runs.
class LUMO_CORE_API TeBayServiceFunction : public TComponent {
  LUMO_COMPONENT(TeBayServiceFunction, TComponent)
public:
  // The owner must be a TeBayService; EInvalidCast otherwise, at first use.
  explicit TeBayServiceFunction(TComponent* owner);
  ~TeBayServiceFunction() override;

protected:
  // Makes the owner's request a RequestClass (or descendant) and its response a
  // ResponseClass: an object of another class is freed, whoever made it, and replaced by a
  // new one owned by the component. The slot is emptied before the new object is made.
  // "TeBay is Busy" while a call runs; EInvalidCast when a held object is not of the
  // engine's request or response type (that object is not freed), or when the classes asked
  // for are not (then nothing changes).
  void RequestResponseClassCheck(const TMetaClass& RequestClass, const TMetaClass& ResponseClass);
  // The check, then the owner's request or response.
  TXWSDLClass* requestAs(const TMetaClass& RequestClass, const TMetaClass& ResponseClass);
  TXWSDLClass* responseAs(const TMetaClass& RequestClass, const TMetaClass& ResponseClass);
  // `p` seen as T: nil stays nil, another class raises EInvalidCast.
  template <class T>
  static T* typedAs(TXWSDLClass* p) {
    return static_cast<T*>(CheckedAs(p, T::Meta));
  }

private:
  TeBayService& service() const;
};

// A call property's typed view of the one call object; it carries no state of its own.
template <class Fn, class Rq, class Rs>
class TeBayCallFunction {
public:
  using RequestClass = Rq;
  using ResponseClass = Rs;

  explicit TeBayCallFunction(Fn& f) noexcept : f_(&f) {}

  Rq* Request() const { return typed<Rq>(f_->getRequestAs(Rq::Meta, Rs::Meta)); }
  Rs* Response() const { return typed<Rs>(f_->getResponseAs(Rq::Meta, Rs::Meta)); }
  Fn& Function() const noexcept { return *f_; }

private:
  template <class T>
  static T* typed(TXWSDLClass* p) {
    return static_cast<T*>(CheckedAs(p, T::Meta));
  }
  Fn* f_;
};

}  // namespace lumo

// At namespace scope: Self##_Event, the handler type of Self's events.
#define LUMO_SERVICE_EVENT(Self) \
  class Self;                    \
  using Self##_Event = std::function<void(Self * Sender)>;

// In the class body of an engine TCustomeBay<S>: the typed Request, Response, OnSuccess and
// OnError, each raising "TeBay is Busy" first while a call runs; reading a held object of
// another class raises EInvalidCast; writing does not free the object held before and does not
// change the new object's owner, and a slot empties when its object is freed. A held object is
// freed, whoever made it, by a call property or switcher that needs other classes and by
// Clear, and at the component's destruction when the component owns it: an object written
// here is made with new, best with the component as owner. Also the destructor, which ends a
// running call before the engine goes.
#define LUMO_SERVICE_ENGINE(Self, RequestT, ResponseT)                                     \
public:                                                                                    \
  ~Self() override { BeforeDestruction(); }                                                \
  RequestT* Request() const {                                                              \
    RaiseBusy();                                                                           \
    return HeldAs<RequestT>(FRequest);                                                     \
  }                                                                                        \
  void SetRequest(RequestT* v) {                                                           \
    RaiseBusy();                                                                           \
    SetHeld(FRequest, v);                                                                  \
  }                                                                                        \
  ResponseT* Response() const {                                                            \
    RaiseBusy();                                                                           \
    return HeldAs<ResponseT>(FResponse);                                                   \
  }                                                                                        \
  void SetResponse(ResponseT* v) {                                                         \
    RaiseBusy();                                                                           \
    SetHeld(FResponse, v);                                                                 \
  }                                                                                        \
  LUMO_SERVICE_EVENTS_(Self)

// In the class body of a component: the events typed with the component, the call object
// FeBayFunction (made in the constructor, freed first in the destructor, after any running
// call ended) and the constructor and destructor.
#define LUMO_SERVICE_COMPONENT(Self, Engine, Function)                                     \
public:                                                                                    \
  explicit Self(::lumo::TComponent* owner) : Engine(owner), FeBayFunction(new Function(this)) {} \
  ~Self() override {                                                                       \
    BeforeDestruction();                                                                   \
    delete FeBayFunction;                                                                  \
    FeBayFunction = nullptr;                                                               \
  }                                                                                        \
  LUMO_SERVICE_EVENTS_(Self)                                                               \
                                                                                           \
protected:                                                                                 \
  Function* FeBayFunction = nullptr;                                                       \
                                                                                           \
public:

#define LUMO_SERVICE_EVENTS_(Self)                                                          \
public:                                                                                    \
  std::function<void(Self*)> OnSuccess() const { return TypedEvent<Self>(FOnSuccess); }    \
  void SetOnSuccess(std::function<void(Self*)> h) { SetTypedEvent<Self>(FOnSuccess, std::move(h)); } \
  std::function<void(Self*)> OnError() const { return TypedEvent<Self>(FOnError); }        \
  void SetOnError(std::function<void(Self*)> h) { SetTypedEvent<Self>(FOnError, std::move(h)); }

// At namespace scope: the service's call-object class TeBay<P>_Abstract_function, whose
// getRequestAs / getResponseAs answer the engine's request and response types.
#define LUMO_SERVICE_FUNCTION(Export, P, RequestBaseT, ResponseBaseT)                        \
  class Export TeBay##P##_Abstract_function : public ::lumo::TeBayServiceFunction {        \
    LUMO_COMPONENT(TeBay##P##_Abstract_function, ::lumo::TeBayServiceFunction)             \
  public:                                                                                  \
    explicit TeBay##P##_Abstract_function(::lumo::TComponent* owner)                      \
        : ::lumo::TeBayServiceFunction(owner) {}                                           \
    RequestBaseT* getRequestAs(const ::lumo::TMetaClass& RequestClass,                     \
                               const ::lumo::TMetaClass& ResponseClass) {                  \
      return typedAs<RequestBaseT>(requestAs(RequestClass, ResponseClass));             \
    }                                                                                      \
    ResponseBaseT* getResponseAs(const ::lumo::TMetaClass& RequestClass,                   \
                                 const ::lumo::TMetaClass& ResponseClass) {                \
      return typedAs<ResponseBaseT>(responseAs(RequestClass, ResponseClass));           \
    }                                                                                      \
  };
// In one source file of the service.
#define LUMO_SERVICE_FUNCTION_IMPL(P) \
  LUMO_COMPONENT_IMPL(TeBay##P##_Abstract_function, ::lumo::TeBayServiceFunction)

// At namespace scope, per call: the per-call view type TeBay<P>_<Name>_function.
#define LUMO_CALL_TYPE(P, Name, Req, Resp) \
  using TeBay##P##_##Name##_function = ::lumo::TeBayCallFunction<TeBay##P##_Abstract_function, Req, Resp>;

// In the component's class body, per call: get_<Name>_function and the property Name();
// they create nothing, check nothing and never raise.
#define LUMO_CALL_PROPERTY(P, Name, Req, Resp)                                             \
  TeBay##P##_##Name##_function get_##Name##_function() const noexcept {                    \
    return TeBay##P##_##Name##_function(*FeBayFunction);                                   \
  }                                                                                        \
  TeBay##P##_##Name##_function Name() const noexcept { return get_##Name##_function(); }
