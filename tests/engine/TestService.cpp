/*
 * Describes three small schema classes and implements a service that sends an echo request through
 * the scripted test transport. RegisterEngineTestClasses must run first, because the constructor
 * picks the transport by its class name. NewEcho then supplies the request and response objects,
 * and MakeDaCall turns the request into XML, posts it and reads the reply into the response. Hooks
 * between these stages let a test act or abort at a known point.
 */
#include "tests/engine/TestService.h"

#include <mutex>

#include "core/model/uLUMOMSXML3.h"
#include "tests/engine/TestTransport.h"

namespace lumo::test {

namespace {
const PropInfo kRequest[] = {{"Text", &TEng_string::Meta, false}};
// The order fixes the child indexes used by the accessors: Ack is child 0 and Text is child 1.
const PropInfo kResponse[] = {{"Ack", &TEng_string::Meta, false}, {"Text", &TEng_string::Meta, false}};
constexpr std::string_view kNamespace = "urn:lumo:test";
}  // namespace

const ClassInfo TEng_string::Meta{
    {"TEng_string", &TXWSDLString::Meta, &schemaCreate<TEng_string>}, 19900, SchemaKind::Builtin, {}, 0, {},
    false, nullptr};
const ClassInfo TEng_EchoRequestType::Meta{
    {"TEng_EchoRequestType", &TXWSDLClass::Meta, &schemaCreate<TEng_EchoRequestType>}, 19901, SchemaKind::Record,
    kRequest, 0, {}, false, nullptr};
const ClassInfo TEng_EchoResponseType::Meta{
    {"TEng_EchoResponseType", &TXWSDLClass::Meta, &schemaCreate<TEng_EchoResponseType>}, 19902,
    SchemaKind::Record, kResponse, 0, {}, false, nullptr};

LUMO_COMPONENT_IMPL(TTestService, TeBay)

void RegisterEngineTestClasses() {
  // Makes repeated calls harmless, so each test's set-up can call this.
  static std::once_flag once;
  std::call_once(once, [] {
    TXWSDLClass::RegisterClass(TEng_string::Meta);
    TXWSDLClass::RegisterClass(TEng_EchoRequestType::Meta);
    TXWSDLClass::RegisterClass(TEng_EchoResponseType::Meta);
    TeBayTestHTTPLayer::Register();
  });
}

TTestService::TTestService(TComponent* owner) : TeBay(owner) {
  if (FeBayHTTP) FeBayHTTP->SetHTTPLayerClass("TeBayTestHTTPLayer");
  if (FeBaySession) {
    FeBaySession->setAppID("app");
    FeBaySession->setTradingUrl("http://test.invalid/echo");
  }
}

// Called here, while the object is still a TTestService; in the base destructor its overrides
// would no longer be reached.
TTestService::~TTestService() { BeforeDestruction(); }

void TTestService::NewEcho(const std::string& text) {
  RaiseBusy();
  // Pointers obtained earlier from Request() or Response() dangle after this.
  delete FRequest;
  delete FResponse;
  auto* req = new TEng_EchoRequestType(this);
  req->Text()->SetValue(text);
  FRequest = req;
  FResponse = new TEng_EchoResponseType(this);
}

TXWSDLClass* TTestService::Request() const {
  RaiseBusy();
  return FRequest;
}
void TTestService::SetRequest(TXWSDLClass* r) {
  RaiseBusy();
  // Only the pointer changes. The former request is not freed, and a later NewEcho deletes the one
  // set here.
  FRequest = r;
}
TXWSDLClass* TTestService::Response() const {
  RaiseBusy();
  return FResponse;
}
void TTestService::SetResponse(TXWSDLClass* r) {
  RaiseBusy();
  FResponse = r;
}
void TTestService::SetOnSuccess(TeBay_Event e) {
  RaiseBusy();
  FOnSuccess = std::move(e);
}
void TTestService::SetOnError(TeBay_Event e) {
  RaiseBusy();
  FOnError = std::move(e);
}

bool TTestService::IsSessionValid() {
  return FeBaySession && !FeBaySession->getAppID().empty() && !FeBaySession->getTradingUrl().empty();
}

bool TTestService::MakeDaCall() {
  auto step = [&](EchoStep s) {
    if (OnStep) OnStep(*this, s);
    // The flag is read after the hook, so a hook that aborts stops the call at that same step.
    return !FAbort.load();
  };
  if (!step(EchoStep::Begin)) return false;
  FRequestType = "Echo";
  TeBayHTTPLayer& layer = *FHTTPLayer;
  try {
    TLUMOXml xml;
    TLUMORequestCredentials creds{FeBaySession->getOAuth(), FeBaySession->getToken()};
    xml.GenericRequestObjectToXMLRequestStream(kNamespace, creds, *FRequest, FRequestType.get(), *FXMLRequestStream,
                                               nullptr, &FAbort);
  } catch (const Exception& e) {
    return setLUMOError(FErr, 13, e.Message());
  }
  // Writing moved the position, so the stream is rewound before it is copied.
  FXMLRequestStream->SetPosition(0);
  layer.getRequestStream()->CopyFrom(*FXMLRequestStream, 0);
  layer.getRequestHeaderList()->Add("X-TEST-CALL: Echo");
  layer.getRequestHeaderList()->Add("X-TEST-APP: " + FeBaySession->getAppID());
  if (!step(EchoStep::Built)) return false;
  if (!layer.Call(FeBaySession->getTradingUrl(), "POST", FeBayHTTP->GetCompression(), FeBayHTTP->GetTimeOut(),
                  FeBayHTTP->GetRetries(), FErr, &FAbort))
    return false;
  if (!step(EchoStep::Exchanged)) return false;
  FXMLResponseStream->LoadFromStream(*layer.getResponseStream());
  try {
    TLUMOXml xml;
    FXMLResponseStream->SetPosition(0);
    xml.XMLStreamToXWSDLObject(*FResponse, *FXMLResponseStream, &FAbort);
  } catch (const Exception&) {
    return setLUMOError(FErr, 4);
  }
  if (!step(EchoStep::Read)) return false;
  // The cast is unchecked: a response given to SetResponse must be of this class.
  auto* resp = static_cast<TEng_EchoResponseType*>(FResponse);
  // A reply without an Ack, or with one other than exactly "Success", ends with error 5.
  FSuccess = !resp->Ack()->IsNull() && resp->Ack()->GetValue() == "Success";
  if (!FSuccess) setLUMOError(FErr, 5);
  if (AfterLastCheck) AfterLastCheck(*this);
  return FSuccess;
}

}  // namespace lumo::test
