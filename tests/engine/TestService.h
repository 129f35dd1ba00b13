#pragma once
// A small service for engine tests: a request and a response class laid out as generated
// schema classes are, and an adapter that writes the request through the XML engine, sends it
// through the configured transport and reads the reply with the real XML reader.
#include <functional>

#include "core/engine/eBay.h"
#include "core/model/xWSDLIntf.h"

namespace lumo::test {

class TEng_string : public TXWSDLString {
  LUMO_SCHEMA_CLASS(TEng_string, TXWSDLString)
};

class TEng_EchoRequestType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TEng_EchoRequestType, TXWSDLClass)
  TEng_string* Text() const { return static_cast<TEng_string*>(child(0)); }
};

class TEng_EchoResponseType : public TXWSDLClass {
  LUMO_SCHEMA_CLASS(TEng_EchoResponseType, TXWSDLClass)
  TEng_string* Ack() const { return static_cast<TEng_string*>(child(0)); }
  TEng_string* Text() const { return static_cast<TEng_string*>(child(1)); }
};

// The steps of MakeDaCall a test can hook, in order.
enum class EchoStep { Begin, Built, Exchanged, Read };

class TTestService : public TeBay {
  LUMO_COMPONENT(TTestService, TeBay)
public:
  explicit TTestService(TComponent* owner);
  ~TTestService() override;

  std::string GetAPIVersion() const override { return "1293"; }

  // Makes a request and a response owned by the component (with the text to echo).
  void NewEcho(const std::string& text);
  TXWSDLClass* Request() const;
  void SetRequest(TXWSDLClass* r);
  TXWSDLClass* Response() const;
  void SetResponse(TXWSDLClass* r);
  void SetOnSuccess(TeBay_Event e);
  void SetOnError(TeBay_Event e);

  TeBayHTTPLayer* Layer() const noexcept { return FHTTPLayer; }
  bool Success() const noexcept { return FSuccess; }
  bool Aborting() const noexcept { return FAbort.load(); }
  // Called at each step on the thread of the call (set before the call starts).
  std::function<void(TTestService&, EchoStep)> OnStep;
  // Called after the adapter's last check of the abort flag, just before it answers.
  std::function<void(TTestService&)> AfterLastCheck;

protected:
  bool MakeDaCall() override;
  bool IsSessionValid() override;
};

// Registers the classes and the test transport (once).
void RegisterEngineTestClasses();

}  // namespace lumo::test
