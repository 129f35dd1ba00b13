#pragma once
// The BusinessPoliciesMgt component: the engine with one call property per BusinessPoliciesMgt call
// (payment, return-policy and shipping-policy profiles).
//
//   TeBayBusinessPoliciesMgt c(nullptr);
//   c.Session()->setAppID(...);                               // and the URL, the token
//   c.getSellerProfiles().Request()->includeDetails()->SetW3CValue("true");
//   if (c.Call()) ... c.getSellerProfiles().Response()->paymentProfileList() ...
//
// Reading Request() or Response() through a call property makes the component hold a request and a
// response of that call's classes (freeing the ones of another call) and answers them.
#include "api2/eBayBusinessPoliciesMgtIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayBusinessPoliciesMgt.
LUMO_SERVICE_FUNCTION(LUMO_API2_API, BPM, TeBayBPM_BaseRequest, TeBayBPM_BaseResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(BPM, Name, Req, Resp)
#include "gen/businesspoliciesmgt/BusinessPoliciesMgtCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayBusinessPoliciesMgt)

class LUMO_API2_API TeBayBusinessPoliciesMgt : public TCustomeBayBusinessPoliciesMgt {
  LUMO_COMPONENT(TeBayBusinessPoliciesMgt, TCustomeBayBusinessPoliciesMgt)
  LUMO_SERVICE_COMPONENT(TeBayBusinessPoliciesMgt, TCustomeBayBusinessPoliciesMgt,
                         TeBayBPM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(BPM, Name, Req, Resp)
#include "gen/businesspoliciesmgt/BusinessPoliciesMgtCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
