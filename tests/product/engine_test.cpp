// The Product and ProductMeta engines and components against the loopback server: headers,
// session checks, call names, real replies, the closed lists of error entries, and the
// components' class checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "api1/services/eBayFinding.h"
#include "api1/services/eBayProduct.h"
#include "api1/services/eBayProductMeta.h"
#include "core/engine/LUMOError.h"
#include "tests/support/Files.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/LoopbackServer.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo::test {
namespace {

// Requests and replies of both services use this namespace, so one helper can build replies for
// either component.
const std::string kNamespace = "http://www.ebay.com/marketplace/marketplacecatalog/v1/services";
const std::filesystem::path kReplies = std::filesystem::path(LUMO_FIXTURES_DIR) / "replies";

// Nothing is escaped, so inner must already be well-formed XML. The root name is free: several
// tests pass just r and still expect the call to succeed.
std::string SoaReply(std::string_view root, std::string_view inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + std::string(root) + " xmlns=\"" +
         kNamespace + "\">" + std::string(inner) + "</" + std::string(root) + ">";
}

// A component with the call's buffers in reach.
template <class C>
class Probe : public C {
public:
  using C::C;
  using C::AbstractRequestTypeToHTTPRequest;
  // The buffers are reached through this because C is a template parameter, and a plain name would
  // not be looked up in a base class that depends on it.
  TMemoryStream& xmlResponse() { return *this->FXMLResponseStream; }
  TMemoryStream& xmlRequest() { return *this->FXMLRequestStream; }
};

// The session values Link applies. The defaults already make a valid session, since only the
// application key and the URL are required; both tokens start empty.
struct Keys {
  std::string appID = "app-2";
  std::string token;
  std::string oauth;
  std::string globalID = "EBAY-US";
};

// appID keeps its default app-2, which the header checks expect. A test that wants OAuth passes a
// second argument besides the token.
Keys WithToken(std::string token, std::string oauth = "", std::string globalID = "EBAY-US") {
  Keys k;
  k.token = std::move(token);
  k.oauth = std::move(oauth);
  k.globalID = std::move(globalID);
  return k;
}

// googletest builds a new fixture for each test, so each starts with its own server and a request
// count of zero. The comparisons with RequestCount rely on that.
class ProductEngine : public ::testing::Test {
protected:
  // Runs once, before the first test of the suite: proxy settings in the environment could send
  // the requests somewhere other than the loopback server.
  static void SetUpTestSuite() { ClearProxyEnvironment(); }

  // Both service URLs are set whichever component is passed, so one helper serves Product and
  // ProductMeta. The component must already have a session, as the pointer is dereferenced
  // unchecked. Changes a test wants to make to the session have to come after this call, which
  // overwrites the values.
  template <class C>
  void Link(C& c, const Keys& k = {}) {
    TeBaySession& s = *c.Session();
    s.setAppID(k.appID);
    s.setToken(k.token);
    s.setOAuth(k.oauth);
    s.setGlobalID(k.globalID);
    s.setProductUrl(server.Url("/services/marketplacecatalog/ProductService/v1"));
    s.setProductMetaUrl(server.Url("/services/marketplacecatalog/ProductMetadataService/v1"));
    c.HTTP()->SetRetries(1);
    c.HTTP()->SetTimeOut(10);
  }

  // Returns a copy, which later requests cannot disturb. At least one request must have arrived,
  // because back() on an empty list is undefined.
  RecordedRequest Last() const { return server.Requests().back(); }

