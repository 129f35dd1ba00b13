// Feeds arbitrary bytes to the reply step of the XML services: the first byte chooses a
// service and one of its response classes, the rest is the reply body, read through the
// service's engine as a call reads it. What was read is written out, read again into a fresh
// object and written again; both texts must be the same. The outcome of the reply rule does not
// matter here.
//
// Two losses are the writer's and reader's own rules, and the only ones allowed:
// - an array item of simple kind that is null (read from an empty element) cannot be written:
//   the write fails as a whole;
// - a value set with an empty text (a text of blanks is stored trimmed) is written as an empty
//   element, which reads back null.
// Both are taken out of the two objects before their texts are compared: set empty values are
// cleared, null simple items dropped. Anything else that differs, a crash, a sanitizer report,
// a write that fails otherwise or a written text that cannot be read back is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "api1/exchange/eBayBulkDataIntf.h"
#include "api1/merchantdata/eBayMerchantDataIntf.h"
#include "api1/services/eBayFindingIntf.h"
#include "api1/services/eBayMerchandisingIntf.h"
#include "api1/services/eBayProductIntf.h"
#include "api1/services/eBayProductMetaIntf.h"
#include "api1/services/eBayShoppingIntf.h"
#include "api1/trading/LUMOAPI.h"
#include "api2/eBayReturnMgtIntf.h"
#include "core/model/uLUMOMSXML3.h"
#include "core/model/uLUMORTTI.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

using namespace lumo;

// A service engine with its reply step in reach.
template <class Engine>
class Probe : public Engine {
public:
  Probe() : Engine(nullptr) {}
  // False when the reply could not be read (the step's entry 4).
  bool read(std::string_view body, TXWSDLClass& response) {
    this->FErr = TLUMOError{};
    TMemoryStream reply;
    TMemoryStream raw;
    if (!body.empty()) reply.WriteBuffer(body.data(), body.size());
    reply.SetPosition(0);
    this->HTTPResponseToAbstractResponseType(reply, raw, response);
    return this->FErr.EType != 4;
  }
};

template <class Engine>
bool readWith(std::string_view body, TXWSDLClass& response) {
  static Probe<Engine>* probe = new Probe<Engine>();  // one engine per service, as an application has
  return probe->read(body, response);
}

struct Service {
  bool (*read)(std::string_view, TXWSDLClass&);
  std::unique_ptr<TXWSDLClass> (*make)();
};

template <class Engine, class Response>
constexpr Service service() {
  return {&readWith<Engine>, [] { return std::unique_ptr<TXWSDLClass>(new Response(nullptr)); }};
}

// The selector byte's value, modulo the count, is the index; fuzz.sh names its seeds so.
constexpr Service kServices[] = {
    service<TCustomeBayTrading, TeBayT_GetItemResponse>(),                          // 0
    service<TCustomeBayTrading, TeBayT_GetMyeBayBuyingResponse>(),                  // 1
    service<TCustomeBayTrading, TeBayT_GetMyeBaySellingResponse>(),                 // 2
    service<TCustomeBayTrading, TeBayT_VerifyAddItemResponse>(),                    // 3
    service<TCustomeBayShopping, TeBayS_GeteBayTimeResponse>(),                     // 4
    service<TCustomeBayShopping, TeBayS_GetSingleItemResponse>(),                   // 5
    service<TCustomeBayFinding, TeBayF_FindItemsByKeywordsResponse>(),              // 6
    service<TCustomeBayMerchandising, TeBayM_getMostWatchedItemsResponse>(),        // 7
    service<TCustomeBayProduct, TeBayP_GetProductDetailsResponse>(),                // 8
    service<TCustomeBayProductMeta, TeBayPM_GetProductSearchDataVersionResponse>(),  // 9
    service<TCustomeBayMerchantData, TeBayMD_AddFixedPriceItemResponse>(),          // 10
    service<TCustomeBayMerchantData, TeBayMD_BulkDataExchangeResponses>(),          // 11
    service<TCustomeBayBulkData, TeBayBD_GetJobStatusResponse>(),                   // 12
    service<TCustomeBayReturnMgt, TeBayRM_getUserReturnsResponse>(),                // 13
};
constexpr std::size_t kServiceCount = sizeof(kServices) / sizeof(kServices[0]);

bool simple(const TXWSDLClass& o) {
  const TLUMOObjectKind k = LUMOObjectKind(o);
  return k == TLUMOObjectKind::Value || k == TLUMOObjectKind::Bytes;
}

