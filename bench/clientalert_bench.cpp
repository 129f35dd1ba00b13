// A large client-alert reply (GetUserAlerts, about 8 MB of JSON built here from the reply's
// shapes): the JSON library's own parse of the bytes (events only, and a document tree) beside
// our conversion to XML and the engine's whole reply step (conversion, reading into
// TeBayCA_GetUserAlertsResponseType, reply rule). MB/s of JSON; ratio = our time / parse time.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "api1/exchange/eBayClientAlert.h"
#include "api1/exchange/uLUMOJson.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

using Clock = std::chrono::steady_clock;
// The least size of the reply, 8,388,608 bytes. LargeReply adds whole events until it is reached,
// so the text ends a little above it.
constexpr std::size_t kReplyBytes = 8u << 20;
// The events-only parse checks the encoding, hands numbers over as their text without converting
// them, and stops at the end of the root value. The document-tree benchmark sets only the encoding
// check, so its time includes turning numbers into binary values.
constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag |
                            rapidjson::kParseNumbersAsStringsFlag;

// Builds the i-th event as JSON text, its kind chosen by i % 5. The result depends on i alone, so
// every run measures the same bytes. For i = 7 the kind is 2, a PriceChange for item 110000000007
// at 2026-12-17T08:17:00.000Z.
std::string event(int i) {
  const std::string id = std::to_string(110000000000LL + i);
  // The quotes are part of t but not of id, so the literals below put quotes around id and none
  // around t. Starting both ranges at 10 keeps day (10 to 27) and minute (10 to 59) at two digits
  // without padding.
  const std::string t = "\"2026-12-" + std::to_string(10 + i % 18) + "T08:" + std::to_string(10 + i % 50) +
                        ":00.000Z\"";
  switch (i % 5) {
    case 0:
      return R"({"EventType":"OutBid","Outbid":{"EventType":"OutBid","Timestamp":)" + t + R"(,"ItemID":")" + id +
             R"(","BidCount":)" + std::to_string(i % 40) +
             R"(,"HighBidderUserID":"buyer_)" + std::to_string(i % 997) + R"(","SellerUserID":"seller \u00e9t\u00e9",)"
             R"("EndTime":)" + t + R"(,"CurrentPrice":)" + std::to_string(i % 500) + ".50" +
             R"(,"ViewItemURL":"https://www.example.com/itm/)" + id + R"(?a=1&b=2","MinimumToBid":13.0,)"
             R"("Title":"Brass & copper <compass> no. )" + std::to_string(i) + R"("}})";
    case 1:
      return R"({"EventType":"ItemEnded","ItemEnded":{"Timestamp":)" + t + R"(,"ItemID":")" + id +
             R"(","BidCount":0,"EndTime":)" + t + R"(,"CurrentPrice":9.99,"Title":"Lamp","Quantity":1}})";
    // Covers the scalar forms the other kinds lack: a number with an exponent, a boolean and a
    // null.
    case 2:
      return R"({"EventType":"PriceChange","PriceChange":{"Timestamp":)" + t + R"(,"ItemID":")" + id +
             R"(","CurrentPrice":1.5e2,"MinimumToBid":151,"ReserveMet":true,"HighBidderUserID":null}})";
    // The one kind with a nested array; its second transaction leaves out CreatedDate, so the two
    // records differ in shape.
    case 3:
      return R"({"EventType":"EndOfAuction","EndOfAuction":{"Timestamp":)" + t + R"(,"ItemID":")" + id +
             R"(","Title":"Clock","Quantity":2,"Transaction":[{"AmountPaid":20.0,"QuantitySold":1,)"
             R"("BuyerUserID":"b1","TransactionID":"T1","CreatedDate":)" + t +
             R"(},{"AmountPaid":21.25,"QuantitySold":1,"BuyerUserID":"b2","TransactionID":"T2"}]}})";
    // Takes i % 5 == 4. The three closing braces end FeedbackDetail, FeedbackReceived and the
    // event itself.
    default:
      return R"({"EventType":"FeedbackReceived","FeedbackReceived":{"Timestamp":)" + t +
             R"(,"FeedbackDetail":{"CommentingUser":"u)" + std::to_string(i) +
             R"(","CommentText":"Fast shipping \u2013 thanks!","CommentType":"Positive","ItemID":")" + id +
             R"(","Role":"Seller","ItemPrice":5,"FeedbackScore":)" + std::to_string(i % 3000) + "}}}";
  }
}

// The reply is built on the first call and kept until the program ends, so the benchmarks share
// one text and may hold the reference. Each takes it before its loop, which keeps the building out
// of the measured time.
const std::string& LargeReply() {
  static const std::string doc = [] {
    std::string s = R"({"Timestamp":"2026-12-19T08:00:00.000Z","Ack":"Success","Build":"E963_CORE","Version":"963",)"
                    R"("ClientAlerts":{"ClientAlertEvent":[)";
    // The size is tested before an event is added, so the last one is always complete. The comma
    // goes in front of each event but the first, which leaves none trailing before the closing
    // bracket.
    for (int i = 0; s.size() < kReplyBytes; ++i) {
      if (i) s.push_back(',');
      s += event(i);
    }
    s += R"(]},"SessionData":"MTIzNDU2Nzg5MA=="})";
    return s;
  }();
  return doc;
}

