#pragma once
// The FileTransfer component: the engine with its two call properties.
//
//   TeBayFileTransfer ft(nullptr);
//   auto* up = ft.uploadFile().Request();
//   up->fileReferenceId()->SetW3CValue(...);                  // from createUploadJob
//   up->fileAttachment()->Data()->SetFileName("items.xml");   // packed into a zip when sent
//   ft.Call();
//
//   auto* down = ft.downloadFile().Request();                 // then, after a download job
//   ...
//   if (ft.Call()) ft.downloadFile().Response()->fileAttachment()->Data()->Value() ...
#include "api1/exchange/eBayFileTransferIntf.h"

namespace lumo {

LUMO_SERVICE_FUNCTION(LUMO_API1_API, FT, TeBayFT_BaseServiceRequest, TeBayFT_BaseServiceResponse)

#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_TYPE(FT, Name, Req, Resp)
#include "gen/filetransfer/FileTransferCalls.inc"
#undef LUMO_SCHEMA_CALL

LUMO_SERVICE_EVENT(TeBayFileTransfer)

class LUMO_API1_API TeBayFileTransfer : public TCustomeBayFileTransfer {
  LUMO_COMPONENT(TeBayFileTransfer, TCustomeBayFileTransfer)
  LUMO_SERVICE_COMPONENT(TeBayFileTransfer, TCustomeBayFileTransfer, TeBayFT_Abstract_function)

public:
  // downloadFile and uploadFile; they create nothing and never raise.
#define LUMO_SCHEMA_CALL(Name, Req, Resp) LUMO_CALL_PROPERTY(FT, Name, Req, Resp)
#include "gen/filetransfer/FileTransferCalls.inc"
#undef LUMO_SCHEMA_CALL
};

}  // namespace lumo
