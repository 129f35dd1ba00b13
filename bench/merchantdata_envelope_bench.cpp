// A bulk-exchange upload file of 10,000 AddFixedPriceItem requests: written to a zip file and
// read back, beside libxml2's raw SAX2 parse of the same XML. Each reports MB/s of the XML
// and the peak of memory allocated during one run per MB of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "api1/merchantdata/eBayMerchantDataAPI.h"
#include "bench/AllocationCount.h"
#include "bench/MaxServerReply.h"
#include "platform/Streams.h"

namespace {

using namespace lumo;

// Writing to the stream and to the zip file both use this namespace and root name. They must stay
// the same for both, since the sizes reported are those of the stream's XML.
constexpr char kNs[] = "urn:ebay:apis:eBLBaseComponents";
constexpr char kRoot[] = "BulkDataExchangeRequests";
constexpr int kRequests = 10000;

// Fills one request. Only the message ID, SKU and title vary with n: 7 gives item-7, SKU-100007
// and lot 7. Adding 100000 keeps the SKU number at six digits for all 10,000 requests.
void fill(TeBayMD_AddFixedPriceItemRequestType& rq, int n) {
  rq.MessageID()->SetW3CValue("item-" + std::to_string(n));
  TeBayMD_ItemType* item = rq.Item();
  item->SKU()->SetW3CValue("SKU-" + std::to_string(100000 + n));
  item->Title()->SetW3CValue("Brass pocket compass, boxed, lot " + std::to_string(n));
  item->Description()->SetW3CValue("A brass pocket compass in working order, with its box and papers.");
  item->Country()->set_US();
  item->Currency()->set_USD();
  item->PrimaryCategory()->CategoryID()->SetW3CValue("1463");
  item->StartPrice()->SetW3CValue("19.95");
  item->StartPrice()->currencyID()->set_USD();
  item->Quantity()->SetW3CValue("5");
  item->ListingDuration()->SetW3CValue("GTC");
  item->ListingType()->set_FixedPriceItem();
  item->DispatchTimeMax()->SetW3CValue("3");
  item->PostalCode()->SetW3CValue("95125");
  // The shipping services are an array, so an entry has to be added with New before its fields can
  // be set.
  TeBayMD_ShippingServiceOptionsType* ship = item->ShippingDetails()->ShippingServiceOptions()->New();
  ship->ShippingService()->SetW3CValue("USPSMedia");
  ship->ShippingServiceCost()->SetW3CValue("2.50");
  ship->ShippingServiceCost()->currencyID()->set_USD();
}

// What the benchmarks share: the filled envelope, its XML as plain text, and the path of the zip
// file that the write and read benchmarks both use.
struct Fixture {
  std::string dir;
  std::string zip;
  std::string xml;  // the envelope's XML, as the zip entry holds it
  std::unique_ptr<TeBayMD_BulkDataExchangeRequests> envelope;

  Fixture() {
    bench::CountLibXml2Allocations();
    char t[] = "/tmp/lumo-bench-XXXXXX";
    dir = ::mkdtemp(t) ? t : "/tmp";
    zip = dir + "/upload.zip";
    envelope = std::make_unique<TeBayMD_BulkDataExchangeRequests>(nullptr);
    envelope->Header()->Version()->SetW3CValue("1255");
    for (int n = 0; n < kRequests; ++n) fill(*envelope->AddFixedPriceItemRequest()->New(), n);
    TMemoryStream s;
    envelope->SaveToStream(s, kRoot, kNs);
    // Copied out because the view points into the stream, which ends with the constructor.
    xml = std::string(s.View());
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

// Built on first use and shared from then on. Each benchmark calls it before its loop, so filling
// 10,000 requests is never part of a measured time.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Runs f once and returns the peak of memory allocated meanwhile, in bytes. The scope must open
// before f runs, and the result of f is dropped.
template <class F>
double peakOf(F&& f) {
  bench::PeakScope scope;
  f();
  return static_cast<double>(scope.Extra());
}

// All three benchmarks are rated by the size of the plain XML, not of the zip, so their MB/s can
// be compared. A peak of 30 MB on 10 MB of XML reports 3.
void report(benchmark::State& state, double peak) {
  const auto bytes = fixture().xml.size();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_MB_per_MB"] = peak / static_cast<double>(bytes);
}

void BM_RawSax2(benchmark::State& state) {
  const std::string& doc = fixture().xml;
  auto parse = [&] { return bench::RawSax2Parse(doc); };
  for (auto _ : state)
    if (!parse()) state.SkipWithError("envelope not well-formed");
  // The peak comes from one more run after the loop, so measuring it does not touch the timed
  // iterations.
  report(state, peakOf(parse));
}

void BM_WriteEnvelopeZip(benchmark::State& state) {
  Fixture& f = fixture();
  auto write = [&] { f.envelope->SaveToZipFile(f.zip, kRoot, kNs); };
  for (auto _ : state) write();
  // Read after the loop, when the file has been written; each write goes to the same path.
  state.counters["zip_MB"] = static_cast<double>(std::filesystem::file_size(f.zip)) / 1e6;
  report(state, peakOf(write));
}

void BM_ReadEnvelopeZip(benchmark::State& state) {
  Fixture& f = fixture();
  // Writes the file itself, so this benchmark also works when a filter leaves the write benchmark
  // out.
  f.envelope->SaveToZipFile(f.zip, kRoot, kNs);
  auto read = [&] {
    // A new envelope for each run, so building its objects and freeing them count in both the time
    // and the peak.
    TeBayMD_BulkDataExchangeRequests back(nullptr);
    back.LoadFromZipFile(f.zip);
    return back.AddFixedPriceItemRequest()->Count();
  };
  for (auto _ : state)
    if (read() != kRequests) state.SkipWithError("requests lost");
  report(state, peakOf(read));
}

BENCHMARK(BM_RawSax2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEnvelopeZip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEnvelopeZip)->Unit(benchmark::kMillisecond);

}  // namespace