  LoopbackServer server;
};

TEST_F(ProductEngine, ProductSendsTheApplicationNameHeadersAndItsDocument) {
  server.SetDefaultReply(XmlReply(SoaReply("getProductDetailsResponse", "<ack>Success</ack>")));
  Probe<TeBayProduct> p(nullptr);
  Link(p, WithToken("TOKEN-abc"));
  // Request() makes the call's objects, and New() adds the first item to an array that starts
  // empty. The item's productIdentifier and ePID come ready-made, so only the array needs New().
  p.getProductDetails().Request()->productDetailsRequest()->New()->productIdentifier()->ePID()->SetW3CValue(
      "83414");
  // This has to be an ASSERT: Last() further down needs a recorded request, which a failed call
  // might not leave.
  ASSERT_TRUE(p.Call()) << p.Error().EStr;
  EXPECT_EQ(p.Error(), ErrorTable(0));
  EXPECT_EQ(p.RequestType(), "getProductDetails");
  ASSERT_EQ(server.RequestCount(), 1);
  const RecordedRequest rq = Last();
  EXPECT_EQ(rq.method, "POST");
  EXPECT_EQ(rq.target, "/services/marketplacecatalog/ProductService/v1");
  // The vectors are compared in order, so a moved header fails as much as a missing one. The token
  // has no line here, because it travels in the document instead.
  EXPECT_EQ(ServiceLines(rq), (std::vector<std::string>{
                                  "X-EBAY-SOA-OPERATION-NAME: getProductDetails",
                                  "X-EBAY-SOA-SECURITY-APPNAME: app-2",
                                  "X-EBAY-SOA-SERVICE-VERSION: 1.4.0",
                                  "X-EBAY-SOA-GLOBAL-ID: EBAY-US",
                                  "Content-Type: text/xml",
                              }));
  // The request buffer still holds the document after the call, and the server must have received
  // exactly that text.
  EXPECT_EQ(rq.body, p.xmlRequest().ToString());
  // Searching for the fragment leaves open what stands before the root element. The credentials
  // have to come before the call's own elements.
  EXPECT_NE(rq.body.find("<getProductDetailsRequest xmlns=\"" + kNamespace +
                         "\"><RequesterCredentials><eBayAuthToken>TOKEN-abc</eBayAuthToken>"
                         "</RequesterCredentials><productDetailsRequest><productIdentifier>"
                         "<ePID>83414</ePID></productIdentifier></productDetailsRequest>"
                         "</getProductDetailsRequest>"),
            std::string::npos)
      << rq.body;
  EXPECT_EQ(p.APIVersion(), "1.4.0");
  EXPECT_TRUE(p.Version().ends_with("1.4.0"));
}

TEST_F(ProductEngine, ProductMetaSendsItsVersionAndEmptyValuesAsTheyAre) {
  server.SetDefaultReply(
      XmlReply(SoaReply("getCompatibilitySearchNamesResponse", "<ack>Success</ack>")));
  Probe<TeBayProductMeta> m(nullptr);
  // With an OAuth token: no token header of any kind, and no credentials in the document.
  Link(m, WithToken("TOKEN-abc", "OAUTH-xyz", ""));
  m.getCompatibilitySearchNames().Request()->categoryId()->SetW3CValue("33559");
  ASSERT_TRUE(m.Call()) << m.Error().EStr;
  const RecordedRequest rq = Last();
  EXPECT_EQ(rq.target, "/services/marketplacecatalog/ProductMetadataService/v1");
  // An empty global ID does not drop its header. The line arrives with nothing after the colon;
  // the blank that the built list still has, checked at the end of this test, is gone by the time
  // the server has recorded it.
  EXPECT_EQ(ServiceLines(rq), (std::vector<std::string>{
                                  "X-EBAY-SOA-OPERATION-NAME: getCompatibilitySearchNames",
                                  "X-EBAY-SOA-SECURITY-APPNAME: app-2",
                                  "X-EBAY-SOA-SERVICE-VERSION: 1.3.0",
                                  "X-EBAY-SOA-GLOBAL-ID:",
                                  "Content-Type: text/xml",
                              }));
  EXPECT_EQ(rq.HeaderCount("X-EBAY-SOA-GLOBAL-ID"), 1);
  // Both a token and an OAuth value are set, so these two checks show that OAuth takes precedence:
  // with the token alone, RequesterCredentials would stand first in the document.
  EXPECT_EQ(rq.body.find("OAUTH"), std::string::npos);
  EXPECT_EQ(rq.body.find("RequesterCredentials"), std::string::npos);
  EXPECT_NE(rq.body.find("<getCompatibilitySearchNamesRequest xmlns=\"" + kNamespace +
                         "\"><categoryId>33559</categoryId></getCompatibilitySearchNamesRequest>"),
            std::string::npos)
      << rq.body;
  EXPECT_EQ(m.APIVersion(), "1.3.0");

  // The header list as built: an empty value leaves the line ending in its blank.
  TStringList headers;
  TMemoryStream xml, body;
  // Builds the request without sending it, from the request object that the earlier call left
  // selected.
  ASSERT_TRUE(m.AbstractRequestTypeToHTTPRequest(*m.Request(), xml, headers, body));
  EXPECT_EQ(std::vector<std::string>(headers.begin(), headers.end()),
            (std::vector<std::string>{
                "X-EBAY-SOA-OPERATION-NAME: getCompatibilitySearchNames",
                "X-EBAY-SOA-SECURITY-APPNAME: app-2",
                "X-EBAY-SOA-SERVICE-VERSION: 1.3.0",
                "X-EBAY-SOA-GLOBAL-ID: ",
                "Content-Type: text/xml",
            }));
  // The document goes out with no envelope around it, so the body to post equals the XML.
  EXPECT_EQ(body.ToString(), xml.ToString());
}

// Only the application's key and the service's URL are needed; nothing travels without them.
TEST_F(ProductEngine, SessionNeedsTheApplicationKeyAndTheUrl) {
  // change runs on a session that Link has already filled, so each case states only how it differs
  // from a valid one. valid is the expected result of Call() for both components.
  struct Case {
    const char* what;
    std::function<void(TeBaySession&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"full", [](TeBaySession&) {}, true},
      {"no token, global id, dev or cert key",
       [](TeBaySession& s) {
         s.setToken("");
         s.setGlobalID("");
         s.setDevID("");
         s.setCertID("");
       },
       true},
      {"blank application key (not trimmed)", [](TeBaySession& s) { s.setAppID(" "); }, true},
      {"no application key", [](TeBaySession& s) { s.setAppID(""); }, false},
      {"no URL", [](TeBaySession& s) {
         // The same change is applied to the sessions of both components, so both URLs have to go.
         s.setProductUrl("");
         s.setProductMetaUrl("");
       },
       false},
  };
  // One canned reply serves both components, as neither call depends on the name of the reply's
  // root.
  server.SetDefaultReply(XmlReply(SoaReply("r", "<ack>Success</ack>")));
  // Running total of requests the server should have seen: two for each valid case, so 6 after the
  // three valid ones of the five.
  int sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TeBayProduct p(nullptr);
    TeBayProductMeta m(nullptr);
    Link(p, WithToken("T"));
    Link(m, WithToken("T"));
    c.change(*p.Session());
    c.change(*m.Session());
    // Request() is called for its effect: it makes the request and response objects that Call()
    // works with.
    p.findProducts().Request();
    m.getCompatibilitySearchDataVersion().Request();
    EXPECT_EQ(p.Call(), c.valid);
    EXPECT_EQ(m.Call(), c.valid);
    if (c.valid) {
      sent += 2;
    } else {
      EXPECT_EQ(p.Error(), ErrorTable(9));
      EXPECT_EQ(m.Error(), ErrorTable(9));
    }
    // The total is also checked after the invalid cases, where it must stand still. That shows the
    // session is refused before anything is sent.
    EXPECT_EQ(server.RequestCount(), sent);
  }
  TeBayProduct unlinked(nullptr);
  // With no session at all the check must answer false instead of following a null pointer.
  unlinked.SetSession(nullptr);
  EXPECT_FALSE(unlinked.IsSessionValid());
}

