#pragma once
// The FileTransfer engine: the service kit's X-EBAY-SOA token call, with two branches of its
// own. uploadFile travels as an XOP multipart/related package whose second part is the file,
// packed into a zip archive unless it is one already; a downloadFile reply is a package whose
// XML part is read and whose zip archive gives its first entry to the response's Data. The
// component TeBayFileTransfer (api1/exchange/eBayFileTransfer.h) derives from it.
//
// An upload holds the file, the archive made from it and the package in memory at once; a
// download holds the reply and the unpacked entry.
#include <atomic>
#include <cstddef>
#include <string_view>

#include "api1/exchange/eBayFileTransferAPI.h"
#include "core/engine/eBayService.h"

namespace lumo {

// FileTransfer's row: the X-EBAY-SOA token headers, version "1.1.0", FileTransferUrl, the
// AppID required (the Token it sends is not).
inline constexpr TeBayServiceRow kFileTransferServiceRow{
    TLUMOXmlService::FileTransfer,
    TeBayHeaderSet::SoaToken,
    "1.1.0",
    &TeBaySession::getFileTransferUrl,
    snAppID,
    TeBayErrorStyle::ErrorMessage,
    &TeBayFT_BaseServiceRequest::Meta,
    &TeBayFT_BaseServiceResponse::Meta,
};

LUMO_SERVICE_EVENT(TCustomeBayFileTransfer)

class LUMO_API1_API TCustomeBayFileTransfer : public TeBayService {
  LUMO_COMPONENT(TCustomeBayFileTransfer, TeBayService)
  LUMO_SERVICE_ENGINE(TCustomeBayFileTransfer, TeBayFT_BaseServiceRequest, TeBayFT_BaseServiceResponse)

public:
  explicit TCustomeBayFileTransfer(TComponent* owner) : TeBayService(owner, kFileTransferServiceRow) {}

  // The package's fixed framing, which the service relies on.
  static constexpr std::string_view kBoundary = "MIME_boundary";
  static constexpr std::string_view kRootContentID = "<0.urn:uuid:4A515E9048570>";
  static constexpr std::string_view kFileContentID = "urn:uuid:4A51606E0C0D1";

  // The offset of the first `pattern` in `buffer` that begins at `from` or later and lies wholly
  // inside it; -1 when there is none, 0 for an empty pattern. Linear in the buffer's length
  // whatever the bytes, so a reply cannot be built to stall it. With `abort`, the flag is read
  // every 256 KiB and a set flag ends the search with -1.
  static std::ptrdiff_t BytePos(std::string_view buffer, std::string_view pattern, std::size_t from,
                                const std::atomic<bool>* abort = nullptr);

protected:
  bool MakeDaCall() override;
  // uploadFile: the XOP package (the request's Data is the caller's object again afterwards,
  // also after a failure); a Data without bytes whose FileName names no readable regular file
  // is entry 11 with the name, the request untouched. Any other call: the kit's plain XML request.
  bool AbstractRequestTypeToHTTPRequest(const TXWSDLClass& Request, TMemoryStream& XMLRequest,
                                        TStringList& Headers, TMemoryStream& Body);
  // downloadFile: the package split, its XML part read and, on an exact "Success", the first
  // entry of its archive unpacked into fileAttachment.Data; any other call: the kit's plain
  // reply. A download reply without the package's markers, or whose first line is longer than
  // a MIME delimiter line can be, is read as plain XML. The split stops when the call is aborted.
  bool HTTPResponseToAbstractResponseType(TMemoryStream& Reply, TMemoryStream& XMLResponse,
                                          TXWSDLClass& Response);

private:
  bool buildUpload(TeBayFT_UploadFileRequest& Request, TMemoryStream& XMLRequest, TStringList& Headers,
                   TMemoryStream& Body);
  void unpack(TeBayFT_DownloadFileResponse& Response, std::string_view archive);
};

}  // namespace lumo
