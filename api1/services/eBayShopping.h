#pragma once
// The Shopping component: the engine with one call property per Shopping call.
//
//   TeBayShopping shopping(nullptr);
//   shopping.Session()->setAppID(...);                        // and ShoppingUrl
//   shopping.GetSingleItem().Request()->ItemID()->SetW3CValue("221180926463");
//   if (shopping.Call()) ... shopping.GetSingleItem().Response()->Item() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes, freeing the ones of another call (also objects the
// application assigned itself), and answers them typed.
#include "api1/services/eBayShoppingIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayShopping.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, S, TeBayS_AbstractRequestType, TeBayS_AbstractResponseType)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(S, Name, Req, Resp)
#include "gen/shopping/ShoppingCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayShopping)

class LUMO_API1_API TeBayShopping : public TCustomeBayShopping {
  LUMO_COMPONENT(TeBayShopping, TCustomeBayShopping)
  LUMO_SERVICE_COMPONENT(TeBayShopping, TCustomeBayShopping, TeBayS_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(S, Name, Req, Resp)
#include "gen/shopping/ShoppingCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