double MB(std::size_t bytes) { return static_cast<double>(bytes) / 1e6; }

// The base handler accepts every event, so false can only mean that the text itself failed to
// parse.
bool LibraryParse(const std::string& doc) {
  rapidjson::MemoryStream in(doc.data(), doc.size());
  rapidjson::BaseReaderHandler<> h;
  rapidjson::Reader reader;
  return !reader.Parse<kFlags>(in, h).IsError();
}

// The library's parse of the reply, best of five, in seconds: the base of the ratios.
double LibraryParseSeconds() {
  // Measured once and then reused, so both ratios in a run rest on the same base. The least of the
  // five times is kept because disturbance from the machine can only make a parse slower.
  static const double s = [] {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(LibraryParse(LargeReply()));
      best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
  }();
  return s;
}

// The JSON library's own parse: every event to a handler that keeps nothing.
void BM_AlertReplyLibraryEvents(benchmark::State& state) {
  const std::string& doc = LargeReply();
  for (auto _ : state)
    if (!LibraryParse(doc)) state.SkipWithError("reply does not parse");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["reply_MB"] = MB(doc.size());
}

// The JSON library's own parse into its document tree.
void BM_AlertReplyLibraryDocument(benchmark::State& state) {
  const std::string& doc = LargeReply();
  for (auto _ : state) {
    // A new document for each iteration, so allocating and freeing the tree count in the time.
    rapidjson::Document d;
    d.Parse<rapidjson::kParseValidateEncodingFlag>(doc.data(), doc.size());
    if (d.HasParseError()) state.SkipWithError("reply does not parse");
    benchmark::DoNotOptimize(d.MemberCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// Times the conversion to XML alone. The ratio is the mean time of one conversion over the
// library's best parse: 0.5 s spent in 10 iterations against a parse of 0.025 s gives 2.
void BM_AlertReplyToXml(benchmark::State& state) {
  const std::string& doc = LargeReply();
  // Taken before the loop, so that the five base parses do not fall into the measured time.
  const double parse = LibraryParseSeconds();
  TMemoryStream in;
  in.Assign(doc);
  std::size_t xmlBytes = 0;
  double spent = 0;
  for (auto _ : state) {
    in.SetPosition(0);
    const auto t0 = Clock::now();
    const std::string xml = JsonStreamToUTF8XMLString(in, "GetUserAlertsResponse");
    // The clock is read while xml is still alive, so freeing the string is left out of the ratio,
    // though it does count in the benchmark's own time and MB/s.
    spent += std::chrono::duration<double>(Clock::now() - t0).count();
    xmlBytes = xml.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["xml_MB"] = MB(xmlBytes);
  state.counters["ratio"] = spent / static_cast<double>(state.iterations()) / parse;
}

// The engine's reply step with its protected entry in reach.
class ReplyStep : public TeBayClientAlert {
public:
  using TeBayClientAlert::TeBayClientAlert;
  bool run(TMemoryStream& reply, TMemoryStream& xml, TeBayCA_AbstractResponseType& r) {
    FRequestType = "GetUserAlerts";
    return HTTPResponseToAbstractResponseType(reply, xml, r);
  }
};

// Times the whole reply step by hand. Only the call to run lies between the two clock readings;
// making the response, copying in the reply, counting the objects and freeing them stay outside.
void BM_AlertReplyIntoObjects(benchmark::State& state) {
  const std::string& doc = LargeReply();
  ReplyStep engine(nullptr);
  TMemoryStream reply, xml;
  const double parse = LibraryParseSeconds();
  int events = 0;
  std::size_t objects = 0;
  double spent = 0;
  for (auto _ : state) {
    // A fresh response each time, so no read finds objects left by the one before.
    auto r = std::make_unique<TeBayCA_GetUserAlertsResponseType>(nullptr);
    // The reply is put back in full before each read, ahead of the clock so that the copy is not
    // timed.
    reply.Assign(doc);
    const auto t0 = Clock::now();
    if (!engine.run(reply, xml, *r)) state.SkipWithError("reply not read");
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    // Needed by UseManualTime in the registration: the reported time and MB/s come from this
    // value, and the same seconds summed in spent give the ratio.
    state.SetIterationTime(s);
    spent += s;
    events = r->ClientAlerts()->ClientAlertEvent()->Count();
    objects = test::CountObjects(*r);
    r.reset();  // freeing the objects is not part of the read
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
  state.counters["events"] = events;
  // Every event holds all of its kinds' records, built as it is read.
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["ratio"] = spent / static_cast<double>(state.iterations()) / parse;
}

BENCHMARK(BM_AlertReplyLibraryEvents)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlertReplyLibraryDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlertReplyToXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlertReplyIntoObjects)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace lumo
