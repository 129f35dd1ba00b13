// One small Trading call (GeteBayOfficialTime) on loopback, repeated, over each transport,
// each call followed by a bare libcurl POST of the same header lines and body to the same
// server; and the adapter's own steps (request built, reply read) without the network. The
// difference between a call and the bare POST is the fixed cost the library adds per call.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api1/trading/eBayTrading.h"
#include "bench/ReplyServer.h"
#include "tests/support/LoopbackServer.h"

namespace lumo {

// This edition of the Trading schema has no GeteBayOfficialTime call; the call carries only the
// envelope, so the benchmark declares its two classes itself, with class IDs no service uses.
class TeBayT_GeteBayOfficialTimeRequest : public TeBayT_AbstractRequestType {
  LUMO_SCHEMA_CLASS(TeBayT_GeteBayOfficialTimeRequest, TeBayT_AbstractRequestType)
};
class TeBayT_GeteBayOfficialTimeResponse : public TeBayT_AbstractResponseType {
  LUMO_SCHEMA_CLASS(TeBayT_GeteBayOfficialTimeResponse, TeBayT_AbstractResponseType)
};
constinit const ClassInfo TeBayT_GeteBayOfficialTimeRequest::Meta{
    {"TeBayT_GeteBayOfficialTimeRequest", &TeBayT_AbstractRequestType::Meta,
     &schemaCreate<TeBayT_GeteBayOfficialTimeRequest>},
    19910, SchemaKind::Element, {}, 10, {}, false, nullptr};
constinit const ClassInfo TeBayT_GeteBayOfficialTimeResponse::Meta{
    {"TeBayT_GeteBayOfficialTimeResponse", &TeBayT_AbstractResponseType::Meta,
     &schemaCreate<TeBayT_GeteBayOfficialTimeResponse>},
    19911, SchemaKind::Element, {}, 15, {}, false, nullptr};

namespace {

const char* const kTransports[] = {"TeBayWinInetHTTPLayer", "TeBayWinHttpHTTPLayer",
                                   "TeBayWinHttpComHTTPLayer", "TeBayUrlMonHTTPLayer"};

const std::string kReply =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GeteBayOfficialTimeResponse "
    "xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Timestamp>2026-03-02T09:15:27.314Z</Timestamp>"
    "<Ack>Success</Ack><Version>1415</Version><Build>bench</Build></GeteBayOfficialTimeResponse>";

class Probe : public TeBayTrading {
public:
  using TeBayTrading::TeBayTrading;
  using TCustomeBayTrading::AbstractRequestTypeToHTTPRequest;
  using TCustomeBayTrading::HTTPResponseToAbstractResponseType;
  TMemoryStream& xmlRequest() { return *FXMLRequestStream; }
  TMemoryStream& xmlResponse() { return *FXMLResponseStream; }
};

// A server answering every request with the reply, one connection per call: the server writes
// its head and body apart, so a kept connection would wait on delayed acknowledgements.
std::unique_ptr<test::LoopbackServer> newServer() {
  return benchsupport::ReplyServer(kReply, {"Content-Type: text/xml;charset=utf-8"});
}

std::unique_ptr<Probe> newCall(test::LoopbackServer& server, const char* transport) {
  auto c = std::make_unique<Probe>(nullptr);
  TeBaySession& s = *c->Session();
  s.setAppID("bench-app");
  s.setDevID("bench-dev");
  s.setCertID("bench-cert");
  s.setToken("bench-token");
  s.setTradingUrl(server.Url("/ws/api.dll"));
  s.setEPSURL(server.Url("/eps"));
  c->HTTP()->SetHTTPLayerClass(transport);
  c->HTTP()->SetRetries(1);
  c->SetRequest(new TeBayT_GeteBayOfficialTimeRequest(c.get()));
  c->SetResponse(new TeBayT_GeteBayOfficialTimeResponse(c.get()));
  return c;
}

// The bare POST: the same header lines and body as the component sends, with one reused
// libcurl handle.
class BarePost {
public:
  explicit BarePost(test::LoopbackServer& server) : url_(server.Url("/ws/api.dll")) {
    auto c = newCall(server, kTransports[0]);
    if (!c->Call()) return;
    sent_ = server.Requests().back();
    for (const std::string& h : sent_.headers)
      if (h.rfind("X-EBAY-", 0) == 0 || h.rfind("XML-ENGINE-", 0) == 0 || h.rfind("Content-Type:", 0) == 0)
        headers_ = curl_slist_append(headers_, h.c_str());
    curl_ = curl_easy_init();
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, sent_.body.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, long(sent_.body.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* p, size_t, size_t n, void* out) {
      static_cast<std::string*>(out)->append(p, n);
      return n;
    });
  }
  ~BarePost() {
    if (curl_) curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
  }
  bool Ready() const { return curl_ != nullptr; }
  const test::RecordedRequest& Sent() const { return sent_; }
  bool Post() {
    reply_.clear();
    return curl_easy_perform(curl_) == CURLE_OK && reply_ == kReply;
  }

private:
  std::string url_, reply_;
  test::RecordedRequest sent_;
  curl_slist* headers_ = nullptr;
  CURL* curl_ = nullptr;
};

using Clock = std::chrono::steady_clock;

double medianUs(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Each iteration times one call, then one bare POST to the same server: the two share every
// moment of the machine's load, so their ratio holds where the times themselves swing. The
// time shown is the call's; the counters are the medians and their ratio.
template <class Call>
void pairedWithBare(benchmark::State& state, BarePost& bare, Call&& call) {
  std::vector<double> callUs, bareUs;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!call()) return;
    const auto t1 = Clock::now();
    if (!bare.Post()) return state.SkipWithError("bare POST failed");
    const auto t2 = Clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    state.SetIterationTime(us / 1e6);
    callUs.push_back(us);
    bareUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double callMedian = medianUs(callUs), bareMedian = medianUs(bareUs);
  state.counters["call_us"] = callMedian;
  state.counters["bare_us"] = bareMedian;
  state.counters["ratio"] = bareMedian > 0 ? callMedian / bareMedian : 0;
}

void BM_TradingCall(benchmark::State& state) {
  const char* transport = kTransports[state.range(0)];
  state.SetLabel(transport);
  if (GetClass(transport) == nullptr) return state.SkipWithError("transport not registered");
  auto server = newServer();
  BarePost bare(*server);
  if (!bare.Ready()) return state.SkipWithError("no request to replay");
  auto c = newCall(*server, transport);
  pairedWithBare(state, bare, [&] {
    if (c->Call()) return true;
    state.SkipWithError(c->Error().EStr.c_str());
    return false;
  });
}
BENCHMARK(BM_TradingCall)->DenseRange(0, 3)->UseManualTime();

// The transport alone, with the component's header lines and body already in its buffers, in
// the same pairs: what the engine and the adapter add is the call's time less this one's.
void BM_TransportCall(benchmark::State& state) {
  const char* transport = kTransports[state.range(0)];
  state.SetLabel(transport);
  const TMetaClass* cls = GetClass(transport);
  if (cls == nullptr) return state.SkipWithError("transport not registered");
  auto server = newServer();
  BarePost bare(*server);
  if (!bare.Ready()) return state.SkipWithError("no request to replay");
  std::unique_ptr<TeBayHTTPLayer> layer(CreateAs<TeBayHTTPLayer>(*cls, nullptr));
  for (const std::string& h : bare.Sent().headers)
    if (h.rfind("X-EBAY-", 0) == 0 || h.rfind("XML-ENGINE-", 0) == 0 || h.rfind("Content-Type:", 0) == 0)
      layer->RequestHeaderList()->Add(h);
  const std::string url = server->Url("/ws/api.dll");
  layer->RequestStream()->Assign(bare.Sent().body);
  TLUMOError err;
  pairedWithBare(state, bare, [&] {
    if (layer->Call(url, "POST", true, 180, 1, err, nullptr)) return true;
    state.SkipWithError(err.EStr.c_str());
    return false;
  });
}
BENCHMARK(BM_TransportCall)->DenseRange(0, 3)->UseManualTime();

// The bare POST alone.
void BM_BareCurlPost(benchmark::State& state) {
  auto server = newServer();
  BarePost bare(*server);
  if (!bare.Ready()) return state.SkipWithError("no request to replay");
  for (auto _ : state) {
    if (!bare.Post()) return state.SkipWithError("bare POST failed");
  }
  state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareCurlPost)->UseRealTime();

// The adapter's own work per call, without the network: headers, document and body built,
// then the reply read into the response and judged.
void BM_AdapterSteps(benchmark::State& state) {
  auto server = newServer();
  auto c = newCall(*server, kTransports[0]);
  auto& request = *c->Request();
  auto& response = *c->Response();
  TStringList headers;
  TMemoryStream body, wire;
  for (auto _ : state) {
    c->xmlResponse().Clear();
    wire.Assign(kReply);
    if (!c->AbstractRequestTypeToHTTPRequest(request, c->xmlRequest(), headers, body) ||
        !c->HTTPResponseToAbstractResponseType(wire, c->xmlResponse(), response)) {
      state.SkipWithError("adapter steps failed");
      break;
    }
  }
}
BENCHMARK(BM_AdapterSteps);

}  // namespace
}  // namespace lumo
