// The memory one reply takes, over each transport on loopback, under the default reply limit of
// 1 GiB: a gzip body of zeros that inflates about a thousandfold (204 KB to 200 MB, 1 MB to
// 1,000 MB; 540 MB lies just past a power of two, where room that doubles as it fills is
// emptiest), and 200 MB sent as it is. Measured twice: the transport's exchange alone, and a whole Trading call,
// whose reply step keeps its own copy of the reply before it reads it (the zeros are not XML, so
// the read fails at once and adds nothing). Reports the peak of memory allocated by the calling
// thread (where the transports do all their work; the server's copies of its reply are left
// out) during one run, in MB and per MB of the inflated body.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api1/trading/eBayTrading.h"
#include "bench/AllocationCount.h"
#include "bench/ReplyServer.h"
#include "core/engine/eBayHTTPLayer.h"
#include "platform/http/HttpEngine.h"
#include "tests/support/LoopbackServer.h"

namespace {

using namespace lumo;

const char* const kTransports[] = {"TeBayWinInetHTTPLayer", "TeBayWinHttpHTTPLayer", "TeBayWinHttpComHTTPLayer",
                                   "TeBayUrlMonHTTPLayer"};

constexpr std::size_t kMB = 1000 * 1000;

// The gzip body of `inflated` zero bytes, made once per size, deflated a slice at a time so
// that the benchmark itself never holds the inflated bytes.
const std::string& gzipZeros(std::size_t inflated) {
  static std::map<std::size_t, std::string> made;
  auto it = made.find(inflated);
  if (it != made.end()) return it->second;
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  static const std::string zeros(1 << 20, '\0');
  std::string out;
  char buf[65536];
  for (std::size_t left = inflated;;) {
    const std::size_t n = std::min(left, zeros.size());
    left -= n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);
  return made.emplace(inflated, std::move(out)).first->second;
}

// Argument 1 of a benchmark: the inflated size in MB, negative for a body sent uncompressed.
struct Body {
  std::size_t inflated;
  bool gzip;
  explicit Body(std::int64_t arg) : inflated(static_cast<std::size_t>(arg < 0 ? -arg : arg) * kMB), gzip(arg > 0) {}
  const std::string& wire() const {
    static std::string plain;
    if (gzip) return gzipZeros(inflated);
    if (plain.size() != inflated) plain.assign(inflated, '\0');
    return plain;
  }
};

std::unique_ptr<test::LoopbackServer> newServer(const Body& body) {
  std::vector<std::string> headers{"Content-Type: text/xml;charset=utf-8"};
  if (body.gzip) headers.push_back("Content-Encoding: gzip");
  return benchsupport::ReplyServer(body.wire(), std::move(headers));
}

void report(benchmark::State& state, const Body& body, std::int64_t peak) {
  const std::size_t inflated = body.inflated;
  state.counters["raw_KB"] = static_cast<double>(body.wire().size()) / 1000;
  state.counters["inflated_MB"] = static_cast<double>(inflated) / kMB;
  state.counters["peak_MB"] = static_cast<double>(peak) / kMB;
  state.counters["peak_per_MB"] = static_cast<double>(peak) / static_cast<double>(inflated);
}

// The transport alone: one exchange, its reply inflated into the response buffer.
void BM_TransportReplyPeak(benchmark::State& state) {
  const char* transport = kTransports[state.range(0)];
  const Body body(state.range(1));
  const std::size_t inflated = body.inflated;
  state.SetLabel(transport);
  const TMetaClass* cls = GetClass(transport);
  if (cls == nullptr) return state.SkipWithError("transport not registered");
  auto server = newServer(body);
  const std::string url = server->Url("/ws/api.dll");
  std::int64_t peak = 0;
  for (auto _ : state) {
    std::unique_ptr<TeBayHTTPLayer> layer(CreateAs<TeBayHTTPLayer>(*cls, nullptr));
    layer->RequestStream()->Assign("<GetItemRequest/>");
    TLUMOError err;
    bench::ThreadPeakScope scope;
    const bool ok = layer->Call(url, "POST", true, 180, 1, err, nullptr);
    peak = std::max(peak, scope.Extra());
    if (!ok || layer->ResponseStream()->Size() != static_cast<std::int64_t>(inflated))
      return state.SkipWithError(ok ? "wrong body size" : err.EStr.c_str());
  }
  report(state, body, peak);
}

// A whole call: the request built, the exchange, the reply step's copy and its failed read.
void BM_CallReplyPeak(benchmark::State& state) {
  const char* transport = kTransports[state.range(0)];
  const Body body(state.range(1));
  state.SetLabel(transport);
  if (GetClass(transport) == nullptr) return state.SkipWithError("transport not registered");
  auto server = newServer(body);
  std::int64_t peak = 0;
  for (auto _ : state) {
    auto c = std::make_unique<TeBayTrading>(nullptr);
    TeBaySession& s = *c->Session();
    s.setAppID("bench-app");
    s.setDevID("bench-dev");
    s.setCertID("bench-cert");
    s.setToken("bench-token");
    s.setTradingUrl(server->Url("/ws/api.dll"));
    s.setEPSURL(server->Url("/eps"));
    c->HTTP()->SetHTTPLayerClass(transport);
    c->HTTP()->SetRetries(1);
    c->GetItem().Request()->ItemID()->SetW3CValue("110000000001");
    bench::ThreadPeakScope scope;
    const bool ok = c->Call();
    peak = std::max(peak, scope.Extra());
    // The zeros are no XML: the call must have got as far as reading them.
    if (ok || c->Error().EType != 4) return state.SkipWithError(("unexpected outcome: " + c->Error().EStr).c_str());
  }
  report(state, body, peak);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (int t = 0; t < 4; ++t)
    for (int mb : {200, 540, 1000, -200}) b->Args({t, mb});
  b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TransportReplyPeak)->Apply(sizes);
BENCHMARK(BM_CallReplyPeak)->Apply(sizes);

}  // namespace
