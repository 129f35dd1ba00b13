#pragma once
// What the client-alert tests share: the component with its protected steps and state in
// reach, a session for the loopback server, and a request class of the tests' own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "api1/exchange/eBayClientAlert.h"
#include "core/engine/LUMOError.h"
#include "platform/Messages.h"

namespace lumo {

// The ASCII text in UTF-16LE with its byte-order mark, as a JSON reply may come.
inline std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// A request that holds a record directly, which a query cannot carry.
class TeBayCA_ProbeRequest : public TeBayCA_AbstractRequestType {
  LUMO_SCHEMA_CLASS(TeBayCA_ProbeRequest, TeBayCA_AbstractRequestType)
  TeBayCA_ClientAlertsItemType* Item() const { return static_cast<TeBayCA_ClientAlertsItemType*>(child(1)); }
};

namespace test {

class AlertProbe : public TeBayClientAlert {
public:
  using TeBayClientAlert::TeBayClientAlert;
  using TCustomeBayClientAlert::AbstractRequestTypeToHTTPRequest;
  using TCustomeBayClientAlert::HTTPResponseToAbstractResponseType;

  TLUMOError& err() { return FErr; }
  std::atomic<bool>& abortFlag() { return FAbort; }
  TMemoryStream& xmlRequest() { return *FXMLRequestStream; }
  TMemoryStream& xmlResponse() { return *FXMLResponseStream; }
  TeBayHTTPLayer* layer() const { return FHTTPLayer; }
  TXWSDLClass*& rawRequest() { return FRequest; }
  TXWSDLClass*& rawResponse() { return FResponse; }
  TeBayCA_Abstract_function* function() const { return FeBayFunction; }
};

// The record setLUMOError makes of entry `index`.
inline TLUMOError entry(int index, const std::string& detail = {}, const std::string& code = {}) {
  TLUMOError e;
  setLUMOError(e, index, detail, code);
  return e;
}

inline std::string describe(const TLUMOError& e) {
  return std::to_string(e.EType) + " / " + e.ECode + " / " + e.EStr;
}

// Dispatches this thread's messages until `done` holds, for at most ten seconds.
inline bool pumpUntil(const std::function<bool()>& done) {
  const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > stop) return false;
    ProcessMessages(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace test
}  // namespace lumo
