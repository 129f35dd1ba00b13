// A GetSellerList reply of more than 20 MB built from the Trading model's own classes: a few
// thousand items, each filled with varied values in most of its fields, written with our writer.
// It is read into TeBayT_GetSellerListResponse beside libxml2's raw SAX2 parse of the same bytes,
// both in every iteration, so the ratio compares them under the same load: MB/s of each, objects
// built per second, the peak heap of one read per MB of reply and the time to free the tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "api1/trading/eBayTradingAPI.h"
#include "bench/AllocationCount.h"
#include "bench/MaxServerReply.h"
#include "bench/TimedRead.h"
#include "core/model/uLUMOMSXML3.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using bench::Clock;
using bench::Seconds;
double MB(double bytes) { return bytes / 1e6; }

constexpr std::size_t kReplyBytes = 20'000'000;
constexpr int kMaxArrayDepth = 2;  // arrays deeper than this stay empty
constexpr unsigned kSetPercent = 60;

// Fills a tree with values of the right form for each class, a different draw for every value,
// so that no two items are alike. Closed code lists get values of their table.
class Filler {
public:
  explicit Filler(unsigned seed) : rng_(seed) {}

  void Fill(TXWSDLClass& o, int depth) {
    if (auto* v = dynamic_cast<TXWSDLType*>(&o)) {
      Value(*v);
    } else if (auto* a = dynamic_cast<TXWSDLArray*>(&o)) {
      if (depth > kMaxArrayDepth) return;
      for (unsigned n = 1 + Draw(2); n > 0; --n) Fill(*a->New(), depth + 1);
      return;
    }
    for (std::size_t k = 0; k < o.childCount(); ++k)
      if (TXWSDLClass* c = o.child(k); c && Draw(100) < kSetPercent) Fill(*c, depth + 1);
  }

private:
  unsigned Draw(unsigned n) { return static_cast<unsigned>(rng_() % n); }

  std::string Text() {
    static constexpr const char* kWords[] = {
        "vintage", "camera", "lens",  "mint",   "boxed",  "rare",    "silver", "watch",
        "leather", "strap",  "blue",  "large",  "signed", "edition", "brass",  "oak",
        "cotton",  "shirt",  "retro", "sealed", "new",    "used",    "parts",  "kit"};
    std::string s;
    for (unsigned n = 1 + Draw(6); n > 0; --n) {
      if (!s.empty()) s += ' ';
      s += kWords[Draw(std::size(kWords))];
    }
    s += ' ';
    s += std::to_string(rng_() % 100000);
    return s;
  }

  void Value(TXWSDLType& v) {
    if (auto* e = dynamic_cast<TXWSDLEnum*>(&v)) {
      const auto table = e->EnumValues();
      if (!table.empty())
        e->SetW3CValue(table[Draw(static_cast<unsigned>(table.size()))]);
      else
        e->SetW3CValue(Text());
    } else if (auto* b = dynamic_cast<TXWSDLBoolean*>(&v)) {
      b->SetValue(Draw(2) == 0);
    } else if (auto* i = dynamic_cast<TXWSDLInt*>(&v)) {
      i->SetValue(static_cast<std::int32_t>(Draw(100000)));
    } else if (auto* l = dynamic_cast<TXWSDLLong*>(&v)) {
      l->SetValue(100000000000LL + rng_() % 1000000000);
    } else if (auto* f = dynamic_cast<TXWSDLSingle*>(&v)) {
      f->SetValue(static_cast<float>(Draw(10000)) / 4);
    } else if (auto* d = dynamic_cast<TXWSDLDouble*>(&v)) {
      d->SetValue(static_cast<double>(Draw(1000000)) / 100);
    } else if (auto* t = dynamic_cast<TXWSDLDateTime*>(&v)) {
      t->SetGMTValue(45000.0 + static_cast<double>(Draw(2000000)) / 1000);
    } else if (auto* p = dynamic_cast<TXWSDLDuration*>(&v)) {
      p->Encode(0, 0, 0, static_cast<std::uint16_t>(Draw(30)), static_cast<std::uint16_t>(Draw(24)),
                0, static_cast<std::uint16_t>(Draw(60)), 0);
    } else if (auto* s = dynamic_cast<TXWSDLString*>(&v)) {
      s->SetValue(Text());
    }
    // Byte content stays empty, as it does in eBay's item replies.
    for (std::size_t k = 0; k < v.childCount(); ++k)  // attributes such as currencyID
      if (TXWSDLClass* c = v.child(k)) Value(*static_cast<TXWSDLType*>(c));
  }

