// Reading and writing XML, on the same 10.6 MB Finding reply: libxml2's raw SAX2 parse with
// empty handlers, our reader into schema objects, and our writer of those objects. Each
// reports MB/s and the peak of memory allocated during one run per MB of the reply. Beside
// them, the refusal of a reply whose one element carries a million attributes.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/AllocationCount.h"
#include "bench/MaxServerReply.h"
#include "core/model/uLUMOMSXML3.h"
#include "core/model/xWSDLIntf.h"

namespace {

// Peak bytes allocated while `f` runs once, above what was in use before.
template <class F>
double peakOf(F&& f) {
  // The scope covers f alone. Whatever f frees before returning still counts, since the figure is
  // the highest point reached and not what is left at the end.
  lumo::bench::PeakScope scope;
  f();
  return static_cast<double>(scope.Extra());
}

void setUp() { lumo::bench::CountLibXml2Allocations(); }

const std::string& reply() { return lumo::bench::MaxServerReply(); }

bool haveReply(benchmark::State& state) {
  // An empty reply stands for a fixture that could not be loaded. Callers return at once on false,
  // before they parse or divide by the reply's size.
  if (!reply().empty()) return true;
  state.SkipWithError("fixture replies/max-server-response.xml.gz not found");
  return false;
}

// `bytes` is what one iteration handled, which for the writer is the size of its output, while the
// peak is divided by the size of the reply in each case. Reader and writer peaks therefore share
// one scale.
void report(benchmark::State& state, std::size_t bytes, double peak) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["peak_MB_per_MB"] = peak / static_cast<double>(reply().size());
}

// ---- the reply's schema, in the generated layout ---------------------------------------------

using namespace lumo;

// The classes come before the property tables because those take the address of each Meta. The
// Meta objects themselves are defined further down by TB_META, and an address may be taken ahead
// of the definition.
class TB_string : public TXWSDLString { LUMO_SCHEMA_CLASS(TB_string, TXWSDLString) };
class TB_int : public TXWSDLInt { LUMO_SCHEMA_CLASS(TB_int, TXWSDLInt) };
class TB_boolean : public TXWSDLBoolean { LUMO_SCHEMA_CLASS(TB_boolean, TXWSDLBoolean) };
class TB_double : public TXWSDLDouble { LUMO_SCHEMA_CLASS(TB_double, TXWSDLDouble) };
class TB_dateTime : public TXWSDLDateTime { LUMO_SCHEMA_CLASS(TB_dateTime, TXWSDLDateTime) };
class TB_duration : public TXWSDLDuration { LUMO_SCHEMA_CLASS(TB_duration, TXWSDLDuration) };
class TB_AckValue : public TXWSDLEnum { LUMO_SCHEMA_CLASS(TB_AckValue, TXWSDLEnum) };
class TB_Amount : public TB_double { LUMO_SCHEMA_CLASS(TB_Amount, TB_double) };
class TB_ProductId : public TB_string { LUMO_SCHEMA_CLASS(TB_ProductId, TB_string) };
class TB_string_Array : public TXWSDLArrayOf<TB_string> {
  LUMO_SCHEMA_CLASS(TB_string_Array, TXWSDLArrayOf<TB_string>)
};
// Records add no accessors: what sets one apart from another is the property table in its Meta.
// Code here therefore reaches fields by position, through child(k).
#define TB_RECORD(Class) \
  class Class : public TXWSDLClass { LUMO_SCHEMA_CLASS(Class, TXWSDLClass) };
TB_RECORD(TB_Category)
TB_RECORD(TB_SellerInfo)
TB_RECORD(TB_ShippingInfo)
TB_RECORD(TB_SellingStatus)
TB_RECORD(TB_ListingInfo)
TB_RECORD(TB_Condition)
TB_RECORD(TB_SearchItem)
TB_RECORD(TB_SearchResult)
TB_RECORD(TB_PaginationOutput)
TB_RECORD(TB_FindItemsByKeywordsResponse)
class TB_SearchItem_Array : public TXWSDLArrayOf<TB_SearchItem> {
  LUMO_SCHEMA_CLASS(TB_SearchItem_Array, TXWSDLArrayOf<TB_SearchItem>)
};

const std::string_view kAck[] = {"Success", "Failure", "Warning", "PartialFailure"};
// The last member is true for values carried as XML attributes, as with `count` on searchResult,
// and false for child elements.
const PropInfo kAmount[] = {{"currencyId", &TB_string::Meta, true}};
const PropInfo kProductId[] = {{"_type", &TB_string::Meta, true}};
const PropInfo kCategory[] = {{"categoryId", &TB_string::Meta, false},
                              {"categoryName", &TB_string::Meta, false}};
