#pragma once
// The Merchandising component: the engine with one call property per Merchandising call.
//
//   TeBayMerchandising m(nullptr);
//   m.Session()->setMerchandisingUrl(...);                    // application id, global id, URL
//   m.getMostWatchedItems().Request()->maxResults()->SetW3CValue("3");
//   if (m.Call()) ... m.getMostWatchedItems().Response()->itemRecommendations() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes (freeing the ones of another call) and answers them.
#include "api1/services/eBayMerchandisingIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayMerchandising.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, M, TeBayM_BaseServiceRequest, TeBayM_BaseServiceResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(M, Name, Req, Resp)
#include "gen/merchandising/MerchandisingCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayMerchandising)

class LUMO_API1_API TeBayMerchandising : public TCustomeBayMerchandising {
  LUMO_COMPONENT(TeBayMerchandising, TCustomeBayMerchandising)
  LUMO_SERVICE_COMPONENT(TeBayMerchandising, TCustomeBayMerchandising, TeBayM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(M, Name, Req, Resp)
#include "gen/merchandising/MerchandisingCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
