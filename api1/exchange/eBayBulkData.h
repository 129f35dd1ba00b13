#pragma once
// The BulkData component: the engine with one call property per job-control call.
//
//   TeBayBulkData bulk(nullptr);
//   bulk.createUploadJob().Request()->uploadJobType()->SetW3CValue("AddFixedPriceItem");
//   if (bulk.Call()) ... bulk.createUploadJob().Response()->fileReferenceId() ...
//
// Reading Request() or Response() through a call property makes the component hold a request
// and a response of that call's classes, freeing the ones of another call, and answers them
// typed.
#include "api1/exchange/eBayBulkDataIntf.h"

namespace lumo {

LUMO_SERVICE_FUNCTION(LUMO_API1_API, BD, TeBayBD_BaseServiceRequest, TeBayBD_BaseServiceResponse)

#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(BD, Name, Req, Resp)
#include "gen/bulkdata/BulkDataCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayBulkData)

class LUMO_API1_API TeBayBulkData : public TCustomeBayBulkData {
  LUMO_COMPONENT(TeBayBulkData, TCustomeBayBulkData)
  LUMO_SERVICE_COMPONENT(TeBayBulkData, TCustomeBayBulkData, TeBayBD_Abstract_function)

public:
  // One property per call, in ASCII order of the names; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(BD, Name, Req, Resp)
#include "gen/bulkdata/BulkDataCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
