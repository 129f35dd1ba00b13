// A 100 MB file through FileTransfer on loopback: uploaded (packed into a zip, sent as an XOP
// package) and downloaded (the package split, the archive unpacked), each beside a bare libcurl
// POST or GET of the same bytes to the same server. Each reports MB/s of the file and the peak
// of memory allocated during one run per MB of it.
//
// Then 100 MB download replies built against the package split, each read as the call reads a
// reply that has come in (split, then read as XML), and the split's delimiter search over them
// alone: the time must grow with the reply's size, not with its square.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "api1/exchange/eBayFileTransfer.h"
#include "bench/AllocationCount.h"
#include "bench/ReplyServer.h"
#include "core/model/uLUMOZip.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace lumo;

constexpr std::size_t kFileSize = 100u << 20;

// Text-like content that deflates as listing data does, not as zeros do.
const std::string& file() {
  static const std::string data = [] {
    std::string s;
    s.reserve(kFileSize);
    std::mt19937 rng(7);
    const char* words[] = {"<Item>", "<Title>", "compass ", "brass ", "</Title>", "<SKU>", "</SKU>", "</Item>\n"};
    while (s.size() < kFileSize) {
      s += words[rng() % 8];
      s += std::to_string(rng() % 100000);
    }
    s.resize(kFileSize);
    return s;
  }();
  return data;
}

const std::string& downloadPackage() {
  static const std::string body = [] {
    TLUMOZipArchive zip;
    TMemoryStream content, archive;
    content.Assign(file());
    zip.AddFile("result.xml", content, 0);
    zip.SaveToStream(archive);
    return "--MIMEBoundary\r\nContent-Type: application/xop+xml\r\n\r\n"
           "<?xml version=\"1.0\"?><downloadFileResponse xmlns=\"http://www.ebay.com/marketplace/services\">"
           "<ack>Success</ack><fileAttachment><Size>0</Size></fileAttachment></downloadFileResponse>"
           "\r\n--MIMEBoundary\r\nContent-Type: application/zip\r\n\r\n" + archive.ToString() + "\r\n--MIMEBoundary--";
  }();
  return body;
}

std::unique_ptr<test::LoopbackServer> newServer(const std::string& body) {
  return benchsupport::ReplyServer(body, {"Content-Type: text/xml"}, 512u << 20);
}

void report(benchmark::State& state, double peak) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
  state.counters["peak_MB_per_MB"] = peak / static_cast<double>(kFileSize);
}

std::unique_ptr<TeBayFileTransfer> newComponent(test::LoopbackServer& server) {
  auto ft = std::make_unique<TeBayFileTransfer>(nullptr);
  ft->Session()->setAppID("bench-app");
  ft->Session()->setToken("bench-token");
  ft->Session()->setFileTransferUrl(server.Url("/FileTransferService"));
  ft->HTTP()->SetRetries(1);
  ft->HTTP()->SetCompression(false);
  return ft;
}

void BM_Upload(benchmark::State& state) {
  auto server = newServer("<?xml version=\"1.0\"?><uploadFileResponse xmlns=\"http://www.ebay.com/marketplace/services\">"
                          "<ack>Success</ack></uploadFileResponse>");
  auto ft = newComponent(*server);
  auto upload = [&] {
    auto* rq = ft->uploadFile().Request();
    rq->fileFormat()->Clear();
    rq->fileAttachment()->Data()->LoadFromString(file());
    return ft->Call();
  };
  for (auto _ : state)
    if (!upload()) return state.SkipWithError(ft->Error().EStr.c_str());
  bench::PeakScope scope;
  upload();
  report(state, static_cast<double>(scope.Extra()));
}

void BM_Download(benchmark::State& state) {
  auto server = newServer(downloadPackage());
  auto ft = newComponent(*server);
  ft->downloadFile().Request()->fileReferenceId()->SetW3CValue("1");
  auto download = [&] {
    return ft->Call() && ft->downloadFile().Response()->fileAttachment()->Data()->Value().Size() ==
                             static_cast<std::int64_t>(kFileSize);
  };
  for (auto _ : state)
    if (!download()) return state.SkipWithError(ft->Error().EStr.c_str());
  bench::PeakScope scope;
  download();
  report(state, static_cast<double>(scope.Extra()));
}

