#pragma once
// The ResolutionCaseMgt component: the engine with one call property per ResolutionCaseMgt call
// (resolution cases: details, refunds, shipping and tracking, escalation and appeal).
//
//   TeBayResolutionCaseMgt c(nullptr);
//   c.Session()->setAppID(...);                               // and the URL, the token
//   c.getEBPCaseDetail().Request()->caseId()->id()->SetW3CValue("5000123456");
//   if (c.Call()) ... c.getEBPCaseDetail().Response()->caseSummary()->status() ...
//
// Reading Request() or Response() through a call property makes the component hold a request and a
// response of that call's classes (freeing the ones of another call) and answers them.
#include "api2/eBayResolutionCaseMgtIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayResolutionCaseMgt.
LUMO_SERVICE_FUNCTION(LUMO_API2_API, RCM, TeBayRCM_BaseRequest, TeBayRCM_BaseResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(RCM, Name, Req, Resp)
#include "gen/resolutioncasemgt/ResolutionCaseMgtCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayResolutionCaseMgt)

class LUMO_API2_API TeBayResolutionCaseMgt : public TCustomeBayResolutionCaseMgt {
  LUMO_COMPONENT(TeBayResolutionCaseMgt, TCustomeBayResolutionCaseMgt)
  LUMO_SERVICE_COMPONENT(TeBayResolutionCaseMgt, TCustomeBayResolutionCaseMgt,
                         TeBayRCM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(RCM, Name, Req, Resp)
#include "gen/resolutioncasemgt/ResolutionCaseMgtCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
