// The Trading model on a large reply: libxml2's raw SAX2 parse of the bytes beside our reader
// filling response objects (MB/s, objects built per second, peak heap per MB of reply), and the
// construction of big Trading trees (microseconds, heap bytes per object).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api1/trading/eBayTradingAPI.h"
#include "bench/AllocationCount.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using Clock = std::chrono::steady_clock;
using test::CountObjects;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// 10u << 20 is 10,485,760 bytes, while MB() divides by 1e6, so a reply of just this size shows as
// about 10.49 in reply_MB.
constexpr std::size_t kLargeReplyBytes = 10u << 20;
constexpr std::size_t kChunk = 64u << 10;

// A GetMyeBayBuying reply of at least 10 MB: the real reply with its watch list's items repeated.
const std::string& LargeReply() {
  // Built on the first call and kept for the process, so the benchmarks share the same bytes. An
  // unreadable file or absent tags give an empty string, which HaveReply turns into a skipped
  // benchmark.
  static const std::string doc = [] {
    std::ifstream in(std::string(LUMO_FIXTURES_DIR) + "/replies/GetMyeBayBuyingResponse2.xml",
                     std::ios::binary);
    if (!in) return std::string();
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    // The first ItemArray in the document is the one repeated, whereas the reader benchmark counts
    // the watch list's items; another list ahead of it in the fixture would make that count miss
    // the copies.
    const std::size_t from = s.find("<ItemArray>");
    const std::size_t to = s.find("</ItemArray>", from);
    if (from == std::string::npos || to == std::string::npos) return std::string();
    const std::size_t bodyAt = from + std::string_view("<ItemArray>").size();
    // A view into s, which stays unchanged to the end of the lambda, so growing out cannot leave
    // it dangling.
    const std::string_view items(s.data() + bodyAt, to - bodyAt);
    // out starts without items; whole copies are then added until head, copies and tail together
    // reach the limit.
    std::string out(s, 0, bodyAt);
    while (out.size() + (s.size() - to) < kLargeReplyBytes) out += items;
    out.append(s, to);
    return out;
  }();
  return doc;
}

bool HaveReply(benchmark::State& state) {
  // The first call builds the reply here, ahead of the timed loop.
  if (!LargeReply().empty()) return true;
  state.SkipWithError("fixture replies/GetMyeBayBuyingResponse2.xml not found (LUMO_FIXTURES_DIR)");
  return false;
}

double MB(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

struct SaxCounts {
  std::size_t elements = 0;
};

void OnStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int,
             int, const xmlChar**) {
  ++static_cast<SaxCounts*>(ctx)->elements;
}
// Empty handlers still cost the parser a callback, so the raw figure includes delivering the
// events but no work on them.
void OnEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void OnChars(void*, const xmlChar*, int) {}

void BM_TradingReplyRawSax2(benchmark::State& state) {
  bench::CountLibXml2Allocations();
  if (!HaveReply(state)) return;
  const std::string& doc = LargeReply();
  xmlSAXHandler h{};
  // Without this value libxml2 would use the SAX1 callbacks, which are null here, and the element
  // count would stay at zero.
  h.initialized = XML_SAX2_MAGIC;
  h.startElementNs = OnStart;
  h.endElementNs = OnEnd;
  h.characters = OnChars;
  SaxCounts counts;
  std::int64_t peak = 0;
  for (auto _ : state) {
    counts = {};
    // Opened before the parser context is made, so the context counts towards the peak as well as
    // the parse.
    bench::PeakScope scope;
    // Pushed in 64 KB chunks, as our reader feeds the same parser.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&h, &counts, nullptr, 0, nullptr);
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_HUGE);
    int rc = 0;
    // Stops at the first error. A reply of 10,485,760 bytes takes exactly 160 chunks; any bytes
    // beyond that go in a shorter last one.
    for (std::size_t at = 0; at < doc.size() && rc == 0; at += kChunk)
      rc = xmlParseChunk(ctxt, doc.data() + at, static_cast<int>(std::min(kChunk, doc.size() - at)), 0);
    // The empty chunk with the terminate flag marks the end of the input, which is when libxml2
    // can report an element left open.
    if (rc == 0) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
    if (rc != 0 || !ctxt->wellFormed) state.SkipWithError("reply not well-formed");
    xmlFreeParserCtxt(ctxt);
    peak = scope.Extra();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["reply_MB"] = MB(doc.size());
  state.counters["elements"] = static_cast<double>(counts.elements);
  state.counters["peak_MB_per_MB"] = MB(static_cast<std::size_t>(peak)) / MB(doc.size());
}