const PropInfo kSeller[] = {{"sellerUserName", &TB_string::Meta, false},
                            {"feedbackScore", &TB_int::Meta, false},
                            {"positiveFeedbackPercent", &TB_double::Meta, false},
                            {"feedbackRatingStar", &TB_string::Meta, false},
                            {"topRatedSeller", &TB_boolean::Meta, false}};
const PropInfo kShipping[] = {{"shippingServiceCost", &TB_Amount::Meta, false},
                              {"shippingType", &TB_string::Meta, false},
                              {"shipToLocations", &TB_string_Array::Meta, false},
                              {"expeditedShipping", &TB_boolean::Meta, false},
                              {"oneDayShippingAvailable", &TB_boolean::Meta, false},
                              {"handlingTime", &TB_int::Meta, false}};
const PropInfo kSelling[] = {{"currentPrice", &TB_Amount::Meta, false},
                             {"convertedCurrentPrice", &TB_Amount::Meta, false},
                             {"bidCount", &TB_int::Meta, false},
                             {"sellingState", &TB_string::Meta, false},
                             {"timeLeft", &TB_duration::Meta, false}};
const PropInfo kListing[] = {{"bestOfferEnabled", &TB_boolean::Meta, false},
                             {"buyItNowAvailable", &TB_boolean::Meta, false},
                             {"startTime", &TB_dateTime::Meta, false},
                             {"endTime", &TB_dateTime::Meta, false},
                             {"listingType", &TB_string::Meta, false},
                             {"gift", &TB_boolean::Meta, false}};
const PropInfo kCondition[] = {{"conditionId", &TB_int::Meta, false},
                               {"conditionDisplayName", &TB_string::Meta, false}};
const PropInfo kItem[] = {{"itemId", &TB_string::Meta, false},
                          {"title", &TB_string::Meta, false},
                          {"globalId", &TB_string::Meta, false},
                          {"subtitle", &TB_string::Meta, false},
                          {"primaryCategory", &TB_Category::Meta, false},
                          {"galleryURL", &TB_string::Meta, false},
                          {"viewItemURL", &TB_string::Meta, false},
                          {"productId", &TB_ProductId::Meta, false},
                          {"paymentMethod", &TB_string_Array::Meta, false},
                          {"autoPay", &TB_boolean::Meta, false},
                          {"postalCode", &TB_string::Meta, false},
                          {"location", &TB_string::Meta, false},
                          {"country", &TB_string::Meta, false},
                          {"sellerInfo", &TB_SellerInfo::Meta, false},
                          {"shippingInfo", &TB_ShippingInfo::Meta, false},
                          {"sellingStatus", &TB_SellingStatus::Meta, false},
                          {"listingInfo", &TB_ListingInfo::Meta, false},
                          {"returnsAccepted", &TB_boolean::Meta, false},
                          {"condition", &TB_Condition::Meta, false},
                          {"isMultiVariationListing", &TB_boolean::Meta, false}};
// `item` has to stay the first row, since BM_ReadIntoObjects finds the array as child(0) of the
// search result.
const PropInfo kResult[] = {{"item", &TB_SearchItem_Array::Meta, false},
                            {"count", &TB_int::Meta, true}};
const PropInfo kPagination[] = {{"pageNumber", &TB_int::Meta, false},
                                {"entriesPerPage", &TB_int::Meta, false},
                                {"totalPages", &TB_int::Meta, false},
                                {"totalEntries", &TB_int::Meta, false}};
// `searchResult` has to stay at index 3, the fourth row: BM_ReadIntoObjects reaches it as child(3)
// and casts what it finds below without a check.
const PropInfo kResponse[] = {{"ack", &TB_AckValue::Meta, false},
                              {"version", &TB_string::Meta, false},
                              {"timestamp", &TB_dateTime::Meta, false},
                              {"searchResult", &TB_SearchResult::Meta, false},
                              {"paginationOutput", &TB_PaginationOutput::Meta, false},
                              {"itemSearchURL", &TB_string::Meta, false}};

}  // namespace

