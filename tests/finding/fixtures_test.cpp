// Real Finding messages: eBay's replies read through a call into the response class with every
// value where it belongs, and eBay's sample requests read, sent again with the same content and
// checked against the published schema.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "api1/services/eBayFinding.h"
#include "tests/support/Files.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/XsdValidation.h"

namespace lumo::test {
namespace {

namespace fs = std::filesystem;
// The macro comes from the build, so the folder is fixed at compile time.
const fs::path kFixtures = LUMO_FIXTURES_DIR;

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in SetUp or a
// test body and not in a helper. Only the replies folder is looked for; the requests and schemas
// are taken to be beside it.
#define LUMO_NEED_FIXTURES()                                                       \
  if (!fs::is_directory(kFixtures / "replies"))                                   \
  GTEST_SKIP() << "fixtures folder " << kFixtures.string()                         \
               << " is absent (set LUMO_FIXTURES_DIR): real messages not checked"

// Strips blanks, tabs and line ends at both ends only: "\n\tUS \n" gives "US", and line breaks
// inside the text stay. Text of nothing but blanks returns early, as substr would throw on a start
// of npos.
std::string Trim(std::string s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// What a document holds, apart from the order of siblings and the namespace: one entry per
// value, "path=text" for an element of text and "path/@name=value" for an attribute, the path
// made of local names from the root's first child. Sorted, so equal lists mean equal content.
void Collect(xmlNode* n, const std::string& path, std::vector<std::string>& out) {
  // An element with child elements counts as a container. Its own text, usually just indentation,
  // is left out of the list.
  bool hasElements = false;
  for (xmlNode* c = n->children; c; c = c->next) hasElements |= c->type == XML_ELEMENT_NODE;
  // libxml2 keeps xmlns declarations apart from the attributes, so the namespace does not appear
  // among the entries.
  for (xmlAttr* a = n->properties; a; a = a->next) {
    // The returned string is a new allocation with entities resolved, and has to be released with
    // xmlFree once copied.
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    out.push_back(path + "/@" + reinterpret_cast<const char*>(a->name) + "=" +
                  reinterpret_cast<const char*>(v));
    xmlFree(v);
  }
  if (!hasElements) {
    xmlChar* v = xmlNodeGetContent(n);
    const std::string text = Trim(reinterpret_cast<const char*>(v));
    xmlFree(v);
    // An empty element is listed only if it has no attributes either: <a/> gives "a=", while <a
    // x="1"/> gives just "a/@x=1".
    if (!text.empty() || !n->properties) out.push_back(path + "=" + text);
    return;
  }
  for (xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE)
      Collect(c, path + "/" + reinterpret_cast<const char*>(c->name), out);
}

// The root's name is kept apart from the values, so documents with differently named roots can be
// compared by values alone.
struct Content {
  std::string root;
  std::vector<std::string> values;
};

Content ContentOf(const std::string& xml) {
  Content c;
  // NONET keeps libxml2 from fetching anything over the network. HUGE lifts its built-in size
  // limits, since the largest reply is over 10 MiB.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "doc.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_HUGE);
  // A document that cannot be parsed yields an empty root and no values. Two such results would
  // compare equal, so a caller has to make sure there is something to compare.
  if (!doc) return c;
  xmlNode* root = xmlDocGetRootElement(doc);
  c.root = reinterpret_cast<const char*>(root->name);
  for (xmlNode* n = root->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE) Collect(n, reinterpret_cast<const char*>(n->name), c.values);
  xmlFreeDoc(doc);
  // Sorting makes the lists comparable whatever the order of siblings, and set_difference requires
  // it. Repeated values stay as repeated entries.
  std::sort(c.values.begin(), c.values.end());
  return c;
}

// Turns a call name into the form used in class names, findItemsAdvanced into FindItemsAdvanced.
// The text must not be empty and must begin with a lower-case ASCII letter.
std::string Upper1(std::string s) {
  s[0] = static_cast<char>(s[0] - 'a' + 'A');
  return s;
}

// The component with the raw reply buffer in reach.
class FindingProbe : public TeBayFinding {
public:
  using TeBayFinding::TeBayFinding;
  // Gives the reply text as the component received it from the transport, after any inflating.
  std::string rawReply() const { return FXMLResponseStream->ToString(); }
};

class FindingFixtures : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ClearProxyEnvironment(); }
  void SetUp() override {
    // Without the fixtures SetUp ends here, and GoogleTest does not run the test body.
    LUMO_NEED_FIXTURES();
    finding.Session()->setAppID("app-2");
    finding.Session()->setGlobalID("EBAY-US");
    finding.Session()->setFindingUrl(server.Url("/services/search/FindingService/v1"));
    finding.HTTP()->SetRetries(1);
    finding.HTTP()->SetTimeOut(60);
  }
  void Serve(std::string body, bool gzip = false) {
    Reply r;
    r.headers.push_back("Content-Type: text/xml;charset=utf-8");
    // The flag only adds the header; the body has to be compressed already.
    if (gzip) r.headers.push_back("Content-Encoding: gzip");
    r.body = std::move(body);
    server.Queue(std::move(r));
  }

