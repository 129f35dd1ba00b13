#pragma once
// The client-alert component: the engine with one call property per call.
//
//   TeBayClientAlert alerts(nullptr);
//   alerts.Session()->setAppID(...);                        // and ClientAlertUrl
//   alerts.Login().Request()->ClientAlertsAuthToken()->SetW3CValue(token);
//   if (alerts.Call()) session = alerts.Login().Response()->SessionID()->GetValue();
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's type classes (TeBayCA_LoginRequestType, ...), freeing the ones
// of another call (also objects the application assigned itself), and answers them typed. An
// object of a class derived from the call's, such as TeBayCA_LoginRequest, stays in place.
#include "api1/exchange/eBayClientAlertIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayClientAlert.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, CA, TeBayCA_AbstractRequestType, TeBayCA_AbstractResponseType)

// The call properties' typed views of the one call object.
LUMO_CALL_TYPE(CA, GetPublicAlerts, TeBayCA_GetPublicAlertsRequestType, TeBayCA_GetPublicAlertsResponseType)
LUMO_CALL_TYPE(CA, GetUserAlerts, TeBayCA_GetUserAlertsRequestType, TeBayCA_GetUserAlertsResponseType)
LUMO_CALL_TYPE(CA, Login, TeBayCA_LoginRequestType, TeBayCA_LoginResponseType)
LUMO_CALL_TYPE(CA, Logout, TeBayCA_LogoutRequestType, TeBayCA_LogoutResponseType)

LUMO_SERVICE_EVENT(TeBayClientAlert)

class LUMO_API1_API TeBayClientAlert : public TCustomeBayClientAlert {
  LUMO_COMPONENT(TeBayClientAlert, TCustomeBayClientAlert)
  LUMO_SERVICE_COMPONENT(TeBayClientAlert, TCustomeBayClientAlert, TeBayCA_Abstract_function)

public:
  // One property per call; they create nothing and never raise.
  LUMO_CALL_PROPERTY(CA, GetPublicAlerts, TeBayCA_GetPublicAlertsRequestType, TeBayCA_GetPublicAlertsResponseType)
  LUMO_CALL_PROPERTY(CA, GetUserAlerts, TeBayCA_GetUserAlertsRequestType, TeBayCA_GetUserAlertsResponseType)
  LUMO_CALL_PROPERTY(CA, Login, TeBayCA_LoginRequestType, TeBayCA_LoginResponseType)
  LUMO_CALL_PROPERTY(CA, Logout, TeBayCA_LogoutRequestType, TeBayCA_LogoutResponseType)
};

}  // namespace lumo
