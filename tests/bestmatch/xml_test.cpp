// BestMatch and Merchandising documents through the real XML engine: what the writer makes of
// attributes, underscore names and arrays, replies read back, eBay's sample requests read and
// written again, and the written requests checked against eBay's published schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <functional>
#include <string>

#include "api1/services/eBayBestMatchAPI.h"
#include "api1/services/eBayMerchandisingAPI.h"
#include "core/model/uLUMOMSXML3.h"
#include "tests/support/XsdValidation.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

// The folder comes from a compile-time macro. The tests look in three subfolders of it: requests,
// schemas and replies.
const std::filesystem::path kFixtures = LUMO_FIXTURES_DIR;

// GTEST_SKIP returns from the function it expands in, so this has to stand directly in a test body
// that returns void; inside a helper it would leave only the helper and the test would run on.
// Only the requests folder is probed, so schemas and replies are expected to sit beside it.
#define LUMO_NEED_FIXTURES()                                                              \
  if (!std::filesystem::is_directory(kFixtures / "requests"))                            \
  GTEST_SKIP() << "fixtures folder " << kFixtures.string()                                \
               << " is absent (set LUMO_FIXTURES_DIR): real messages not checked"

// The document the service gets for `req`: the library's request writer, no credentials.
std::string Written(const TXWSDLClass& req, std::string_view call) {
  // The call name goes in beside the object because the root element is built from it: getDeals is
  // written as getDealsRequest.
  TLUMOXml xml;
  TMemoryStream out;
  xml.MerchandisingXWSDLRequestObjectToXMLRequestStream({}, req, call, out, nullptr, nullptr);
  return out.ToString();
}

// Gives the object alone under a root named x, with no XML declaration, so tests can compare the
// whole string. An object with nothing set comes out as <x/>, which the sample test has to treat
// separately.
std::string Body(const TXWSDLClass& o) { return o.ToUnicodeString("x", false); }

// Properties are set here in a different order from the one expected in the output, so a writer
// that followed the order of assignment would fail.
TEST(MerchandisingXml, SimilarItemsWriteOnlyWhatHoldsAValueInDeclarationOrder) {
  TeBayM_GetSimilarItemsRequest r(nullptr);
  // Set before itemId yet expected after it. Its currency is a child object of the price and comes
  // out as an attribute on the price element.
  r.maxPrice()->SetW3CValue("25.5");
  r.maxPrice()->currencyId()->SetW3CValue("USD");
  r.itemId()->SetW3CValue("290858311072");
  EXPECT_EQ(Body(r),
            "<x><itemId>290858311072</itemId><maxPrice currencyId=\"USD\">25.5</maxPrice></x>");

  // The same object is filled further after it has already been written once. maxResults is set
  // last of the three scalars so far, yet must now lead the output.
  r.maxResults()->SetW3CValue("3");
  // Each New() appends one entry, and each entry becomes its own categoryId element directly under
  // the root, with no wrapping element around the list.
  r.categoryId()->New()->SetW3CValue("1");
  r.categoryId()->New()->SetW3CValue("2");
  r.listingType()->SetW3CValue("Chinese");
  EXPECT_EQ(Body(r),
            "<x><maxResults>3</maxResults><itemId>290858311072</itemId><categoryId>1</categoryId>"
            "<categoryId>2</categoryId><listingType>Chinese</listingType>"
            "<maxPrice currencyId=\"USD\">25.5</maxPrice></x>");
}

