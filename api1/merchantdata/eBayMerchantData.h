#pragma once
// The merchant-data component. It has no call properties: the application puts a request of
// one call into Request and a response of the same call into Response, then runs Call or Start.
//
//   TeBayMerchantData md(nullptr);
//   auto* rq = new TeBayMD_AddFixedPriceItemRequest(&md);  // owned by md, freed with it
//   rq->Item()->SKU()->SetW3CValue("A-1");
//   md.SetRequest(rq);
//   md.SetResponse(new TeBayMD_AddFixedPriceItemResponse(&md));
//   md.Call();
//
// The component frees the request and the response it holds, whoever made them: when the
// request switcher below needs other classes, and in Clear. At its destruction it frees only
// the objects it owns. So a held object is made with new, never on the stack, and is not used
// after one of those steps; made with the component as owner, it needs no other care.
// SetRequest and SetResponse free nothing: the object held before stays where it was. An
// object its owner frees first leaves the slot empty.
#include "api1/merchantdata/eBayMerchantDataIntf.h"

namespace lumo {

// The request switcher: getRequestAs / getResponseAs make the component hold a request and a
// response of the asked classes, freeing held objects of other classes whoever made them; the
// objects it makes are owned by the component.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, MD, TeBayMD_AbstractRequestType, TeBayMD_AbstractResponseType)

LUMO_SERVICE_EVENT(TeBayMerchantData)

class LUMO_API1_API TeBayMerchantData : public TCustomeBayMerchantData {
  LUMO_COMPONENT(TeBayMerchantData, TCustomeBayMerchantData)
  LUMO_SERVICE_COMPONENT(TeBayMerchantData, TCustomeBayMerchantData, TeBayMD_Abstract_function)
};

}  // namespace lumo
