#pragma once
// What the Trading tests share: a component that opens its protected steps and state, a
// filled session and a few schema classes of the tests' own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "api1/trading/eBayTrading.h"
#include "tests/support/FreeWatcher.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/MessagePump.h"

namespace lumo::test {

// The Trading component with its protected steps and state in reach.
class TradingProbe : public TeBayTrading {
public:
  using TeBayTrading::TeBayTrading;
  using TCustomeBayTrading::AbstractRequestTypeToHTTPRequest;
  using TCustomeBayTrading::EPSToHTTPRequest;
  using TCustomeBayTrading::HTTPResponseToAbstractResponseType;
  using TCustomeBayTrading::HTTPResponseToEPS;

  TLUMOError& err() { return FErr; }
  bool success() const { return FSuccess; }
  std::atomic<bool>& abortFlag() { return FAbort; }
  void setRequestType(std::string_view v) { FRequestType = v; }
  TMemoryStream& xmlRequest() { return *FXMLRequestStream; }
  TMemoryStream& xmlResponse() { return *FXMLResponseStream; }
  TeBayT_Abstract_function* function() const { return FeBayFunction; }
  TXWSDLClass*& rawRequest() { return FRequest; }
  TXWSDLClass*& rawResponse() { return FResponse; }
};

struct SessionKeys {
  std::string oauth;
  std::string token = "TOKEN-abc";
  std::int32_t siteID = 0;
  std::string devID = "dev-1", appID = "app-2", certID = "cert-3";
  std::string tradingUrl = "http://127.0.0.1:9/ws/api.dll";
  std::string epsUrl = "http://127.0.0.1:9/eps";
};

inline void fill(TeBaySession& s, const SessionKeys& k) {
  s.setOAuth(k.oauth);
  s.setToken(k.token);
  s.setSiteID(k.siteID);
  s.setDevID(k.devID);
  s.setAppID(k.appID);
  s.setCertID(k.certID);
  s.setTradingUrl(k.tradingUrl);
  s.setEPSURL(k.epsUrl);
}

}  // namespace lumo::test

namespace lumo {

// Schema classes of the tests' own, with class IDs no service uses.
// A descendant of a per-call request class, as an application may declare one.
class TeBayT_ProbeGetItemRequest : public TeBayT_GetItemRequest {
  LUMO_SCHEMA_CLASS(TeBayT_ProbeGetItemRequest, TeBayT_GetItemRequest)
};
// A descendant of the picture-upload request.
class TeBayT_ProbeEPSRequest : public TeBayT_EPSRequestType {
  LUMO_SCHEMA_CLASS(TeBayT_ProbeEPSRequest, TeBayT_EPSRequestType)
};
// A registered pair whose "response" is no Trading response: a notification naming it is
// refused.
class TeBayT_ProbeRequest : public TeBayT_AbstractRequestType {
  LUMO_SCHEMA_CLASS(TeBayT_ProbeRequest, TeBayT_AbstractRequestType)
};
class TeBayT_ProbeResponse : public TeBayT_ErrorType {
  LUMO_SCHEMA_CLASS(TeBayT_ProbeResponse, TeBayT_ErrorType)
};

namespace test {
// Registers the classes above by name (once).
void RegisterProbeClasses();
}  // namespace test

}  // namespace lumo