  LoopbackServer server;
  FindingProbe finding{nullptr};
};

// Every value of the reply is in the response object, at its place: written back, the object
// holds exactly the reply's values under the same paths.
void ExpectReplyRead(TeBayFinding& finding, const std::string& reply) {
  // This must be the call just made: asking for one with other classes would replace the response
  // that is to be compared.
  TeBayF_FindItemsByKeywordsResponse* r = finding.findItemsByKeywords().Response();
  const Content want = ContentOf(reply);
  const Content got = ContentOf(r->ToUnicodeString("findItemsByKeywordsResponse", true, false));
  // Guards against an empty comparison, as an unparsable reply and an empty object would otherwise
  // agree.
  ASSERT_FALSE(want.values.empty());
  EXPECT_EQ(got.values.size(), want.values.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print both lists, which run to
  // thousands of entries for the largest reply. The differences follow below, five of each kind at
  // most.
  EXPECT_TRUE(got.values == want.values);
  // Repeats count: a value that stands three times in the reply and twice in the object is listed
  // once as missing.
  std::vector<std::string> missing, extra;
  std::set_difference(want.values.begin(), want.values.end(), got.values.begin(), got.values.end(),
                      std::back_inserter(missing));
  std::set_difference(got.values.begin(), got.values.end(), want.values.begin(), want.values.end(),
                      std::back_inserter(extra));
  for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 5); ++i)
    ADD_FAILURE() << "not read: " << missing[i];
  for (std::size_t i = 0; i < std::min<std::size_t>(extra.size(), 5); ++i)
    ADD_FAILURE() << "not in the reply: " << extra[i];
}

