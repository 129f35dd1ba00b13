// The bulk road: create an upload job, upload its data file, start the job, wait until it is
// done, and download the result file. Each step says how long it took and how many bytes went
// each way; each status poll says how far the job has come.
//
//   bulk_road [<file>]                        against a local stand-in server that plays the
//                                             two services (default: a small file of its own)
//   bulk_road <file> <session.ini> [<section>] against the endpoints the session names
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "api1/exchange/eBayBulkData.h"
#include "api1/exchange/eBayFileTransfer.h"
#include "examples/SessionCheck.h"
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

// The two services as the stand-in plays them: one job, scheduled, then half done, then
// completed, whose result file is a zip archive with one report.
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
    static const char* const kStatus[][2] = {{"Scheduled", "0.0"}, {"InProcess", "50.0"}, {"Completed", "100.0"}};
    const auto& [status, percent] = kStatus[statusCalls < 2 ? statusCalls++ : 2];
    const bool done = std::string(status) == "Completed";
    r.body = reply(op, std::string("<jobProfile><jobId>5000001</jobId><jobStatus>") + status +
                           "</jobStatus><percentComplete>" + percent + "</percentComplete>" +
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

// Counts what is written to it and keeps nothing: the size of a body without a copy of it.
class ByteCounter : public lumo::TStream {
public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    bytes_ += static_cast<std::int64_t>(count);
    return count;
  }
  std::int64_t Seek(std::int64_t, lumo::TSeekOrigin) override { return bytes_; }
  void SetSize(std::int64_t) override {}
  std::int64_t Bytes() const noexcept { return bytes_; }

private:
  std::int64_t bytes_ = 0;
};

std::int64_t sentBytes(lumo::TeBay& service) {
  ByteCounter n;
  service.HTTPRequestToStream(n);
  return n.Bytes();
}

std::int64_t receivedBytes(lumo::TeBay& service) {
  ByteCounter n;
  service.HTTPResponseToStream(n);
  return n.Bytes();
}

// One step, synchronously: its outcome, time and traffic, or its error.
bool call(lumo::TeBayService& service, const char* what) {
  const bool ok = service.Call();
  std::cout << what << ": ";
  if (ok) {
    std::cout << "done in " << service.RequestDuration() << " ms, " << sentBytes(service) << " bytes sent, a reply of "
              << receivedBytes(service) << " bytes\n";
  } else {
    std::cout << service.Error().EStr << "\n";
    lumo::example::ExplainSessionCheck(service, std::cout);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  auto elapsedMs = [start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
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
    std::cout << "  job " << jobId << ", its file " << fileRef << "\n";

    auto* upload = files.uploadFile().Request();
    upload->taskReferenceId()->SetW3CValue(jobId);
    upload->fileReferenceId()->SetW3CValue(fileRef);
    auto* data = upload->fileAttachment()->Data();
    std::uintmax_t size = 0;
    if (argc > 1) {
      data->SetFileName(argv[1]);  // read when sent, and packed into a zip unless it is one
      size = std::filesystem::file_size(argv[1]);
    } else {
      data->LoadFromString(
          "<?xml version=\"1.0\"?><BulkDataExchangeRequests><Header><Version>1255</Version></Header>"
          "</BulkDataExchangeRequests>");
      data->SetFileName("AddFixedPriceItem.xml");
      size = static_cast<std::uintmax_t>(data->Value().Size());
    }
    // The upload is one exchange that reports nothing while it runs: say first what it sends.
    std::cout << "uploadFile: sending " << data->FileName() << " (" << size << " bytes) ..." << std::endl;
    if (!call(files, "uploadFile")) return 1;

    bulk.startUploadJob().Request()->jobId()->SetW3CValue(jobId);
    if (!call(bulk, "startUploadJob")) return 1;

    // A real job takes minutes: poll every 10 s, for at most 10 minutes.
    const auto pause = server ? std::chrono::seconds(0) : std::chrono::seconds(10);
    constexpr int kPolls = 60;
    std::string resultRef;
    for (int poll = 1; poll <= kPolls && resultRef.empty(); ++poll) {
      bulk.getJobStatus().Request()->jobId()->SetW3CValue(jobId);
      if (!bulk.Call()) {
        std::cout << "getJobStatus: " << bulk.Error().EStr << "\n";
        lumo::example::ExplainSessionCheck(bulk, std::cout);
        return 1;
      }
      auto* jobs = bulk.getJobStatus().Response()->jobProfile();
      std::cout << "getJobStatus " << poll << ": ";
      if (jobs->Count() == 0) {
        std::cout << "no such job yet";
      } else {
        const auto* job = jobs->Get(0);
        std::cout << job->jobStatus()->TryGetValue("(no status)") << ", "
                  << (job->percentComplete()->IsNull() ? std::string("?") : job->percentComplete()->GetW3CValue())
                  << "% complete";
        if (job->jobStatus()->GetW3CValue() == "Completed") resultRef = job->fileReferenceId()->GetW3CValue();
      }
      std::cout << " (" << bulk.RequestDuration() << " ms)\n";
      if (resultRef.empty() && poll < kPolls) std::this_thread::sleep_for(pause);
    }
    if (resultRef.empty()) {
      std::cout << "job " << jobId << " is not completed after " << kPolls << " polls\n";
      return 1;
    }

    auto* download = files.downloadFile().Request();
    download->taskReferenceId()->SetW3CValue(jobId);
    download->fileReferenceId()->SetW3CValue(resultRef);
    if (!call(files, "downloadFile")) return 1;
    auto* result = files.downloadFile().Response()->fileAttachment()->Data();
    std::cout << "result file " << result->FileName() << ": " << result->Value().Size() << " bytes unpacked\n";
    std::cout << "the bulk road took " << elapsedMs() << " ms\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bulk_road: " << e.what() << "\n";
    return 1;
  }
}