// Each call property sends its operation name: the request class's name between the prefix
// and "Request", first letter lower-cased, whatever case the class has.
TEST_F(ProductEngine, CallPropertiesSendTheirOperationNames) {
  server.SetDefaultReply(XmlReply(SoaReply("r", "<ack>Success</ack>")));
  TeBayProduct p(nullptr);
  TeBayProductMeta m(nullptr);
  Link(p);
  Link(m);
  // select is run for its effect on the component. engine is the common base pointer through which
  // either component is then called.
  struct Case {
    const char* name;
    std::function<void()> select;
    TeBay* engine;
  };
  // Two entries go through Response() instead of Request(): either accessor has to bring in both
  // objects of the call, or Call() would have no matching request to send. The lambdas hold p and
  // m by reference, so the table must not outlive them.
  const std::vector<Case> cases = {
      {"findCompatibilitiesBySpecification", [&] { p.findCompatibilitiesBySpecification().Request(); }, &p},
      {"findProducts", [&] { p.findProducts().Request(); }, &p},
      {"getProductCompatibilities", [&] { p.getProductCompatibilities().Request(); }, &p},
      {"getProductDetails", [&] { p.getProductDetails().Response(); }, &p},
      {"getCompatibilitySearchDataVersion", [&] { m.getCompatibilitySearchDataVersion().Request(); }, &m},
      {"getCompatibilitySearchNames", [&] { m.getCompatibilitySearchNames().Request(); }, &m},
      {"getCompatibilitySearchValues", [&] { m.getCompatibilitySearchValues().Request(); }, &m},
      {"getCompatibilitySearchValuesBulk", [&] { m.getCompatibilitySearchValuesBulk().Response(); }, &m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // p and m are reused for four calls each, so selecting a call must replace the objects of the
    // one before; otherwise the previous operation name would go out again.
    c.select();
    ASSERT_TRUE(c.engine->Call()) << c.engine->Error().EStr;
    // For example, TeBayPM_GetCompatibilitySearchNamesRequest loses its prefix and the ending
    // Request, and its first letter becomes small, giving getCompatibilitySearchNames.
    EXPECT_EQ(c.engine->RequestType(), c.name);
    const RecordedRequest rq = Last();
    EXPECT_EQ(rq.Header("X-EBAY-SOA-OPERATION-NAME"), c.name);
    EXPECT_NE(rq.body.find("<" + std::string(c.name) + "Request xmlns="), std::string::npos);
  }

  // A base class without a call property still goes, under its own name.
  auto* base = new TeBayPM_GetProductSearchDataVersionRequest(&m);
  // No accessor selects this class, so the request and its matching response are set by hand. Both
  // are created with m as their owner.
  m.SetRequest(base);
  m.SetResponse(new TeBayPM_GetProductSearchDataVersionResponse(&m));
  base->categoryId()->SetW3CValue("123");
  ASSERT_TRUE(m.Call()) << m.Error().EStr;
  EXPECT_EQ(m.RequestType(), "getProductSearchDataVersion");
  EXPECT_EQ(Last().Header("X-EBAY-SOA-OPERATION-NAME"), "getProductSearchDataVersion");
}

// The bulk request writes what it inherits before its own list of names.
TEST_F(ProductEngine, InheritedElementsGoFirstInTheDocument) {
  server.SetDefaultReply(XmlReply(SoaReply("r", "<ack>Success</ack>")));
  TeBayProductMeta m(nullptr);
  Link(m);
  // The values are set in another order than the document shows, with categoryId last, so the
  // expected text proves that the classes decide the order and not the assignments.
  auto* rq = m.getCompatibilitySearchValuesBulk().Request();
  // propertyName is an array here: its items are written as repeated elements of that name, in the
  // order of the New() calls and without a wrapper.
  rq->propertyName()->New()->SetW3CValue("Make");
  rq->propertyName()->New()->SetW3CValue("Model");
  rq->sortOrder()->New()->order()->SetW3CValue("Ascending");
  rq->listFormatOnly()->SetValue(true);
  // The filter's propertyName is a single string and is set directly, unlike the request's array
  // of the same name. Its value is an array again, and of each item's alternatives only the one
  // that was set is written.
  TeBayPM_PropertyValue* f = rq->propertyFilter()->New();
  f->propertyName()->SetW3CValue("Year");
  f->value()->New()->number()->value()->SetW3CValue("2004");
  rq->categoryId()->SetW3CValue("33559");
  ASSERT_TRUE(m.Call()) << m.Error().EStr;
  EXPECT_NE(Last().body.find(
                "<getCompatibilitySearchValuesBulkRequest xmlns=\"" + kNamespace +
                "\"><categoryId>33559</categoryId><propertyFilter><propertyName>Year</propertyName>"
                "<value><number><value>2004</value></number></value></propertyFilter>"
                "<listFormatOnly>true</listFormatOnly><sortOrder><order>Ascending</order>"
                "</sortOrder><propertyName>Make</propertyName><propertyName>Model</propertyName>"
                "</getCompatibilitySearchValuesBulkRequest>"),
            std::string::npos)
      << Last().body;
}

TEST_F(ProductEngine, RealProductDetailsReplyThroughACall) {
  // The skip leaves the test at once, so nothing below runs without the recorded replies.
  if (!std::filesystem::is_directory(kReplies))
    GTEST_SKIP() << "fixtures folder " << kReplies.string() << " is absent (set LUMO_FIXTURES_DIR)";
  const std::string body = ReadFile(kReplies / "Product.getProductDetails.xml");
  server.SetDefaultReply(XmlReply(body));
  Probe<TeBayProduct> p(nullptr);
  Link(p);
  p.getProductDetails().Request()->productDetailsRequest()->New()->productIdentifier()->ePID()->SetW3CValue(
      "83414");
  ASSERT_TRUE(p.Call()) << p.Error().EStr;
  EXPECT_EQ(p.Error(), ErrorTable(0));
  // A reply that can be read stays in the response buffer byte for byte. One that cannot be read
  // leaves the buffer empty, as the test of the closed lists shows.
  EXPECT_EQ(p.xmlResponse().ToString(), body);

  // The response already has this call's class, so the accessor hands back the object that Call()
  // filled and does not make a new one.
  TeBayP_GetProductDetailsResponse* r = p.getProductDetails().Response();
  EXPECT_EQ(r->ack()->GetW3CValue(), "Success");
  // This is the version the reply reports; it need not match the 1.4.0 that the component sends in
  // its header.
  EXPECT_EQ(r->version()->GetW3CValue(), "1.3.1");
  EXPECT_EQ(r->timestamp()->GetW3CValue(), "2014-05-11T21:55:48.635Z");
  ASSERT_EQ(r->product()->Count(), 1);
  TeBayP_Product* prod = r->product()->Get(0);
  EXPECT_EQ(prod->productIdentifier()->ePID()->GetW3CValue(), "83414");
  EXPECT_EQ(prod->stockPhotoURL()->thumbnail()->value()->GetW3CValue(),
            "https://i.ebayimg.com/00/$T2eC16F,!y8E9s2fjE4sBRY5q7ep6Q~~_0.JPG?set_id=89040003C1");
  EXPECT_EQ(prod->stockPhotoURL()->standard()->value()->GetW3CValue(),
            "https://i.ebayimg.com/00/$T2eC16F,!y8E9s2fjE4sBRY5q7ep6Q~~_7.JPG?set_id=89040003C1");
  // An ASSERT, because Get(4) below would throw EListError if the array were shorter.
  ASSERT_EQ(prod->productDetails()->Count(), 7);
  TeBayP_PropertyValue* family = prod->productDetails()->Get(0);
  EXPECT_EQ(family->propertyName()->GetW3CValue(), "PRODUCT_FAMILY_ID");
  ASSERT_EQ(family->value()->Count(), 1);
  EXPECT_EQ(family->value()->Get(0)->number()->value()->GetW3CValue(), "1504161");
  // An element that is absent from the reply still has its object, with no value in it. Absence is
  // therefore tested with IsNull(), not by comparing the pointer with null.
  EXPECT_TRUE(family->value()->Get(0)->text()->IsNull());
  TeBayP_PropertyValue* author = prod->productDetails()->Get(4);
  EXPECT_EQ(author->propertyName()->GetW3CValue(), "Author");
  EXPECT_EQ(author->value()->Get(0)->text()->value()->GetW3CValue(), "Gilles Deleuze");
  EXPECT_FALSE(prod->productStatus()->excludeForeBaySelling()->GetValue());
  EXPECT_FALSE(prod->productStatus()->excludeForHalfSelling()->GetValue());
  EXPECT_EQ(prod->_type()->GetW3CValue(), "Member");  // the element "type"
  EXPECT_TRUE(prod->compatibilityCount()->IsNull());

  // Written out and read back, the reply holds the same.
  TeBayP_GetProductDetailsResponse again(nullptr);
  again.FromUnicodeString(r->ToUnicodeString("getProductDetailsResponse", true, false));
  // Comparing the dumps of both trees reaches beyond the few properties picked out above.
  EXPECT_EQ(Dump(again), Dump(*r));
}

TEST_F(ProductEngine, RealProductMetaFailureReplyGivesTheServiceError) {
  if (!std::filesystem::is_directory(kReplies))
    GTEST_SKIP() << "fixtures folder " << kReplies.string() << " is absent (set LUMO_FIXTURES_DIR)";
  // The recorded reply belongs to getProductSearchDataVersion, while the call made is
  // getCompatibilitySearchDataVersion. That works because the call's response class derives from
  // the other operation's response and adds no property of its own.
  server.SetDefaultReply(XmlReply(ReadFile(kReplies / "ProductMeta.getProductSearchDataVersion.xml")));
  TeBayProductMeta m(nullptr);
  Link(m);
  m.getCompatibilitySearchDataVersion().Request()->categoryId()->SetW3CValue("123");
  EXPECT_FALSE(m.Call());
  // Type 2 and the text EBAY Error come from entry 5 of the error table. The error ID in the reply
  // replaces the entry's code, and the service's message follows the separator.
  EXPECT_EQ(m.Error().EType, 2);
  EXPECT_EQ(m.Error().ECode, "28");
  EXPECT_EQ(m.Error().EStr, "EBAY Error : Category ID, 123, is invalid.");
  // A failed call still leaves the response filled, so a caller can look up details that Error()
  // does not carry, such as the domain or the parameters.
  TeBayPM_getCompatibilitySearchDataVersionResponse* r = m.getCompatibilitySearchDataVersion().Response();
  EXPECT_EQ(r->version()->GetW3CValue(), "1.6.0");
  ASSERT_EQ(r->errorMessage()->error()->Count(), 1);
  TeBayPM_ErrorData* e = r->errorMessage()->error()->Get(0);
  EXPECT_TRUE(e->severity()->is_Error());
  EXPECT_TRUE(e->category()->is_System());
  EXPECT_EQ(e->domain()->GetW3CValue(), "Marketplace");
  EXPECT_EQ(e->subdomain()->GetW3CValue(), "MarketplaceCatalog");  // out of schema order
  ASSERT_EQ(e->parameter()->Count(), 1);
  EXPECT_EQ(e->parameter()->Get(0)->GetW3CValue(), "123");
  EXPECT_TRUE(e->parameter()->Get(0)->_name()->IsNull());
}

// An error entry whose severity or category is outside its closed list makes the reply
// unreadable: the service's message is lost, the response and both buffers are emptied.
TEST_F(ProductEngine, ClosedListsInErrorEntriesDecideWhetherTheReplyCanBeRead) {
  // type, code and text are what Error() should hold afterwards. Type 4 also tells the checks
  // below that the reply could not be read.
  struct Case {
    const char* severity;
    const char* category;
    std::uint16_t type;
    const char* code;
    const char* text;
  };
  // The first three rows each break one list: Fatal is no severity, Internal is no category, and
  // error differs only in case. They expect entry 4 of the error table. The last row is valid, so
  // the service's own ID and message come through.
  const Case cases[] = {
      {"Fatal", "Request", 4, "2", "XML Parsing Error"},
      {"Error", "Internal", 4, "2", "XML Parsing Error"},
      {"error", "Request", 4, "2", "XML Parsing Error"},  // the lists compare exactly
      {"Error", "Request", 2, "10012", "EBAY Error : Invalid value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.severity) + "/" + c.category);
    const std::string body = SoaReply(
        "getProductCompatibilitiesResponse",
        std::string("<ack>Failure</ack><errorMessage><error><errorId>10012</errorId><severity>") +
            c.severity + "</severity><category>" + c.category +
            "</category><message>Invalid value</message></error></errorMessage>"
            "<version>1.4.0</version>");
    server.SetDefaultReply(XmlReply(body));
    Probe<TeBayProduct> p(nullptr);
    Link(p);
    p.getProductCompatibilities().Request()->productIdentifier()->ePID()->SetW3CValue("1");
    EXPECT_FALSE(p.Call());
    EXPECT_EQ(p.Error().EType, c.type);
    EXPECT_EQ(p.Error().ECode, c.code);
    EXPECT_EQ(p.Error().EStr, c.text);
    TeBayP_getProductCompatibilitiesResponse* r = p.getProductCompatibilities().Response();
    if (c.type == 4) {
      // The whole response is null, so even the ack that came before the bad entry is gone.
      EXPECT_TRUE(r->IsNull());
      EXPECT_EQ(p.xmlResponse().Size(), 0);
    } else {
      // version stands after the error entry in the reply, so finding it shows that reading went
      // on past that entry.
      EXPECT_EQ(r->version()->GetW3CValue(), "1.4.0");
      EXPECT_EQ(p.xmlResponse().ToString(), body);
    }

    // A service whose error entries take any text passes the same reply's error on.
    TeBayFinding f(nullptr);
    // Link sets no Finding URL, so this component is set up by hand. The server still answers with
    // the current case's body, as that is its default reply.
    f.Session()->setAppID("app-2");
    f.Session()->setFindingUrl(server.Url("/services/search/FindingService/v1"));
    f.HTTP()->SetRetries(1);
    f.findItemsByKeywords().Request()->keywords()->SetW3CValue("compass");
    // The call fails in all four rounds, but with the message from the reply, even where the
    // severity is Fatal or the category Internal.
    EXPECT_FALSE(f.Call());
    EXPECT_EQ(f.Error().EType, 2);
    EXPECT_EQ(f.Error().ECode, "10012");
    EXPECT_EQ(f.Error().EStr, "EBAY Error : Invalid value");
  }
}

// The response of getProductCompatibilities is the lower-case child class; its misspelt
// parent, held by the application, is replaced.
TEST(ProductComponent, CompatibilitiesResponseReplacesItsParentClass) {
  TeBayProduct p(nullptr);
  EXPECT_EQ(p.Request(), nullptr);
  EXPECT_EQ(p.Response(), nullptr);
  p.getProductCompatibilities();
  EXPECT_EQ(p.Request(), nullptr);  // a property alone makes nothing

  // holder plays the application that owns the objects. It is declared after p and so destroyed
  // first, taking own with it while p still has that as its response; p must cope with the loss.
  TComponent holder(nullptr);
  auto* mine = new TeBayP_GetProductCompatiblitiesResponse(&holder);
  p.SetResponse(mine);
  EXPECT_EQ(p.Response(), mine);
  // An object of the parent class cannot be returned as the child class, so the accessor frees it
  // and makes one that p owns. mine must not be used from here on.
  TeBayP_getProductCompatibilitiesResponse* rs = p.getProductCompatibilities().Response();
  ASSERT_NE(rs, nullptr);
  EXPECT_EQ(rs->ClassName(), "TeBayP_getProductCompatibilitiesResponse");
  EXPECT_EQ(holder.ComponentCount(), 0);  // the application's object was freed
  EXPECT_EQ(rs->Owner(), &p);
  // Asking for the response alone has made the request as well.
  EXPECT_EQ(p.Request()->ClassName(), "TeBayP_GetProductCompatibilitiesRequest");

  // The call's own classes stay, with what they hold.
  rs->version()->SetW3CValue("kept");
  EXPECT_EQ(p.getProductCompatibilities().Response(), rs);
  EXPECT_EQ(rs->version()->GetW3CValue(), "kept");

  // An application's object of the call's class stays the application's.
  auto* own = new TeBayP_GetProductDetailsResponse(&holder);
  p.SetResponse(own);
  // own already has the class this call needs, so it stays in place. Only the request, left from
  // the previous call, is exchanged.
  EXPECT_EQ(p.getProductDetails().Response(), own);
  EXPECT_EQ(own->Owner(), &holder);
  EXPECT_EQ(p.Request()->ClassName(), "TeBayP_GetProductDetailsRequest");
}

// ProductMeta's calls, with their mixed cases, each bring both objects to their classes;
// their GetProductSearch* bases are replaced by the call classes.
TEST(ProductComponent, ProductMetaCallsSwapToTheirOwnClasses) {
  TeBayProductMeta m(nullptr);
  EXPECT_EQ(m.Request(), nullptr);
  EXPECT_EQ(m.Response(), nullptr);
  struct Step {
    std::function<void()> select;
    const char* request;
    const char* response;
  };
  const std::vector<Step> steps = {
      {[&] { m.getCompatibilitySearchNames().Response(); },
       "TeBayPM_GetCompatibilitySearchNamesRequest", "TeBayPM_getCompatibilitySearchNamesResponse"},
      {[&] { m.getCompatibilitySearchValuesBulk().Request(); },
       "TeBayPM_getCompatibilitySearchValuesBulkRequest",
       "TeBayPM_GetCompatibilitySearchValuesBulkResponse"},
      {[&] { m.getCompatibilitySearchValues().Request(); },
       "TeBayPM_getCompatibilitySearchValuesRequest", "TeBayPM_getCompatibilitySearchValuesResponse"},
      {[&] { m.getCompatibilitySearchDataVersion().Response(); },
       "TeBayPM_getCompatibilitySearchDataVersionRequest",
       "TeBayPM_getCompatibilitySearchDataVersionResponse"},
  };
  for (const Step& s : steps) {
    // m carries on from row to row, so each step also has to replace the objects that the one
    // before it left behind.
    s.select();
    ASSERT_NE(m.Request(), nullptr);
    EXPECT_EQ(m.Request()->ClassName(), s.request);
    EXPECT_EQ(m.Response()->ClassName(), s.response);
  }
  TComponent holder(nullptr);
  m.SetRequest(new TeBayPM_GetProductSearchValuesRequest(&holder));
  m.SetResponse(new TeBayPM_GetProductSearchValuesResponse(&holder));
  // Asking for the request alone replaces both base objects, since each has a parent class of what
  // the call needs.
  TeBayPM_getCompatibilitySearchValuesRequest* rq = m.getCompatibilitySearchValues().Request();
  EXPECT_EQ(rq->ClassName(), "TeBayPM_getCompatibilitySearchValuesRequest");
  EXPECT_EQ(m.Response()->ClassName(), "TeBayPM_getCompatibilitySearchValuesResponse");
  // Freed objects leave their owner's list, so a count of 0 shows that the component destroyed
  // both and did not merely let go of them.
  EXPECT_EQ(holder.ComponentCount(), 0);
}

}  // namespace
}  // namespace lumo::test