TEST_F(FindingFixtures, KeywordsReplyReadThroughACall) {
  const std::string reply = ReadFile(kFixtures / "replies/FindItemsByKeywordsResponse.xml");
  Serve(reply);
  finding.findItemsByKeywords().Request()->keywords()->SetW3CValue("iphone5");
  ASSERT_TRUE(finding.Call()) << finding.Error().EStr;
  // Entry 0 of the table is the state that a successful call leaves behind.
  EXPECT_EQ(finding.Error(), ErrorTable(0));

  TeBayF_FindItemsByKeywordsResponse* r = finding.findItemsByKeywords().Response();
  EXPECT_EQ(r->ack()->GetW3CValue(), "Success");
  EXPECT_EQ(r->version()->GetW3CValue(), "1.11.0");
  EXPECT_EQ(r->timestamp()->GetW3CValue(), "2011-11-11T18:00:57.156Z");
  // The count attribute and the number of items actually read are separate values, and both must
  // be 100.
  EXPECT_EQ(r->searchResult()->count()->GetValue(), 100);
  ASSERT_EQ(r->searchResult()->item()->Count(), 100);
  TeBayF_SearchItem* first = r->searchResult()->item()->Get(0);
  EXPECT_EQ(first->itemId()->GetW3CValue(), "280770598060");
  // The line break and tabs inside the title must survive, so text is not normalised on reading.
  EXPECT_EQ(first->title()->GetW3CValue(),
            "Apple iPhone 4S (Latest Model) - 16GB - White (AT&T)\n\t\t\t\tSmartphone- New In Box");
  EXPECT_EQ(first->primaryCategory()->categoryName()->GetW3CValue(), "Cell Phones & Smartphones");
  EXPECT_EQ(first->galleryURL()->GetW3CValue(), "http://thumbs1.ebaystatic.com/pict/2807705980604040_1.jpg");
  EXPECT_EQ(first->productId()->GetW3CValue(), "109348370");
  EXPECT_EQ(first->productId()->_type()->GetW3CValue(), "ReferenceID");
  // The amount keeps its written form, "15.0" and not "15", and its currency is read from an
  // attribute of the same element.
  EXPECT_EQ(first->shippingInfo()->shippingServiceCost()->GetW3CValue(), "15.0");
  EXPECT_EQ(first->shippingInfo()->shippingServiceCost()->currencyId()->GetW3CValue(), "USD");
  EXPECT_EQ(first->shippingInfo()->shipToLocations()->Get(0)->GetW3CValue(), "US");
  EXPECT_EQ(first->sellingStatus()->bidCount()->GetValue(), 6);
  EXPECT_EQ(first->sellingStatus()->timeLeft()->GetW3CValue(), "P0DT0H15M8S");
  EXPECT_EQ(first->condition()->conditionId()->GetValue(), 1500);
  // An element missing from the reply is null, not an empty value.
  EXPECT_TRUE(first->subtitle()->IsNull());
  EXPECT_EQ(r->paginationOutput()->totalEntries()->GetValue(), 29687);
  // The raw buffer must equal the served file byte for byte, before the parsed values are
  // compared.
  EXPECT_EQ(finding.rawReply(), reply);
  ExpectReplyRead(finding, reply);
}

// The largest reply, as eBay sends it: gzip-compressed, inflated by the transport.
TEST_F(FindingFixtures, LargestReplyReadThroughACall) {
  // The file is served as it lies on disk, already compressed, hence the flag for the
  // Content-Encoding line.
  Serve(ReadFile(kFixtures / "replies/max-server-response.xml.gz"), true);
  // Compression has to be switched on before the call for the reply to be inflated.
  finding.HTTP()->SetCompression(true);
  finding.findItemsByKeywords().Request()->keywords()->SetW3CValue("undefined");
  ASSERT_TRUE(finding.Call()) << finding.Error().EStr;
  // The reply to compare with comes from the component's buffer, because the file itself holds
  // only the compressed form.
  const std::string reply = finding.rawReply();
  // 10u << 20 is 10,485,760 bytes, so this shows that the inflated text is what was kept.
  ASSERT_GT(reply.size(), 10u << 20);
  TeBayF_FindItemsByKeywordsResponse* r = finding.findItemsByKeywords().Response();
  EXPECT_EQ(r->searchResult()->count()->GetValue(), 5500);
  ASSERT_EQ(r->searchResult()->item()->Count(), 5500);
  EXPECT_EQ(r->searchResult()->item()->Get(0)->itemId()->GetW3CValue(), "200701260444");
  // Checking the last item as well as the first shows that reading went on to the end of the list.
  TeBayF_SearchItem* last = r->searchResult()->item()->Last();
  EXPECT_EQ(last->sellingStatus()->currentPrice()->GetW3CValue(), "0.99");
  EXPECT_EQ(last->condition()->conditionDisplayName()->GetW3CValue(), "Very Good");
  EXPECT_EQ(r->paginationOutput()->totalPages()->GetValue(), 289);
  // An ampersand has to be escaped in XML, so plain ones here show that the entities were
  // resolved.
  EXPECT_EQ(r->itemSearchURL()->GetW3CValue(),
            "http://www.ebay.com/sch/i.html?_nkw=undefined&_ddo=1&_ipg=10&_os=S%7CD&_pgn=1");
  ExpectReplyRead(finding, reply);
}