// The shapes of hostile reply: a first line far longer than a MIME delimiter line; a delimiter
// line of the greatest length followed by its own letter (the worst case of a Horspool search);
// and near misses of that delimiter one after the other (the most steps of a linear one).
enum class Hostile : std::uint8_t { LongFirstLine, BoundedThenLetters, NearMisses };

const std::string& hostileReply(Hostile shape) {
  static std::string replies[3];
  std::string& r = replies[static_cast<int>(shape)];
  if (!r.empty()) return r;
  const std::string boundary(70, 'a');
  switch (shape) {
    case Hostile::LongFirstLine:
      r = "--" + std::string(100000, 'a') + "\r\n\r\n";
      break;
    case Hostile::BoundedThenLetters:
      r = "--" + boundary + "\r\n\r\n";
      break;
    case Hostile::NearMisses:
      r = "--" + boundary + "\r\n\r\n";
      r.reserve(kFileSize + 80);
      while (r.size() < kFileSize) r += "\r\n--" + boundary.substr(1) + "b";
      break;
  }
  r.resize(kFileSize, 'a');
  return r;
}

class ReplyReader : public TeBayFileTransfer {
public:
  using TeBayFileTransfer::TeBayFileTransfer;
  bool read(TMemoryStream& reply, TXWSDLClass& response) {
    FXMLResponseStream->Clear();
    return HTTPResponseToAbstractResponseType(reply, *FXMLResponseStream, response);
  }
};

// The download reply step on a hostile reply: none of them is a package, so each ends unreadable.
void BM_HostileReplyRead(benchmark::State& state, Hostile shape) {
  const std::string& body = hostileReply(shape);
  ReplyReader reader(nullptr);
  TeBayFT_DownloadFileResponse response(nullptr);
  TMemoryStream reply;
  for (auto _ : state) {
    state.PauseTiming();
    reply.Assign(body);  // an unreadable reply is emptied
    state.ResumeTiming();
    if (reader.read(reply, response)) return state.SkipWithError("a hostile reply was read as a package");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

// The split's longest search alone: the delimiter line after a CR LF, from the first blank line.
void BM_DelimiterSearch(benchmark::State& state, Hostile shape) {
  const std::string& body = hostileReply(shape);
  const std::string delimiter = "\r\n" + body.substr(0, body.find("\r\n"));
  const std::size_t from = body.find("\r\n\r\n");
  for (auto _ : state)
    benchmark::DoNotOptimize(TCustomeBayFileTransfer::BytePos(body, delimiter, from));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}

std::size_t collect(char* p, size_t, size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, n);
  return n;
}

// The same bytes with a reused libcurl handle: POSTed as the upload's body, or fetched as the
// download's reply.
void bareCurl(benchmark::State& state, bool post) {
  auto server = newServer(post ? std::string("ok") : downloadPackage());
  CURL* curl = curl_easy_init();
  const std::string url = server->Url("/FileTransferService");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  if (post) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, file().data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(file().size()));
  }
  std::string reply;
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  auto once = [&] {
    reply.clear();
    return curl_easy_perform(curl) == CURLE_OK;
  };
  for (auto _ : state)
    if (!once()) return state.SkipWithError("curl failed");
  bench::PeakScope scope;
  once();
  report(state, static_cast<double>(scope.Extra()));
  curl_easy_cleanup(curl);
}
void BM_BareCurlPost(benchmark::State& state) { bareCurl(state, true); }
void BM_BareCurlGet(benchmark::State& state) { bareCurl(state, false); }

BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareCurlPost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareCurlGet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_HostileReplyRead, long_first_line, Hostile::LongFirstLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyRead, bounded_then_letters, Hostile::BoundedThenLetters)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileReplyRead, near_misses, Hostile::NearMisses)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DelimiterSearch, long_first_line, Hostile::LongFirstLine)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DelimiterSearch, bounded_then_letters, Hostile::BoundedThenLetters)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DelimiterSearch, near_misses, Hostile::NearMisses)->Unit(benchmark::kMillisecond);

}  // namespace
