#pragma once
// The Trading component: the adapter with one call property per Trading call, plus EPS for
// the picture upload.
//
//   TeBayTrading trading(nullptr);
//   trading.Session()->setTradingUrl(...);                  // keys, token, URLs
//   trading.GetItem().Request()->ItemID()->SetW3CValue("110000000001");
//   if (trading.Call()) std::cout << trading.GetItem().Response()->Item()->Title()->GetValue();
//
// Every call property answers a view of the component's one call object. Reading Request()
// or Response() through it makes the component hold a request and a response of that call's
// classes (freeing the ones of another call) and answers them typed.
#include "api1/trading/LUMOAPI.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object. It holds nothing: it reaches the request and response
// through the component's held slots with their busy and class checks, so every step is
// refused while a call runs. Its owner must be a TCustomeBayTrading.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, T, TeBayT_AbstractRequestType, TeBayT_AbstractResponseType)

// The call properties' typed views of the one call object; they carry no state of their own.
LUMO_CALL_TYPE(T, EPS, TeBayT_EPSRequestType, TeBayT_EPSResponseType)
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(T, Name, Req, Resp)
#include "gen/trading/TradingCalls.inc"
#undef LUMO_SCHEMA_CALL

// Raised after a started call, with the component as Sender.
LUMO_SERVICE_EVENT(TeBayTrading)

class LUMO_API1_API TeBayTrading : public TCustomeBayTrading {
  LUMO_COMPONENT(TeBayTrading, TCustomeBayTrading)
  // Published events ("TeBay is Busy" while a call runs) and the call object.
  LUMO_SERVICE_COMPONENT(TeBayTrading, TCustomeBayTrading, TeBayT_Abstract_function)

public:
  // The call properties: EPS, then one per Trading call, in ASCII order of the names. They
  // create nothing, check nothing and never raise.
  LUMO_CALL_PROPERTY(T, EPS, TeBayT_EPSRequestType, TeBayT_EPSResponseType)
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(T, Name, Req, Resp)
#include "gen/trading/TradingCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
