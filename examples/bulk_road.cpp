// The bulk road: create an upload job, upload its data file, start the job, wait until it is
// done, and download the result file.
//
//   bulk_road [<file>]                        against a local stand-in server that plays the
//                                             two services (default: a small file of its own)
//   bulk_road <file> <session.ini> [<section>] against the endpoints the session names
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "api1/exchange/eBayBulkData.h"
#include "api1/exchange/eBayFileTransfer.h"
#include "examples/StandIn.h"
#include "core/model/uLUMOZip.h"
#include "platform/Streams.h"
#include "examples/standin/LoopbackServer.h"

namespace {

constexpr char kNs[] = "http://www.ebay.com/marketplace/services";

std::string reply(const std::string& call, const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + call + "Response xmlns=\"" + kNs + "\"><ack>Success</ack>" +
         inner + "</" + call + "Response>";
}

// The two services as the stand-in plays them: one job, done after two status calls, whose
// result file is a zip archive with one report.
lumo::standin::Reply standIn(const lumo::standin::RecordedRequest& rq) {
  static int statusCalls = 0;
  lumo::standin::Reply r;
  r.headers = {"Content-Type: text/xml;charset=utf-8"};
  const std::string op = rq.Header("X-EBAY-SOA-OPERATION-NAME");
  if (op == "createUploadJob") {
    r.body = reply(op, "<jobId>5000001</jobId><fileReferenceId>6000001</fileReferenceId>");
  } else if (op == "uploadFile" || op == "startUploadJob") {
    r.body = reply(op, "");
  } else if (op == "getJobStatus") {
    const bool done = ++statusCalls >= 2;
    r.body = reply(op, std::string("<jobProfile><jobId>5000001</jobId><jobStatus>") +
                           (done ? "Completed" : "InProcess") + "</jobStatus><percentComplete>" +
                           (done ? "100.0" : "50.0") + "</percentComplete>" +
                           (done ? "<fileReferenceId>6000002</fileReferenceId>" : "") + "</jobProfile>");
  } else if (op == "downloadFile") {
    lumo::TLUMOZipArchive zip;
    lumo::TMemoryStream report, archive;
    report.Assign("<?xml version=\"1.0\"?><BulkDataExchangeResponses xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
                  "<AddFixedPriceItemResponse><Ack>Success</Ack></AddFixedPriceItemResponse>"
                  "</BulkDataExchangeResponses>");
    zip.AddFile("5000001_report.xml", report, 0);
    zip.SaveToStream(archive);
    r.headers = {"Content-Type: multipart/related; type=\"application/xop+xml\""};
    r.body = "--MIMEBoundary\r\nContent-Type: application/xop+xml\r\n\r\n" +
             reply(op, "<fileAttachment><Size>0</Size><Data><xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" "
                       "href=\"cid:urn:uuid:1\"/></Data></fileAttachment>") +
             "\r\n--MIMEBoundary\r\nContent-Type: application/zip\r\n\r\n" + archive.ToString() + "\r\n--MIMEBoundary--";
  } else {
    r.status = 500;
  }
  return r;
}

bool call(lumo::TeBay& service, const char* what) {
  const bool ok = service.Call();
  std::cout << what << ": " << (ok ? "done" : service.Error().EStr) << "\n";
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    lumo::TeBayBulkData bulk(nullptr);
    lumo::TeBayFileTransfer files(nullptr);
    files.SetSession(bulk.Session());
    std::unique_ptr<lumo::standin::LoopbackServer> server;
    if (argc > 2) {
      if (!lumo::example::LoadSession(*bulk.Session(), argv[2], argc > 3 ? argv[3] : "Session")) return 2;
    } else {
      lumo::standin::ClearProxyEnvironment();
      server = std::make_unique<lumo::standin::LoopbackServer>();
      server->SetResponder(standIn);
      bulk.Session()->setAppID("stand-in-app");
      bulk.Session()->setToken("stand-in-token");
      bulk.Session()->setBulkDataUrl(server->Url("/BulkDataExchangeService"));
      bulk.Session()->setFileTransferUrl(server->Url("/FileTransferService"));
    }

    auto* create = bulk.createUploadJob().Request();
    create->uploadJobType()->SetW3CValue("AddFixedPriceItem");
    create->UUID()->SetW3CValue(lumo::TeBay::getUUID(false));
    if (!call(bulk, "createUploadJob")) return 1;
    const std::string jobId = bulk.createUploadJob().Response()->jobId()->GetW3CValue();
    const std::string fileRef = bulk.createUploadJob().Response()->fileReferenceId()->GetW3CValue();

    auto* upload = files.uploadFile().Request();
    upload->taskReferenceId()->SetW3CValue(jobId);
    upload->fileReferenceId()->SetW3CValue(fileRef);
    if (argc > 1) {
      upload->fileAttachment()->Data()->SetFileName(argv[1]);  // packed into a zip when sent
    } else {
      upload->fileAttachment()->Data()->LoadFromString(
          "<?xml version=\"1.0\"?><BulkDataExchangeRequests><Header><Version>1255</Version></Header>"
          "</BulkDataExchangeRequests>");
      upload->fileAttachment()->Data()->SetFileName("AddFixedPriceItem.xml");
    }
    if (!call(files, "uploadFile")) return 1;

    bulk.startUploadJob().Request()->jobId()->SetW3CValue(jobId);
    if (!call(bulk, "startUploadJob")) return 1;

    std::string resultRef;
    for (int tries = 0; tries < 60 && resultRef.empty(); ++tries) {
      bulk.getJobStatus().Request()->jobId()->SetW3CValue(jobId);
      if (!call(bulk, "getJobStatus")) return 1;
      auto* jobs = bulk.getJobStatus().Response()->jobProfile();
      if (jobs->Count() > 0 && jobs->Get(0)->jobStatus()->GetW3CValue() == "Completed")
        resultRef = jobs->Get(0)->fileReferenceId()->GetW3CValue();
      else if (!server)
        std::this_thread::sleep_for(std::chrono::seconds(10));
    }
    if (resultRef.empty()) return 1;

    auto* download = files.downloadFile().Request();
    download->taskReferenceId()->SetW3CValue(jobId);
    download->fileReferenceId()->SetW3CValue(resultRef);
    if (!call(files, "downloadFile")) return 1;
    auto* data = files.downloadFile().Response()->fileAttachment()->Data();
    std::cout << "result file " << data->FileName() << ": " << data->Value().Size() << " bytes\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bulk_road: " << e.what() << "\n";
    return 1;
  }
}