  std::mt19937_64 rng_;
};

struct Reply {
  std::string doc;
  int items = 0;
};

const Reply& SellerList() {
  static const Reply reply = [] {
    Reply r;
    Filler fill(20260101);
    // The envelope: the response's own fields, its seller among them, without items.
    TeBayT_GetSellerListResponse head(nullptr);
    fill.Fill(head, 0);
    head.ItemArray()->Item()->Clear();
    head.Ack()->SetW3CValue("Success");
    std::string items;
    while (items.size() < kReplyBytes) {
      TeBayT_ItemType item(nullptr);
      fill.Fill(item, 0);
      items += item.ToUnicodeString("Item", false);
      ++r.items;
    }
    r.doc = head.ToUnicodeString("GetSellerListResponse");
    const std::size_t end = r.doc.rfind("</GetSellerListResponse>");
    if (end == std::string::npos) return Reply{};
    r.doc.insert(end, "<ItemArray>" + items + "</ItemArray>");
    return r;
  }();
  return reply;
}

bool HaveReply(benchmark::State& state) {
  if (!SellerList().doc.empty()) return true;
  state.SkipWithError("the reply could not be built");
  return false;
}

void BM_SellerListRawSax2(benchmark::State& state) {
  bench::CountLibXml2Allocations();
  if (!HaveReply(state)) return;
  const std::string& doc = SellerList().doc;
  bench::RawSax2Benchmark(state, doc);
  state.counters["reply_MB"] = MB(static_cast<double>(doc.size()));
}

// Manual time is the read alone: making the empty response and freeing the tree are timed apart.
void BM_SellerListIntoResponse(benchmark::State& state) {
  bench::CountLibXml2Allocations();
  if (!HaveReply(state)) return;
  const Reply& reply = SellerList();
  const std::string& doc = reply.doc;
  TMemoryStream in;
  in.Assign(doc);
  double read = 0, sax = 0, freeing = 0;
  std::int64_t peak = 0;
  std::size_t objects = 0;
  int items = 0;
  for (auto _ : state) {
    const auto s0 = Clock::now();
    if (!bench::RawSax2Parse(doc)) state.SkipWithError("reply not well-formed");
    sax += Seconds(s0);

    auto r = std::make_unique<TeBayT_GetSellerListResponse>(nullptr);
    const double s = bench::TimedRead(*r, in, peak);
    state.SetIterationTime(s);
    read += s;
    items = r->ItemArray()->Item()->Count();
    objects = test::CountObjects(*r);

    const auto f0 = Clock::now();
    r.reset();
    freeing += Seconds(f0);
  }
  if (items != reply.items) state.SkipWithError("reply not read whole");
  const double n = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(doc.size()) * n;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["reply_MB"] = MB(static_cast<double>(doc.size()));
  state.counters["items"] = items;
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["objects_per_s"] = static_cast<double>(objects) * n / read;
  state.counters["read_MB_per_s"] = MB(bytes) / read;
  state.counters["sax2_MB_per_s"] = MB(bytes) / sax;
  state.counters["ratio_vs_sax2"] = sax / read;
  state.counters["peak_MB_per_MB"] = MB(static_cast<double>(peak)) / MB(static_cast<double>(doc.size()));
  state.counters["free_ms"] = freeing * 1e3 / n;
  state.counters["free_vs_read"] = freeing / read;
}

BENCHMARK(BM_SellerListRawSax2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SellerListIntoResponse)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace lumo