// eBay's sample requests, read into their request classes and sent again: the document holds
// the same values under the same names, in the order the published schema asks, and is valid
// against it.
TEST_F(FindingFixtures, SampleRequestsSentAgainWithTheSameContentAndValid) {
  const std::string xsd = (kFixtures / "schemas/Finding.xsd").string();
  server.SetResponder([](const RecordedRequest&) {
    Reply r;
    r.body = "<anyResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">"
             "<ack>Success</ack></anyResponse>";
    return r;
  });
  std::vector<fs::path> samples;
  for (const auto& e : fs::directory_iterator(kFixtures / "requests"))
    if (e.path().filename().string().starts_with("FindingAPI.")) samples.push_back(e.path());
  // The order of a directory listing is unspecified; sorting gives the same sequence on each run.
  std::sort(samples.begin(), samples.end());
  // The exact number matters: with samples missing, the loop would check fewer calls, or none, and
  // still pass.
  ASSERT_EQ(samples.size(), 9u);
  for (const fs::path& p : samples) {
    const std::string name = p.filename().string();
    SCOPED_TRACE(name);
    // 11 is the length of "FindingAPI." and 4 that of ".xml". FindingAPI.findItemsIneBayStores.xml
    // has 36 characters, and 36 - 11 - 4 leaves the 21 of the call's name.
    const std::string call = name.substr(11, name.size() - 11 - 4);  // FindingAPI.<call>.xml
    // The classes are found by name, here for instance TeBayF_FindItemsIneBayStoresRequest, so the
    // samples can include calls that have no property on the component.
    const TMetaClass* rq = GetClass("TeBayF_" + Upper1(call) + "Request");
    const TMetaClass* rs = GetClass("TeBayF_" + Upper1(call) + "Response");
    ASSERT_NE(rq, nullptr);
    ASSERT_NE(rs, nullptr);
    auto* request = static_cast<TeBayF_BaseServiceRequest*>(rq->Create(&finding));
    finding.SetRequest(request);
    finding.SetResponse(static_cast<TeBayF_BaseServiceResponse*>(rs->Create(&finding)));
    const std::string sample = ReadFile(p);
    // Filling the request after handing it over works because the component holds this same
    // object.
    request->FromUnicodeString(sample);

    ASSERT_TRUE(finding.Call()) << finding.Error().EStr;
    EXPECT_EQ(finding.RequestType(), call);
    const std::string sent = server.Requests().back().body;
    Content want = ContentOf(sample);
    const Content got = ContentOf(sent);
    // Each erase takes out one entry, which has to be in the sample's list, and leaves the rest in
    // sorted order.
    if (call == "findItemsIneBayStores") {
      // The sample repeats paramName and paramValue, of which an item filter holds one each
      // (as the published schema has it): the last pair read stays.
      for (const char* gone : {"itemFilter/paramName=MinPrice", "itemFilter/paramValue=11.00"})
        want.values.erase(std::find(want.values.begin(), want.values.end(), gone));
    }
    EXPECT_EQ(got.root, want.root);
    // Both lists are sorted, so this proves equal content but says nothing about the order of
    // elements. That part is left to the schema validation that follows.
    EXPECT_EQ(got.values, want.values) << sent;
    const auto errors = ValidateXml(sent, xsd);
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    EXPECT_TRUE(errors.empty()) << sent << "\n" << all;

    // The objects were made in this loop, so they are deleted here, and the component's pointers
    // are cleared at once to leave none dangling for the next sample.
    delete finding.Request();
    delete finding.Response();
    finding.SetRequest(nullptr);
    finding.SetResponse(nullptr);
  }
}