// A leading underscore in an accessor says nothing about how the value is written: _name becomes a
// child element here, while _type becomes an attribute. In both cases the underscore is dropped
// from the XML name.
TEST(MerchandisingXml, UnderscoreNamesAreElementsOrAttributesAsDeclared) {
  TeBayM_ItemFilter f(nullptr);
  f._name()->SetW3CValue("MinPrice");
  f.value()->New()->SetW3CValue("10");
  f.value()->New()->SetW3CValue("20");
  // Checked apart from the text so that a name wrongly registered as an attribute is reported
  // directly.
  EXPECT_TRUE(f.AttributeNames().empty());
  EXPECT_EQ(Body(f), "<x><name>MinPrice</name><value>10</value><value>20</value></x>");

  TeBayM_Product p(nullptr);
  p.productId()->SetW3CValue("123");
  p.productId()->_type()->SetW3CValue("Reference");
  EXPECT_EQ(Body(p), "<x><productId type=\"Reference\">123</productId></x>");

  // Reading into a fresh object shows that the attribute finds its way back to _type and the
  // element text to the product id itself.
  TeBayM_Product back(nullptr);
  back.FromUnicodeString(Body(p));
  EXPECT_EQ(back.productId()->GetW3CValue(), "123");
  EXPECT_EQ(back.productId()->_type()->GetW3CValue(), "Reference");
}

TEST(BestMatchXml, ProductIdAndItemFilterNameRoundTrip) {
  TeBayBM_FindBestMatchItemDetailsByProductRequest r(nullptr);
  r.productId()->SetW3CValue("53039031");
  r.productId()->_type()->SetW3CValue("ReferenceID");
  // The filter is filled through the pointer after it has joined the list, so its values show up
  // when the request is written. It is set after productId but expected ahead of it.
  TeBayBM_ItemFilter* f = r.itemFilter()->New();
  f->_name()->SetW3CValue("Condition");
  f->value()->New()->SetW3CValue("New");
  const std::string text = Body(r);
  EXPECT_EQ(text,
            "<x><itemFilter><name>Condition</name><value>New</value></itemFilter>"
            "<productId type=\"ReferenceID\">53039031</productId></x>");
  TeBayBM_FindBestMatchItemDetailsByProductRequest back(nullptr);
  back.FromUnicodeString(text);
  // Compares the dumps of both object trees, which covers more than the single fields checked
  // below.
  EXPECT_EQ(test::Dump(back), test::Dump(r));
  // An ASSERT, since Get(0) below needs an entry to exist; the other counts that guard a Get do
  // the same.
  ASSERT_EQ(back.itemFilter()->Count(), 1);
  EXPECT_EQ(back.itemFilter()->Get(0)->_name()->GetW3CValue(), "Condition");
}

