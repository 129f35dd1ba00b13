// The largest Finding reply (10.6 MB, 5,500 items) read into TeBayF_FindItemsByKeywordsResponse,
// the generated response class, beside libxml2's raw SAX2 parse of the same bytes: MB/s of
// each, the reader's share of the raw parse's speed measured in the same run, and the peak heap
// of one read per MB of reply.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "api1/services/eBayFindingAPI.h"
#include "bench/AllocationCount.h"
#include "bench/MaxServerReply.h"
#include "bench/TimedRead.h"
#include "core/model/uLUMOMSXML3.h"

namespace lumo {
namespace {

using bench::Clock;
using bench::Seconds;
double MB(double bytes) { return bytes / 1e6; }

bool HaveReply(benchmark::State& state) {
  if (!bench::MaxServerReply().empty()) return true;
  state.SkipWithError("fixture replies/max-server-response.xml.gz not found (LUMO_FIXTURES_DIR)");
  return false;
}

void BM_FindingReplyRawSax2(benchmark::State& state) {
  bench::CountLibXml2Allocations();
  if (!HaveReply(state)) return;
  const std::string& doc = bench::MaxServerReply();
  bench::RawSax2Benchmark(state, doc);
}

// The read alone is timed (manual time): making the empty response and freeing its 5,500 items
// afterwards are not reading. After the reads, the raw parse runs as often in the same process,
// so the ratio compares the two under the same conditions.
void BM_FindingReplyIntoResponse(benchmark::State& state) {
  bench::CountLibXml2Allocations();
  if (!HaveReply(state)) return;
  const std::string& doc = bench::MaxServerReply();
  TMemoryStream in;
  in.Assign(doc);
  double read = 0;
  std::int64_t peak = 0;
  int items = 0;
  for (auto _ : state) {
    auto r = std::make_unique<TeBayF_FindItemsByKeywordsResponse>(nullptr);
    const double s = bench::TimedRead(*r, in, peak);
    state.SetIterationTime(s);
    read += s;
    items = r->searchResult()->item()->Count();
    r.reset();
  }
  if (items != 5500) state.SkipWithError("reply not read whole");

  double sax = 0;
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    const auto t0 = Clock::now();
    if (!bench::RawSax2Parse(doc)) state.SkipWithError("reply not well-formed");
    sax += Seconds(t0);
  }
  const double bytes = static_cast<double>(doc.size()) * static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["items"] = items;
  state.counters["read_MB_per_s"] = MB(bytes) / read;
  state.counters["sax2_MB_per_s"] = MB(bytes) / sax;
  state.counters["ratio_vs_sax2"] = sax / read;
  state.counters["peak_MB_per_MB"] = MB(static_cast<double>(peak)) / MB(static_cast<double>(doc.size()));
}

BENCHMARK(BM_FindingReplyRawSax2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindingReplyIntoResponse)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace lumo
