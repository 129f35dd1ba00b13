// One small Trading call (GeteBayOfficialTime) on loopback, repeated, over each transport;
// beside it a bare libcurl POST of the same header lines and body to the same server, and the
// adapter's own steps (request built, reply read) without the network. The difference between
// a call and the bare POST is the fixed cost the library adds per call.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api1/trading/eBayTrading.h"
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
  test::ClearProxyEnvironment();
  test::ServerOptions o;
  o.lifetime = std::chrono::minutes(10);
  auto srv = std::make_unique<test::LoopbackServer>(o);
  test::Reply r;
  r.headers = {"Content-Type: text/xml;charset=utf-8"};
  r.body = kReply;
  srv->SetDefaultReply(r);
  return srv;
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

void BM_TradingCall(benchmark::State& state) {
  const char* transport = kTransports[state.range(0)];
  state.SetLabel(transport);
  if (GetClass(transport) == nullptr) return state.SkipWithError("transport not registered");
  auto server = newServer();
  auto c = newCall(*server, transport);
  for (auto _ : state) {
    if (!c->Call()) return state.SkipWithError(c->Error().EStr.c_str());
  }
  state.counters["calls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TradingCall)->DenseRange(0, 3)->UseRealTime();

// The same header lines and body as the component sends, POSTed with a reused libcurl handle.
void BM_BareCurlPost(benchmark::State& state) {
  auto server = newServer();
  auto c = newCall(*server, kTransports[0]);
  if (!c->Call()) return state.SkipWithError(c->Error().EStr.c_str());
  const test::RecordedRequest sent = server->Requests().back();
  curl_slist* headers = nullptr;
  for (const std::string& h : sent.headers)
    if (h.rfind("X-EBAY-", 0) == 0 || h.rfind("XML-ENGINE-", 0) == 0 || h.rfind("Content-Type:", 0) == 0)
      headers = curl_slist_append(headers, h.c_str());
  std::string url = server->Url("/ws/api.dll"), reply;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sent.body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(sent.body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t, size_t n, void* out) {
    static_cast<std::string*>(out)->append(p, n);
    return n;
  });
  for (auto _ : state) {
    reply.clear();
    if (curl_easy_perform(curl) != CURLE_OK || reply != kReply) {
      state.SkipWithError("bare POST failed");
      break;
    }
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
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