TEST(BestMatchXml, ReplyFillsGroupAttributesItemsAndDistances) {
  // The two items differ on purpose: the first has a distance and bestMatchData, the second a
  // productId with a type, so optional parts must land on the right item. The group attributes
  // appear both on searchItemGroup and on itemGroupSummary, which are separate classes.
  const std::string reply =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<findBestMatchItemDetailsByKeywordsResponse "
      "xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
      "<ack>Success</ack><version>1.7.0</version><timestamp>2014-05-11T21:47:38.664Z</timestamp>"
      "<searchResult count=\"2\">"
      "<searchItemGroup itemGroup=\"All\" itemGroupName=\"All items\" itemGroupCount=\"2\">"
      "<item><itemId>1</itemId><title>One</title><distance unit=\"mi\">12.5</distance>"
      "<itemRank>1</itemRank><bestMatchData><salesCount>4</salesCount></bestMatchData></item>"
      "<item><itemId>2</itemId><productId type=\"UPC\">0123</productId><itemRank>2</itemRank>"
      "</item></searchItemGroup><totalEntries>2</totalEntries></searchResult>"
      "<firstPageSummary><itemGroupSummary itemGroup=\"All\" itemGroupName=\"All items\" "
      "itemGroupCount=\"2\"><searchResultSampleSize>2</searchResultSampleSize>"
      "<priceRange><min currencyId=\"USD\">1.5</min><max currencyId=\"USD\">9</max></priceRange>"
      "</itemGroupSummary></firstPageSummary>"
      "</findBestMatchItemDetailsByKeywordsResponse>";
  TeBayBM_FindBestMatchItemDetailsByKeywordsResponse r(nullptr);
  r.FromUnicodeString(reply);
  EXPECT_EQ(r.ack()->GetW3CValue(), "Success");
  TeBayBM_BestMatchSearchResult* sr = r.searchResult();
  EXPECT_EQ(sr->count()->GetW3CValue(), "2");
  EXPECT_EQ(sr->totalEntries()->GetW3CValue(), "2");
  ASSERT_EQ(sr->searchItemGroup()->Count(), 1);
  TeBayBM_SearchItemGroup* g = sr->searchItemGroup()->Get(0);
  EXPECT_EQ(g->itemGroup()->GetW3CValue(), "All");
  EXPECT_EQ(g->itemGroupName()->GetW3CValue(), "All items");
  EXPECT_EQ(g->itemGroupCount()->GetW3CValue(), "2");
  ASSERT_EQ(g->item()->Count(), 2);
  TeBayBM_BestMatchSearchItem* one = g->item()->Get(0);
  // Entries created while reading must have the list's declared item class, not a general base
  // class.
  EXPECT_EQ(one->ClassName(), "TeBayBM_BestMatchSearchItem");
  EXPECT_EQ(one->distance()->GetW3CValue(), "12.5");
  EXPECT_EQ(one->distance()->_unit()->GetW3CValue(), "mi");
  EXPECT_EQ(one->itemRank()->GetW3CValue(), "1");
  EXPECT_EQ(one->bestMatchData()->salesCount()->GetW3CValue(), "4");
  EXPECT_EQ(g->item()->Get(1)->productId()->_type()->GetW3CValue(), "UPC");
  ASSERT_EQ(r.firstPageSummary()->itemGroupSummary()->Count(), 1);
  TeBayBM_ItemGroupSummary* s = r.firstPageSummary()->itemGroupSummary()->Get(0);
  EXPECT_EQ(s->itemGroupCount()->GetW3CValue(), "2");
  EXPECT_EQ(s->priceRange()->min()->currencyId()->GetW3CValue(), "USD");
  EXPECT_EQ(s->priceRange()->max()->GetW3CValue(), "9");
}

// The first reply declares a default namespace and the other two have none; both forms must be
// read alike.
TEST(MerchandisingXml, RepliesFillItemsOrProducts) {
  TeBayM_getDealsResponse deals(nullptr);
  deals.FromUnicodeString(
      "<getDealsResponse xmlns=\"http://www.ebay.com/marketplace/services\"><ack>Success</ack>"
      "<itemRecommendations><item><itemId>1</itemId><currentPrice currencyId=\"USD\">2.5"
      "</currentPrice></item><item><itemId>2</itemId></item><item><itemId>3</itemId>"
      "<discountPriceInfo><pricingTreatment>STP</pricingTreatment></discountPriceInfo></item>"
      "</itemRecommendations></getDealsResponse>");
  ASSERT_EQ(deals.itemRecommendations()->item()->Count(), 3);
  EXPECT_EQ(deals.itemRecommendations()->item()->Get(0)->currentPrice()->currencyId()->GetW3CValue(),
            "USD");
  // The third item carries only an id and a discount, so a value found here shows that nested
  // objects are filled per item and not just on the first.
  EXPECT_EQ(deals.itemRecommendations()
                ->item()
                ->Get(2)
                ->discountPriceInfo()
                ->pricingTreatment()
                ->GetW3CValue(),
            "STP");

  TeBayM_getTopSellingProductsResponse top(nullptr);
  top.FromUnicodeString(
      "<getTopSellingProductsResponse><ack>Warning</ack><productRecommendations>"
      "<product><productId type=\"Reference\">99</productId><title>T</title></product>"
      "</productRecommendations></getTopSellingProductsResponse>");
  ASSERT_EQ(top.productRecommendations()->product()->Count(), 1);
  EXPECT_EQ(top.productRecommendations()->product()->Get(0)->productId()->_type()->GetW3CValue(),
            "Reference");

  TeBayM_GetVersionResponse v(nullptr);
  v.FromUnicodeString("<getVersionResponse><ack>Success</ack><version>1.5.0</version>"
                      "</getVersionResponse>");
  // The reply holds just two elements, ack and version, yet four children are expected, so the
  // count does not depend on what was received.
  EXPECT_EQ(v.childCount(), 4u);
  EXPECT_EQ(v.version()->GetW3CValue(), "1.5.0");
}

