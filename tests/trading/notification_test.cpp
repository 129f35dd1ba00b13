// Loading platform notifications into the component's request and response.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/trading/TradingTest.h"

namespace lumo::test {
namespace {

// Feeds SOAP texts to InitFromEbayNotificationXML, as text and as a stream, and checks which
// request and response the component holds afterwards. The loader takes the name of the first
// element in the Body, finds the two classes of that call, replaces the held pair and reads the
// element into the new response. The tests follow that order: with no usable body it returns an
// empty string, with an unknown name it throws, both leaving the old pair, while content that
// fails to parse throws after the exchange. The last test does the same with notification files
// from this folder and is skipped when the folder is absent.
const std::filesystem::path kNotifications = std::filesystem::path(LUMO_FIXTURES_DIR) / "notifications";

// The body is pasted in as it stands, neither escaped nor checked, so a test can pass broken
// markup. The header has elements of its own, which the loader must not take for the notification.
std::string envelope(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<soapenv:Header><ebl:RequesterCredentials xmlns:ebl=\"urn:ebay:apis:eBLBaseComponents\">"
         "<ebl:NotificationSignature>c2lnbmF0dXJl</ebl:NotificationSignature></ebl:RequesterCredentials>"
         "</soapenv:Header>\n<soapenv:Body>" +
         body + "</soapenv:Body></soapenv:Envelope>";
}

// The leading line break and blanks and the extra attribute are deliberate: the loader has to skip
// the first and end the name before the second, which leaves GetItemResponse and so the call
// GetItem.
const std::string kGetItem =
    "\n  <GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\" extra=\"1\">"
    "<Ack>Success</Ack><NotificationEventName>OutBid</NotificationEventName>"
    "<Item><ItemID>110000000042</ItemID><Title>Lamp</Title></Item></GetItemResponse>\n";

// Starts each test with an AddItem pair in the component, a call that no test loads, so a kept
// pair and a replaced one can be told apart.
class Notifications : public ::testing::Test {
protected:
  void SetUp() override {
    // Makes ProbeResponse a registered name; without it the last body in
    // UnknownOrForeignElementsChangeNothing would be refused merely as unknown.
    RegisterProbeClasses();
    // The component's objects before the load: its own request and response.
    t.AddItem().Request()->Item()->Title()->SetW3CValue("kept");
    // Asking for the AddItem request has also made the response, so both pointers are set here.
    oldRequest = t.Request();
    oldResponse = t.Response();
    // Comparing pointers is not enough, as a new object may get the address of a freed one; the
    // watcher records the freeing itself.
    watcher.watch(oldRequest);
    watcher.watch(oldResponse);
  }
  // The pointers are compared before AddItem() is used, because that property would itself replace
  // objects of another call and so hide a change made by the loader.
  void expectUnchanged() {
    EXPECT_EQ(t.Request(), oldRequest);
    EXPECT_EQ(t.Response(), oldResponse);
    EXPECT_TRUE(watcher.gone().empty());
    EXPECT_EQ(t.AddItem().Request()->Item()->Title()->GetW3CValue(), "kept");
  }

