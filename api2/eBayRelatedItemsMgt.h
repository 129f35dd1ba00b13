#pragma once
// The RelatedItemsMgt component: the engine with one call property per RelatedItemsMgt call
// (bundles of related products).
//
//   TeBayRelatedItemsMgt c(nullptr);
//   c.Session()->setAppID(...);                               // and the URL, the token
//   c.getBundles().Request()->bundleID()->New()->SetW3CValue("12345");
//   if (c.Call()) ... c.getBundles().Response()->bundle() ...
//
// Reading Request() or Response() through a call property makes the component hold a request and a
// response of that call's classes (freeing the ones of another call) and answers them.
#include "api2/eBayRelatedItemsMgtIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayRelatedItemsMgt.
LUMO_SERVICE_FUNCTION(LUMO_API2_API, RIM, TeBayRIM_BaseRequest, TeBayRIM_BaseResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(RIM, Name, Req, Resp)
#include "gen/relateditemsmgt/RelatedItemsMgtCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayRelatedItemsMgt)

class LUMO_API2_API TeBayRelatedItemsMgt : public TCustomeBayRelatedItemsMgt {
  LUMO_COMPONENT(TeBayRelatedItemsMgt, TCustomeBayRelatedItemsMgt)
  LUMO_SERVICE_COMPONENT(TeBayRelatedItemsMgt, TCustomeBayRelatedItemsMgt,
                         TeBayRIM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(RIM, Name, Req, Resp)
#include "gen/relateditemsmgt/RelatedItemsMgtCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