// One row per sample. A factory is stored instead of an object because the test needs two fresh
// instances of the same class: one to load the file, one to read the written text back.
struct SampleRequest {
  const char* file;
  std::function<std::unique_ptr<TXWSDLClass>()> make;
  // Passed to the writer, and with "Request" appended it is also the root element name the test
  // looks for.
  const char* call;
  const char* content;  // what the sample holds, as the writer writes it
};

// getVersion has no fields in its sample, so its expected content is the empty string.
const SampleRequest kSampleRequests[] = {
    {"Merchandising.getMostWatchedItems.xml",
     [] { return std::make_unique<TeBayM_GetMostWatchedItemsRequest>(nullptr); },
     "getMostWatchedItems", "<maxResults>3</maxResults>"},
    {"Merchandising.getRelatedCategoryItems.xml",
     [] { return std::make_unique<TeBayM_GetRelatedCategoryItemsRequest>(nullptr); },
     "getRelatedCategoryItems", "<maxResults>3</maxResults><itemId>290858311072</itemId>"},
    {"Merchandising.getSimilarItems.xml",
     [] { return std::make_unique<TeBayM_GetSimilarItemsRequest>(nullptr); }, "getSimilarItems",
     "<maxResults>3</maxResults><itemId>290858311072</itemId>"},
    {"Merchandising.getTopSellingProducts.xml",
     [] { return std::make_unique<TeBayM_GetTopSellingProductsRequest>(nullptr); },
     "getTopSellingProducts", "<maxResults>10</maxResults>"},
    {"Merchandising.getVersion.xml",
     [] { return std::make_unique<TeBayM_GetVersionRequest>(nullptr); }, "getVersion", ""},
};

// eBay's samples read into their classes and written again hold the same content, now in
// schema order (the getSimilarItems sample has itemId first), and pass the published schema.
TEST(MerchandisingSamples, ReadWrittenBackAndValidAgainstTheSchema) {
  LUMO_NEED_FIXTURES();
  const std::string xsd = (kFixtures / "schemas" / "Merchandising.xsd").string();
  for (const SampleRequest& s : kSampleRequests) {
    // Adds the file name to any failure inside the loop, as the checks are the same for every row.
    SCOPED_TRACE(s.file);
    auto r = s.make();
    r->LoadFromFile((kFixtures / "requests" / s.file).string());
    const std::string written = Written(*r, s.call);
    const std::string root = std::string(s.call) + "Request";
    // A failed ASSERT ends the whole test, so later samples are then not tried.
    ASSERT_TRUE(written.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"")) << written;
    // The pattern starts with the end of the declaration, so nothing, not even a line break, may
    // stand between it and the root. It stops after the namespace, leaving room for further
    // attributes.
    EXPECT_NE(written.find("?><" + root + " xmlns=\"http://www.ebay.com/marketplace/services\""),
              std::string::npos)
        << written;
    std::string content = Body(*r);
    // Three characters for <x> and four for </x> make seven: a 33-character body with maxResults 3
    // leaves 26 from position 3. The bare <x/> is only four long, so the unsigned subtraction
    // would wrap and leave ">"; hence the separate case.
    content = content == "<x/>" ? "" : content.substr(3, content.size() - 7);  // no <x>, </x>
    EXPECT_EQ(content, s.content);
    // Searching for an empty string succeeds anywhere, so for getVersion the comparison above is
    // the one that counts.
    EXPECT_NE(written.find(s.content), std::string::npos) << written;

    auto again = s.make();
    again->FromUnicodeString(written);
    EXPECT_EQ(test::Dump(*again), test::Dump(*r));
    // The validator returns its messages as a list, so an empty list means the document was
    // accepted.
    EXPECT_EQ(test::ValidateXml(written, xsd), std::vector<std::string>{}) << written;
  }
}