// Used outside the unnamed namespace, which C++ allows because the global namespace encloses it;
// the using-directive inside still makes the lumo names visible here. Tables are passed by name,
// since a braced list with commas would be split into several macro arguments.
#define TB_META(Class, Base, Id, Kind, Props, Values, Element)                              \
  const ClassInfo Class::Meta{{#Class, &Base::Meta, &schemaCreate<Class>}, Id, SchemaKind::Kind, \
                              Props, 0, Values, false, Element};
// Each class has an ID of its own within 9000 to 9021. Element is nullptr except for the two
// arrays at the end, which name the class of their items.
TB_META(TB_string, TXWSDLString, 9000, Builtin, {}, {}, nullptr)
TB_META(TB_int, TXWSDLInt, 9001, Builtin, {}, {}, nullptr)
TB_META(TB_boolean, TXWSDLBoolean, 9002, Builtin, {}, {}, nullptr)
TB_META(TB_double, TXWSDLDouble, 9003, Builtin, {}, {}, nullptr)
TB_META(TB_dateTime, TXWSDLDateTime, 9004, Builtin, {}, {}, nullptr)
TB_META(TB_duration, TXWSDLDuration, 9005, Builtin, {}, {}, nullptr)
TB_META(TB_AckValue, TXWSDLEnum, 9006, Enum, {}, kAck, nullptr)
TB_META(TB_Amount, TB_double, 9007, Simple, kAmount, {}, nullptr)
TB_META(TB_ProductId, TB_string, 9008, Simple, kProductId, {}, nullptr)
TB_META(TB_Category, TXWSDLClass, 9010, Record, kCategory, {}, nullptr)
TB_META(TB_SellerInfo, TXWSDLClass, 9011, Record, kSeller, {}, nullptr)
TB_META(TB_ShippingInfo, TXWSDLClass, 9012, Record, kShipping, {}, nullptr)
TB_META(TB_SellingStatus, TXWSDLClass, 9013, Record, kSelling, {}, nullptr)
TB_META(TB_ListingInfo, TXWSDLClass, 9014, Record, kListing, {}, nullptr)
TB_META(TB_Condition, TXWSDLClass, 9015, Record, kCondition, {}, nullptr)
TB_META(TB_SearchItem, TXWSDLClass, 9016, Record, kItem, {}, nullptr)
TB_META(TB_SearchResult, TXWSDLClass, 9017, Record, kResult, {}, nullptr)
TB_META(TB_PaginationOutput, TXWSDLClass, 9018, Record, kPagination, {}, nullptr)
TB_META(TB_FindItemsByKeywordsResponse, TXWSDLClass, 9019, Record, kResponse, {}, nullptr)
TB_META(TB_string_Array, TXWSDLArrayOf<TB_string>, 9020, Array, {}, {}, &TB_string::Meta)
TB_META(TB_SearchItem_Array, TXWSDLArrayOf<TB_SearchItem>, 9021, Array, {}, {},
        &TB_SearchItem::Meta)

namespace {

void registerBenchSchema() {
  // The initialiser of a static local runs once, so the benchmarks can each call this, and be run
  // repeatedly by the library, without registering twice. The two classes registered are the
  // element classes of the two array types.
  static bool done = [] {
    TXWSDLClass::RegisterClass(TB_string::Meta);
    TXWSDLClass::RegisterClass(TB_SearchItem::Meta);
    return true;
  }();
  (void)done;
}

// ---- the benchmarks ----------------------------------------------------------------------------

void BM_RawSax2(benchmark::State& state) {
  setUp();
  if (!haveReply(state)) return;
  const std::string& doc = reply();
  // One lambda serves the timed loop and the extra run that measures the peak, so both figures
  // describe the same work and the peak scope adds nothing to the time.
  auto parse = [&] { return lumo::bench::RawSax2Parse(doc); };
  for (auto _ : state)
    if (!parse()) state.SkipWithError("reply not well-formed");
  report(state, doc.size(), peakOf(parse));
}

void BM_ReadIntoObjects(benchmark::State& state) {
  setUp();
  if (!haveReply(state)) return;
  registerBenchSchema();
  TMemoryStream in;
  in.Assign(reply());
  // Follows the property tables by position: child(3) of the response is searchResult and its
  // child(0) is the item array. Reordering kResponse or kResult would make the cast wrong without
  // a compile error.
  auto items = [](const TXWSDLClass& r) {
    return static_cast<const TXWSDLArray*>(r.child(3)->child(0))->Count();
  };
  for (auto _ : state) {
    // Reading includes clearing the object; freeing the tree afterwards is not reading.
    state.PauseTiming();
    auto obj = std::make_unique<TB_FindItemsByKeywordsResponse>(nullptr);
    // Each read consumes the stream, so it is rewound while the clock is stopped.
    in.SetPosition(0);
    state.ResumeTiming();
    // Made inside the timed part, so setting up the reader counts as reading. It lives to the end
    // of the loop body, after the clock has been resumed, so its destruction is timed too.
    TLUMOXml xml;
    xml.XMLStreamToXWSDLObject(*obj, in, nullptr);
    state.PauseTiming();
    // The item count of the fixture, so a read that ends early is reported as an error and not as
    // a fast result. A fixture with a different number of items needs this number changed with it.
    if (items(*obj) != 5500) state.SkipWithError("reply not read whole");
    obj.reset();
    state.ResumeTiming();
  }
  // An extra read after the timed loop. Here the response object is built inside the measured
  // function, so its own construction is part of the peak although it is left out of the time.
  double peak = peakOf([&] {
    TB_FindItemsByKeywordsResponse obj(nullptr);
    in.SetPosition(0);
    TLUMOXml().XMLStreamToXWSDLObject(obj, in, nullptr);
  });
  report(state, reply().size(), peak);
}

void BM_WriteObjects(benchmark::State& state) {
  setUp();
  if (!haveReply(state)) return;
  registerBenchSchema();
  TMemoryStream in;
  in.Assign(reply());
  TB_FindItemsByKeywordsResponse obj(nullptr);
  // The tree is read once, outside the timing; every write then works from the same objects.
  TLUMOXml().XMLStreamToXWSDLObject(obj, in, nullptr);
  TMemoryStream out;
  auto write = [&] {
    TLUMOXml xml;
    xml.XWSDLObjectToXMLStream(obj, out, "findItemsByKeywordsResponse",
                               "http://www.ebay.com/marketplace/search/v1/services", "UTF-8",
                               false);
  };
  for (auto _ : state) write();
  // Taken after the loop has written many times, yet used as the size of one document, so the
  // figure relies on each write replacing the content of `out` and not adding to it.
  auto written = static_cast<std::size_t>(out.Size());
  state.counters["out_MB"] = static_cast<double>(written) / 1e6;
  // The peak run writes into the stream the loop has already used, so memory that `out` still
  // holds counts as in use beforehand and not as part of the peak.
  report(state, written, peakOf(write));
}

// A reply of 10.9 MB whose one element carries 1,000,000 attributes: refused at the 257th, so
// the read ends there instead of taking minutes over them all.
void BM_ManyAttributesRefused(benchmark::State& state) {
  // The document is built here, so no fixture is checked, and report() is not used because it
  // divides by the size of the fixture reply.
  setUp();
  registerBenchSchema();
  constexpr int kAttributes = 1000000;
  std::string doc = "<findItemsByKeywordsResponse><ack>Success</ack><searchResult count=\"1\"><item";
  // Every name is different, a0 to a999999, so the document is not refused for a repeated
  // attribute. Each one takes five characters plus its digits: 5,000,000 + 5,888,890 = 10,888,890
  // bytes, nearly the whole document.
  for (int i = 0; i < kAttributes; ++i) doc.append(" a").append(std::to_string(i)).append("=\"\"");
  doc += "><itemId>1</itemId></item></searchResult></findItemsByKeywordsResponse>";
  TMemoryStream in;
  in.Assign(doc);
  auto read = [&] {
    // A fresh object for each read, so nothing left by a refused read carries over into the next.
    TB_FindItemsByKeywordsResponse obj(nullptr);
    in.SetPosition(0);
    try {
      TLUMOXml().XMLStreamToXWSDLObject(obj, in, nullptr);
    } catch (const Exception&) {
      // The exception is the expected result. Returning normally from the read means the limit did
      // not act, and the loop below reports that as an error.
      return true;
    }
    return false;
  };
  for (auto _ : state)
    if (!read()) state.SkipWithError("the reply was not refused");
  // Counts the whole document although the read ends early, so the MB/s shown is the rate at which
  // such a reply is disposed of, not a parsing speed to set beside the other benchmarks.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
  state.counters["reply_MB"] = static_cast<double>(doc.size()) / 1e6;
  state.counters["attributes"] = kAttributes;
}

BENCHMARK(BM_RawSax2)->Unit(benchmark::kMillisecond);
// No manual time here: this benchmark pauses and resumes the library's clock around the parts that
// are not reading.
BENCHMARK(BM_ReadIntoObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyAttributesRefused)->Unit(benchmark::kMillisecond);

}  // namespace
