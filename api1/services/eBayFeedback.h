#pragma once
// The Feedback component: the engine with one call property per Feedback call.
//
//   TeBayFeedback feedback(nullptr);
//   feedback.Session()->setAppID(...);                        // FeedbackUrl, and the Token
//   auto* rq = feedback.createDSRSummaryByPeriod().Request();
//   rq->dateRange()->dateFrom()->SetW3CValue("2011-01-01T00:00:00.000Z");
//   if (feedback.Call()) ... feedback.createDSRSummaryByPeriod().Response()->jobId() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes, freeing the ones of another call (also objects the
// application assigned itself), and answers them typed. The four createDSRSummaryBy* calls
// share one response class, so switching among them keeps the response.
#include "api1/services/eBayFeedbackIntf.h"
#include "core/engine/eBayService.h"

namespace lumo {

// The component's one call object; its owner must be a TCustomeBayFeedback.
LUMO_SERVICE_FUNCTION(LUMO_API1_API, FE, TeBayFE_BaseServiceRequest, TeBayFE_BaseServiceResponse)

// The call properties' typed views of the one call object.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(FE, Name, Req, Resp)
#include "gen/feedback/FeedbackCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayFeedback)

class LUMO_API1_API TeBayFeedback : public TCustomeBayFeedback {
  LUMO_COMPONENT(TeBayFeedback, TCustomeBayFeedback)
  LUMO_SERVICE_COMPONENT(TeBayFeedback, TCustomeBayFeedback, TeBayFE_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(FE, Name, Req, Resp)
#include "gen/feedback/FeedbackCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