// Requests filled through every kind of property the calls have, as the library writes them,
// are what the published schema accepts.
TEST(MerchandisingSamples, FilledRequestsAreValidAgainstTheSchema) {
  LUMO_NEED_FIXTURES();
  const std::string xsd = (kFixtures / "schemas" / "Merchandising.xsd").string();
  // Fills the fields that the calls share through their common base class, so each block below
  // adds only what is particular to its call.
  auto affiliate = [](TeBayM_BaseMerchandisingServiceRequest& r) {
    r.maxResults()->SetW3CValue("5");
    r.affiliate()->trackingId()->SetW3CValue("123");
    r.affiliate()->networkId()->SetW3CValue("9");
    r.affiliate()->customId()->SetW3CValue("c1");
  };
  {
    // getDeals has no row in the sample table, so this is the one place where its request is
    // written and validated.
    TeBayM_GetDealsRequest r(nullptr);
    affiliate(r);
    r.keywords()->SetW3CValue("ipod");
    EXPECT_EQ(test::ValidateXml(Written(r, "getDeals"), xsd), std::vector<std::string>{});
  }
  {
    TeBayM_GetMostWatchedItemsRequest r(nullptr);
    affiliate(r);
    // A single value in this request and the next, whereas getSimilarItems has a list under the
    // same name and needs New().
    r.categoryId()->SetW3CValue("267");
    EXPECT_EQ(test::ValidateXml(Written(r, "getMostWatchedItems"), xsd),
              std::vector<std::string>{});
  }
  {
    TeBayM_GetRelatedCategoryItemsRequest r(nullptr);
    affiliate(r);
    r.itemId()->SetW3CValue("290858311072");
    r.categoryId()->SetW3CValue("267");
    EXPECT_EQ(test::ValidateXml(Written(r, "getRelatedCategoryItems"), xsd),
              std::vector<std::string>{});
  }
  {
    TeBayM_GetSimilarItemsRequest r(nullptr);
    affiliate(r);
    r.itemId()->SetW3CValue("290858311072");
    r.categoryId()->New()->SetW3CValue("1");
    r.categoryIdExclude()->New()->SetW3CValue("2");
    r.listingType()->SetW3CValue("FixedPriceItem");
    // The end of the range is set before its start; the written order comes from the class
    // declaration, not from these lines.
    r.endTimeTo()->SetW3CValue("2014-06-01T00:00:00.000Z");
    r.endTimeFrom()->SetW3CValue("2014-05-01T00:00:00.000Z");
    r.maxPrice()->SetW3CValue("25.5");
    r.maxPrice()->currencyId()->SetW3CValue("USD");
    const std::string doc = Written(r, "getSimilarItems");
    EXPECT_EQ(test::ValidateXml(doc, xsd), std::vector<std::string>{}) << doc;
  }
  {
    // Nothing is added here: the shared fields alone must make a valid request.
    TeBayM_GetTopSellingProductsRequest r(nullptr);
    affiliate(r);
    EXPECT_EQ(test::ValidateXml(Written(r, "getTopSellingProducts"), xsd),
              std::vector<std::string>{});
  }
}

TEST(MerchandisingSamples, RecordedReplyReads) {
  LUMO_NEED_FIXTURES();
  TeBayM_getMostWatchedItemsResponse r(nullptr);
  r.LoadFromFile((kFixtures / "replies" / "Merchandising.getMostWatchedItems.xml").string());
  EXPECT_EQ(r.ack()->GetW3CValue(), "Success");
  EXPECT_EQ(r.version()->GetW3CValue(), "1.5.0");
  EXPECT_EQ(r.timestamp()->GetW3CValue(), "2014-05-11T21:47:38.664Z");
  // The recorded reply recommends nothing, and the list must still be reachable and report zero
  // entries.
  EXPECT_EQ(r.itemRecommendations()->item()->Count(), 0);
}

}  // namespace
}  // namespace lumo