// Requests the library fills itself, with every kind of value the search calls take.
TEST_F(FindingFixtures, FilledRequestsAreValidAgainstThePublishedSchema) {
  const std::string xsd = (kFixtures / "schemas/Finding.xsd").string();
  // The lambda is called on the spot and passes a finished reply, which then answers each of the
  // calls below.
  server.SetDefaultReply([] {
    Reply r;
    r.body = "<x xmlns=\"http://www.ebay.com/marketplace/search/v1/services\"><ack>Success</ack></x>";
    return r;
  }());
  // A failing ASSERT returns only from this lambda, so the blocks after it still run. The text
  // passed in tells which call failed.
  auto check = [&](const char* what) {
    ASSERT_TRUE(finding.Call()) << what << ": " << finding.Error().EStr;
    const std::string sent = server.Requests().back().body;
    const auto errors = ValidateXml(sent, xsd);
    // Only the first validation error is printed, and the test for an empty list keeps errors[0]
    // from being read when there is none.
    EXPECT_TRUE(errors.empty()) << what << "\n" << sent << "\n" << (errors.empty() ? "" : errors[0]);
  };
  {
    // Single nested parts such as paginationInput can be filled straight away, while repeated ones
    // need New() for each entry.
    TeBayF_FindItemsAdvancedRequest* r = finding.findItemsAdvanced().Request();
    r->paginationInput()->pageNumber()->SetW3CValue("2");
    r->paginationInput()->entriesPerPage()->SetW3CValue("50");
    r->buyerPostalCode()->SetW3CValue("95125");
    r->affiliate()->trackingId()->SetW3CValue("1234567890");
    r->affiliate()->networkId()->SetW3CValue("9");
    r->sortOrder()->SetW3CValue("EndTimeSoonest");
    r->keywords()->SetW3CValue("tolkien");
    r->categoryId()->New()->SetW3CValue("267");
    // New() returns the added filter. Its value is a list of its own, while paramName and
    // paramValue are held once per filter.
    TeBayF_ItemFilter* f = r->itemFilter()->New();
    f->_name()->SetW3CValue("MaxPrice");
    f->value()->New()->SetW3CValue("25.00");
    f->paramName()->SetW3CValue("Currency");
    f->paramValue()->SetW3CValue("USD");
    TeBayF_AspectFilter* a = r->aspectFilter()->New();
    a->aspectName()->SetW3CValue("Format");
    a->aspectValueName()->New()->SetW3CValue("Hardcover");
    // Each New() adds another element, so these two lines send two outputSelector values.
    r->outputSelector()->New()->SetW3CValue("SellerInfo");
    r->outputSelector()->New()->SetW3CValue("AspectHistogram");
    r->descriptionSearch()->SetW3CValue("true");
    r->domainFilter()->New()->domainName()->New()->SetW3CValue("Books");
    check("findItemsAdvanced");
  }
  {
    TeBayF_FindItemsByProductRequest* r = finding.findItemsByProduct().Request();
    r->productId()->SetW3CValue("53039031");
    r->productId()->_type()->SetW3CValue("ReferenceID");
    // New() adds the filter and Get(0) then reaches that same one; a second New() would start
    // another filter. Index 0 is right because the request was just created for this call.
    r->itemFilter()->New()->_name()->SetW3CValue("Condition");
    r->itemFilter()->Get(0)->value()->New()->SetW3CValue("New");
    check("findItemsByProduct");
  }
  {
    // Asking for another call replaces the request, so the pointers of the earlier blocks are no
    // longer valid; the braces keep them out of reach.
    TeBayF_GetHistogramsRequest* r = finding.getHistograms().Request();
    r->categoryId()->SetW3CValue("11233");
    check("getHistograms");
  }
  {
    auto* r = new TeBayF_FindItemsForFavoriteSearchRequest(&finding);
    r->searchName()->SetW3CValue("compasses");
    r->startTimeFrom()->SetW3CValue("2011-11-01T00:00:00.000Z");
    r->paginationInput()->entriesPerPage()->SetW3CValue("10");
    // This call has no property on the component, so the filled request and a matching response
    // are put in by hand before the check sends them.
    finding.SetRequest(r);
    finding.SetResponse(new TeBayF_FindItemsForFavoriteSearchResponse(&finding));
    check("findItemsForFavoriteSearch");
  }
}

}  // namespace
}  // namespace lumo::test