// Visits what the writer writes as element content, along its own path: every simple value
// written as an element (`item` false) and every simple item of an array written (`item` true,
// null ones too, since the writer does not skip them). Records below are walked when the
// writer writes them, that is when they are not null.
template <class Visit>
void walkWritten(TXWSDLClass& obj, Visit& visit) {
  if (obj.childCount() == 0) return;
  TLUMORTTIScope scope(obj);
  for (std::size_t k = 0; k < obj.childCount(); ++k) {
    TXWSDLClass* c = obj.child(k);
    if (c == nullptr) continue;
    switch (LUMOObjectKind(*c)) {
      case TLUMOObjectKind::Value:
      case TLUMOObjectKind::Bytes:
        if (!obj.PropertyIsAttribute(scope->PropList[k].Name)) visit(*static_cast<TXWSDLType*>(c), false);
        break;
      case TLUMOObjectKind::Array: {
        auto& a = *static_cast<TXWSDLArray*>(c);
        if (a.IsEmpty()) break;
        for (int i = 0; i < a.Count(); ++i) {
          TXWSDLClass& item = *a.Get(i);
          if (simple(item))
            visit(static_cast<TXWSDLType&>(item), true);
          else
            walkWritten(item, visit);
        }
        break;
      }
      case TLUMOObjectKind::Record:
        if (!c->IsNull()) walkWritten(*c, visit);
        break;
    }
  }
}

bool hasNullSimpleItem(TXWSDLClass& obj) {
  bool found = false;
  auto visit = [&](TXWSDLType& v, bool item) { found = found || (item && v.IsNull()); };
  walkWritten(obj, visit);
  return found;
}

// Drops the null simple items of every array, at any depth.
void dropNullItems(TXWSDLClass& obj) {
  for (std::size_t k = 0; k < obj.childCount(); ++k) {
    TXWSDLClass* c = obj.child(k);
    if (c == nullptr || simple(*c)) continue;
    if (LUMOObjectKind(*c) != TLUMOObjectKind::Array) {
      dropNullItems(*c);
      continue;
    }
    auto& a = *static_cast<TXWSDLArray*>(c);
    for (int i = a.Count() - 1; i >= 0; --i) {
      TXWSDLClass& item = *a.Get(i);
      if (!simple(item))
        dropNullItems(item);
      else if (item.IsNull())
        a.Delete(i);
    }
  }
}

// Takes the two allowed losses out: set empty values cleared, then null simple items dropped.
void normalize(TXWSDLClass& obj) {
  auto clearEmpty = [](TXWSDLType& v, bool) {
    if (!v.IsNull() && v.GetW3CValue().empty()) v.Clear();
  };
  walkWritten(obj, clearEmpty);
  dropNullItems(obj);
}

[[noreturn]] void fail(const char* why, std::string_view a = {}, std::string_view b = {}) {
  std::fprintf(stderr, "service_reply_fuzz: %s\n", why);
  if (!a.empty()) std::fprintf(stderr, "--- first:\n%.*s\n", static_cast<int>(a.size()), a.data());
  if (!b.empty()) std::fprintf(stderr, "--- second:\n%.*s\n", static_cast<int>(b.size()), b.data());
  std::abort();
}

// False when the write failed as the writer fails on a null simple item.
bool write(const TXWSDLClass& obj, std::string& text) {
  TMemoryStream out;
  try {
    obj.SaveToStream(out);
  } catch (const Exception& e) {
    if (std::string_view(e.what()) != "XWSDLObjectToXMLDocument : SAX Parsing Exception") fail(e.what());
    return false;
  }
  text = out.ToString();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumo;
  if (size == 0) return 0;
  SetLUMODebugOutput([](std::string_view) {});
  const Service& s = kServices[data[0] % kServiceCount];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);

  std::unique_ptr<TXWSDLClass> first = s.make();
  s.read(body, *first);
  std::string text;
  if (!write(*first, text)) {
    if (!hasNullSimpleItem(*first)) fail("the write failed without a null simple item");
    return 0;
  }
  if (hasNullSimpleItem(*first)) fail("a null simple item was written", text);

  std::unique_ptr<TXWSDLClass> again = s.make();
  if (!s.read(text, *again)) fail("the written text cannot be read", text);
  std::string againText;
  if (!write(*again, againText) && !hasNullSimpleItem(*again))
    fail("the second write failed without a null simple item", text);

  normalize(*first);
  normalize(*again);
  std::string expected;
  std::string got;
  if (!write(*first, expected) || !write(*again, got)) fail("a normalized object cannot be written");
  if (expected != got) fail("the round trip lost or changed something", expected, got);
  return 0;
}
