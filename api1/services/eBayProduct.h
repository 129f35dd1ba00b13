#pragma once
// The Product component: the engine with one call property per Product call.
//
//   TeBayProduct product(nullptr);
//   product.Session()->setAppID(...);                         // and ProductUrl
//   product.getProductDetails().Request()->productDetailsRequest()->New()
//       ->productIdentifier()->ePID()->SetW3CValue("83414");
//   if (product.Call()) ... product.getProductDetails().Response()->product() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes, freeing the ones of another call (also objects the
// application assigned itself), and answers them typed.
#include "api1/services/eBayProductIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayProduct.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, P, TeBayP_BaseServiceRequest, TeBayP_BaseServiceResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(P, Name, Req, Resp)
#include "gen/product/ProductCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayProduct)

class LUMO_API1_API TeBayProduct : public TCustomeBayProduct {
  LUMO_COMPONENT(TeBayProduct, TCustomeBayProduct)
  LUMO_SERVICE_COMPONENT(TeBayProduct, TCustomeBayProduct, TeBayP_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
  // getProductCompatibilities answers a TeBayP_getProductCompatibilitiesResponse, the child of
  // TeBayP_GetProductCompatiblitiesResponse, which it replaces when that is held.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(P, Name, Req, Resp)
#include "gen/product/ProductCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
