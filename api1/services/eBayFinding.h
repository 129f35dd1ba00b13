#pragma once
// The Finding component: the engine with one call property per Finding call.
//
//   TeBayFinding finding(nullptr);
//   finding.Session()->setAppID(...);                         // and FindingUrl
//   finding.findItemsByKeywords().Request()->keywords()->SetW3CValue("harry potter");
//   if (finding.Call()) ... finding.findItemsByKeywords().Response()->searchResult() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes, freeing the ones of another call (also objects the
// application assigned itself), and answers them typed.
#include "api1/services/eBayFindingIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayFinding.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, F, TeBayF_BaseServiceRequest, TeBayF_BaseServiceResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(F, Name, Req, Resp)
#include "gen/finding/FindingCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayFinding)

class LUMO_API1_API TeBayFinding : public TCustomeBayFinding {
  LUMO_COMPONENT(TeBayFinding, TCustomeBayFinding)
  LUMO_SERVICE_COMPONENT(TeBayFinding, TCustomeBayFinding, TeBayF_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
  // findItemsByImage and findItemsForFavoriteSearch have none: their request and response
  // classes go to SetRequest and SetResponse directly, as objects made with new (a call
  // property of another call frees them).
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(F, Name, Req, Resp)
#include "gen/finding/FindingCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
