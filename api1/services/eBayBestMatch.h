#pragma once
// The BestMatch component: the engine with one call property per BestMatch call.
//
//   TeBayBestMatch bm(nullptr);
//   bm.Session()->setBestMatchUrl(...);                       // global id, token, URL
//   bm.findBestMatchItemDetailsByKeywords().Request()->keywords()->SetW3CValue("ipod");
//   if (bm.Call()) ... bm.findBestMatchItemDetailsByKeywords().Response()->searchResult() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes (freeing the ones of another call) and answers them.
#include "api1/services/eBayBestMatchIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayBestMatch.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, BM, TeBayBM_BaseServiceRequest, TeBayBM_BaseServiceResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(BM, Name, Req, Resp)
#include "gen/bestmatch/BestMatchCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayBestMatch)

class LUMO_API1_API TeBayBestMatch : public TCustomeBayBestMatch {
  LUMO_COMPONENT(TeBayBestMatch, TCustomeBayBestMatch)
  LUMO_SERVICE_COMPONENT(TeBayBestMatch, TCustomeBayBestMatch, TeBayBM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(BM, Name, Req, Resp)
#include "gen/bestmatch/BestMatchCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