  // Declared before the component and so destroyed after it: the component frees its objects on
  // destruction, and the watcher must still be there to be told.
  FreeWatcher watcher;
  TradingProbe t{nullptr};
  TeBayT_AbstractRequestType* oldRequest = nullptr;
  TeBayT_AbstractResponseType* oldResponse = nullptr;
};

TEST_F(Notifications, ResponseElementFillsTheCallsClasses) {
  const std::string text = envelope(kGetItem);
  EXPECT_EQ(t.InitFromEbayNotificationXML(text), "GetItem");
  EXPECT_TRUE(watcher.isGone(oldRequest));
  EXPECT_TRUE(watcher.isGone(oldResponse));
  ASSERT_EQ(t.Request()->ClassName(), "TeBayT_GetItemRequest");
  ASSERT_EQ(t.Response()->ClassName(), "TeBayT_GetItemResponse");
  EXPECT_EQ(t.Request()->Owner(), &t);
  EXPECT_EQ(t.Response()->Owner(), &t);
  // A notification carries only a response, so the new request has nothing to fill it.
  EXPECT_TRUE(t.Request()->IsNull());
  // The call property keeps what the loader made.
  auto* rs = t.GetItem().Response();
  EXPECT_EQ(rs, t.Response());
  EXPECT_EQ(rs->Item()->ItemID()->GetW3CValue(), "110000000042");
  EXPECT_EQ(rs->NotificationEventName()->GetW3CValue(), "OutBid");
  // Neither the call state nor the error record are the loader's.
  EXPECT_EQ(t.RequestType(), "");
  EXPECT_EQ(t.Error(), ErrorTable(0));

  // The stream form re-reads the document and gives the same.
  TradingProbe u(nullptr);
  TMemoryStream stream;
  stream.Assign(text);
  // The stream is handed over at its end; the loader must still read it from the start.
  stream.Seek(0, TSeekOrigin::soEnd);
  EXPECT_EQ(u.InitFromEbayNotificationXML(stream), "GetItem");
  EXPECT_EQ(u.Response()->ToUnicodeString(), t.Response()->ToUnicodeString());
}

// For getitemresponse the class is found, but the lower-case ending is not cut off, so the whole
// name comes back instead of a call name.
TEST_F(Notifications, NamesTakenLiterally) {
  // The class look-up ignores case; the answer removes only "Response" exactly so.
  EXPECT_EQ(t.InitFromEbayNotificationXML(envelope("<getitemresponse><Ack>Warning</Ack></getitemresponse>")),
            "getitemresponse");
  EXPECT_EQ(t.Response()->ClassName(), "TeBayT_GetItemResponse");
  EXPECT_EQ(t.Response()->Ack()->GetW3CValue(), "Warning");
  // Text before the first element, and the first blank ends the name.
  EXPECT_EQ(t.InitFromEbayNotificationXML(envelope("junk <GetUserResponse a=\"b\"/>")), "GetUser");
  EXPECT_EQ(t.Request()->ClassName(), "TeBayT_GetUserRequest");
}

// An element that names no Trading request and response pair is refused before anything
// held is freed or replaced.
TEST_F(Notifications, UnknownOrForeignElementsChangeNothing) {
  const std::string bodies[] = {
      "<ebl:GetItemResponse xmlns:ebl=\"urn:ebay:apis:eBLBaseComponents\"/>",  // prefixed
      "<GetItem/>",                                                             // no Response
      "<NoSuchCallResponse/>",                                                  // not registered
      "<GetItemResponse\n><Ack>Success</Ack></GetItemResponse>",               // line break in the name
      "<ProbeResponse/>",  // registered, but no Trading response
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    // One component serves all five bodies, which works only because each refusal leaves the pair
    // from SetUp in place.
    EXPECT_THROW(t.InitFromEbayNotificationXML(envelope(body)), EClassNotFound);
    expectUnchanged();
  }
}

TEST_F(Notifications, NoUsableBodyChangesNothing) {
  // Among these, the unclosed <GetItemResponse is followed by the Body's end tag, whose > must not
  // be taken for its own, and the last text shows that Envelope and Body without the soapenv
  // prefix are not recognised.
  const std::string texts[] = {
      "",
      "<soapenv:Envelope><soapenv:Body></soapenv:Envelope>",
      envelope(""),
      envelope("   \n  "),
      envelope("<GetItemResponse"),
      "<Envelope><Body><GetItemResponse/></Body></Envelope>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(t.InitFromEbayNotificationXML(text), "");
    expectUnchanged();
    EXPECT_LT(t.RequestDuration(), 1000u);  // the elapsed time, not a tick count
  }
}

TEST_F(Notifications, BodiesThatCannotBeRead) {
  // Malformed content: both new objects stay.
  EXPECT_ANY_THROW(t.InitFromEbayNotificationXML(envelope("<GetItemResponse><Ack>Success</Ack>")));
  EXPECT_EQ(t.Request()->ClassName(), "TeBayT_GetItemRequest");
  EXPECT_EQ(t.Response()->ClassName(), "TeBayT_GetItemResponse");

  // An entity declared outside the body is never expanded inside it, and a stream with a
  // document type declaration is refused by the reader before anything changes.
  const std::string doctype =
      "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
      "<GetItemResponse><Message>&x;</Message></GetItemResponse></soapenv:Body></soapenv:Envelope>";
  EXPECT_ANY_THROW(t.InitFromEbayNotificationXML(doctype));
  TradingProbe u(nullptr);
  u.GetItem().Request();
  // The held request is already one for GetItem, so its class name would be the same after an
  // exchange; only the pointer tells.
  auto* before = u.Request();
  TMemoryStream stream;
  stream.Assign(doctype);
  EXPECT_ANY_THROW(u.InitFromEbayNotificationXML(stream));
  EXPECT_EQ(u.Request(), before);
}

// The loader frees only objects that the component owns. A call property is different: it frees an
// assigned object of another call whoever owns it.
TEST_F(Notifications, ObjectsOfOtherOwnersAreNotFreed) {
  TComponent app(nullptr);
  auto* mine = new TeBayT_AddItemRequest(&app);
  auto loose = std::make_unique<TeBayT_AddItemResponse>(nullptr);
  t.SetRequest(mine);
  t.SetResponse(loose.get());
  ASSERT_EQ(t.InitFromEbayNotificationXML(envelope(kGetItem)), "GetItem");
  EXPECT_EQ(app.ComponentCount(), 1);
  EXPECT_EQ(app.Components(0), mine);
  // Reading the two objects shows that they are still alive after the component has let go of
  // them.
  EXPECT_TRUE(mine->IsNull());
  EXPECT_TRUE(loose->IsNull());
  EXPECT_EQ(t.Request()->ClassName(), "TeBayT_GetItemRequest");
}

TEST(RealNotifications, LoadedIntoTheirCalls) {
  if (!std::filesystem::is_directory(kNotifications))
    GTEST_SKIP() << "fixtures folder " << kNotifications.string() << " is absent: real notifications not checked";
  struct Case {
    const char* file;
    const char* call;
  } cases[] = {{"OutBid.xml", "GetItem"},
               {"AskSellerQuestion.xml", "GetMemberMessages"},
               {"m2m_message1.xml", "GetMyMessages"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TMemoryStream file;
    file.LoadFromFile((kNotifications / c.file).string());
    // Two components, so that the result of one form cannot stand in for that of the other when
    // their responses are compared.
    TradingProbe text(nullptr), stream(nullptr);
    EXPECT_EQ(text.InitFromEbayNotificationXML(file.View()), c.call);
    EXPECT_EQ(stream.InitFromEbayNotificationXML(file), c.call);
    ASSERT_EQ(text.Response()->ClassName(), "TeBayT_" + std::string(c.call) + "Response");
    EXPECT_TRUE(text.Response()->Ack()->is_Success());
    EXPECT_FALSE(text.Response()->NotificationEventName()->IsNull());
    EXPECT_EQ(stream.Response()->ToUnicodeString(), text.Response()->ToUnicodeString());
  }

  // One component now takes several notifications in turn, each of another call, so every load has
  // to replace the pair left by the one before.
  TradingProbe t(nullptr);
  TMemoryStream outBid, question, empty;
  outBid.LoadFromFile((kNotifications / "OutBid.xml").string());
  question.LoadFromFile((kNotifications / "AskSellerQuestion.xml").string());
  empty.LoadFromFile((kNotifications / "no_soap_body.xml").string());

  ASSERT_EQ(t.InitFromEbayNotificationXML(outBid), "GetItem");
  EXPECT_EQ(t.GetItem().Response()->Item()->ItemID()->GetW3CValue(), "110023418059");
  EXPECT_EQ(t.GetItem().Response()->NotificationEventName()->GetW3CValue(), "OutBid");
  ASSERT_EQ(t.InitFromEbayNotificationXML(question), "GetMemberMessages");
  EXPECT_GT(t.GetMemberMessages().Response()->MemberMessage()->MemberMessageExchange()->Count(), 0);
  EXPECT_EQ(t.GetMemberMessages().Response()->NotificationEventName()->GetW3CValue(), "AskSellerQuestion");

  // A notification without a SOAP body must leave the response of the previous load in place, not
  // clear it.
  auto* held = t.Response();
  EXPECT_EQ(t.InitFromEbayNotificationXML(empty), "");
  EXPECT_EQ(t.Response(), held);
  EXPECT_EQ(t.Response()->ClassName(), "TeBayT_GetMemberMessagesResponse");
}

}  // namespace
}  // namespace lumo::test