void BM_TradingReplyIntoObjects(benchmark::State& state) {
  bench::CountLibXml2Allocations();
  if (!HaveReply(state)) return;
  const std::string& doc = LargeReply();
  TMemoryStream in;
  in.Assign(doc);
  std::size_t objects = 0, items = 0;
  std::int64_t peak = 0;
  double read = 0;
  for (auto _ : state) {
    auto resp = std::make_unique<TeBayT_GetMyeBayBuyingResponse>(nullptr);
    // The stream is filled once, so each read has to start from its beginning again. The empty
    // response is already built, which keeps its construction out of both the time and the peak.
    in.SetPosition(0);
    bench::PeakScope scope;
    const auto t0 = Clock::now();
    resp->LoadFromStream(in);
    const double s = Seconds(t0);
    peak = scope.Extra();
    read += s;
    state.SetIterationTime(s);
    objects = CountObjects(*resp);
    items = static_cast<std::size_t>(resp->WatchList()->ItemArray()->Item()->Count());
    resp.reset();  // freeing millions of objects is not part of the read
  }
  if (items == 0) state.SkipWithError("reply not read");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["reply_MB"] = MB(doc.size());
  state.counters["items"] = static_cast<double>(items);
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["objects_per_s"] =
      static_cast<double>(objects) * static_cast<double>(state.iterations()) / read;
  state.counters["peak_MB_per_MB"] = MB(static_cast<std::size_t>(peak)) / MB(doc.size());
}

// Construction of one tree (manual time); its heap per object and destruction time beside it.
template <class T>
void BM_TradingConstruct(benchmark::State& state) {
  std::size_t objects = 0;
  std::int64_t heap = 0;
  double destroy = 0;
  for (auto _ : state) {
    // Blocks freed by the last tree and taken up again count as this one's.
    const auto kept = static_cast<std::int64_t>(detail::KeptTreeBlockBytes());
    const std::int64_t before = bench::HeapInUse();
    const auto t0 = Clock::now();
    auto* o = new T(nullptr);
    state.SetIterationTime(Seconds(t0));
    // Heap growth plus the kept blocks this tree took up. If the heap grows by 1000 bytes while
    // the kept bytes fall from 300 to 100, the tree is charged 1000 + 300 - 100 = 1200.
    heap = bench::HeapInUse() - before + kept - static_cast<std::int64_t>(detail::KeptTreeBlockBytes());
    benchmark::DoNotOptimize(o);
    objects = CountObjects(*o);
    const auto t1 = Clock::now();
    delete o;
    destroy += Seconds(t1);
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["heap_bytes_per_object"] = static_cast<double>(heap) / static_cast<double>(objects);
  state.counters["destroy_us"] = destroy * 1e6 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_TradingReplyRawSax2)->Unit(benchmark::kMillisecond);
// The read sets its own iteration time, so it needs manual time; the raw parse above is timed over
// its whole loop body, context creation and release included.
BENCHMARK(BM_TradingReplyIntoObjects)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_TEMPLATE(BM_TradingConstruct, TeBayT_GetItemResponse)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK_TEMPLATE(BM_TradingConstruct, TeBayT_TransactionType)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace
}  // namespace lumo
