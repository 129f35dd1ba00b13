#pragma once
// The merchant-data component. It has no call properties: the application puts a request of
// one call into Request and a response of the same call into Response, then runs Call or Start.
//
//   TeBayMerchantData md(nullptr);
//   TeBayMD_AddFixedPriceItemRequest rq(nullptr);
//   TeBayMD_AddFixedPriceItemResponse rs(nullptr);
//   rq.Item()->SKU()->SetW3CValue("A-1");
//   md.SetRequest(&rq);
//   md.SetResponse(&rs);
//   md.Call();
#include "api1/merchantdata/eBayMerchantDataIntf.h"

namespace lumo {

// The request switcher: getRequestAs / getResponseAs make the component hold a request and a
// response of the asked classes, freeing held objects of other classes.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, MD, TeBayMD_AbstractRequestType, TeBayMD_AbstractResponseType)

LUMO_SERVICE_EVENT(TeBayMerchantData)

class LUMO_API1_API TeBayMerchantData : public TCustomeBayMerchantData {
  LUMO_COMPONENT(TeBayMerchantData, TCustomeBayMerchantData)
  LUMO_SERVICE_COMPONENT(TeBayMerchantData, TCustomeBayMerchantData, TeBayMD_Abstract_function)
};

}  // namespace lumo
