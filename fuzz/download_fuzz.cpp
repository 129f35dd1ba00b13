// Feeds arbitrary bytes to FileTransfer's download reply step: the package split, the XML part
// read and the archive's first entry unpacked. Whatever comes in, the step answers true or
// false with the error record set; a crash, a sanitizer report or an exception is a finding.
#include <cstddef>
#include <cstdint>

#include "api1/exchange/eBayFileTransfer.h"

namespace {

class Probe : public lumo::TeBayFileTransfer {
public:
  using TeBayFileTransfer::TeBayFileTransfer;
  bool read(lumo::TMemoryStream& reply, lumo::TXWSDLClass& response) {
    FXMLResponseStream->Clear();
    return HTTPResponseToAbstractResponseType(reply, *FXMLResponseStream, response);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  static Probe* probe = new Probe(nullptr);  // one engine for the process, as an application has
  TeBayFT_DownloadFileResponse response(nullptr);
  TMemoryStream reply;
  reply.WriteBuffer(data, size);
  reply.SetPosition(0);
  probe->read(reply, response);
  return 0;
}
