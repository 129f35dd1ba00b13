#pragma once
// The ProductMeta component: the engine with one call property per ProductMeta call.
//
//   TeBayProductMeta meta(nullptr);
//   meta.Session()->setAppID(...);                            // and ProductMetaUrl
//   meta.getCompatibilitySearchNames().Request()->categoryId()->SetW3CValue("33559");
//   if (meta.Call()) ... meta.getCompatibilitySearchNames().Response()->properties() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes, freeing the ones of another call (also objects the
// application assigned itself), and answers them typed. The schema's GetProductSearch*
// request and response classes, the bases of the call classes, have no property.
#include "api1/services/eBayProductMetaIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayProductMeta.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, PM, TeBayPM_BaseServiceRequest, TeBayPM_BaseServiceResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(PM, Name, Req, Resp)
#include "gen/productmeta/ProductMetaCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayProductMeta)

class LUMO_API1_API TeBayProductMeta : public TCustomeBayProductMeta {
  LUMO_COMPONENT(TeBayProductMeta, TCustomeBayProductMeta)
  LUMO_SERVICE_COMPONENT(TeBayProductMeta, TCustomeBayProductMeta, TeBayPM_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(PM, Name, Req, Resp)
#include "gen/productmeta/ProductMetaCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
