#pragma once
// The ReturnMgt component: the engine with one call property per ReturnMgt call (returns: details,
// refunds, seller and tracking information).
//
//   TeBayReturnMgt c(nullptr);
//   c.Session()->setAppID(...);                               // and the URL, the token
//   c.getReturnDetail().Request()->ReturnId()->id()->SetW3CValue("5000123456");
//   if (c.Call()) ... c.getReturnDetail().Response()->ReturnSummary()->status() ...
//
// Reading Request() or Response() through a call property makes the component hold a request and a
// response of that call's classes (freeing the ones of another call) and answers them.
#include "api2/eBayReturnMgtIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayReturnMgt.
LUMO_SERVICE_FUNCTION(LUMO_API2_API, RM, TeBayRM_BaseRequest, TeBayRM_BaseResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(RM, Name, Req, Resp)
#include "gen/returnmgt/ReturnMgtCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayReturnMgt)

class LUMO_API2_API TeBayReturnMgt : public TCustomeBayReturnMgt {
  LUMO_COMPONENT(TeBayReturnMgt, TCustomeBayReturnMgt)
  LUMO_SERVICE_COMPONENT(TeBayReturnMgt, TCustomeBayReturnMgt,
                         TeBayRM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(RM, Name, Req, Resp)
#include "gen/returnmgt/ReturnMgtCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
