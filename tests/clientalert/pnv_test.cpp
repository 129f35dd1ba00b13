// Schema objects as name-value pairs for a query, and the percent-encoding of their values.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "api1/exchange/eBayClientAlertAPI.h"
#include "api1/exchange/uLUMOPnv.h"
#include "platform/Exceptions.h"

namespace lumo {
namespace {

using PublicAlerts = TeBayCA_GetPublicAlertsRequestType;

// The first channel has no event type and the second no channel type, so the pairs show gaps as
// well as both array levels.
void twoChannels(PublicAlerts& r) {
  TeBayCA_ChannelDescriptorType* a = r.ChannelDescriptor()->New();
  a->ChannelType()->set_Item();
  a->ChannelID()->SetW3CValue("1");
  TeBayCA_ChannelDescriptorType* b = r.ChannelDescriptor()->New();
  b->ChannelID()->SetW3CValue("2");
  b->EventType()->New()->set_ItemEnded();
  b->EventType()->New()->set_PriceChange();
}

// `fill` sets values on a new request, and `pairs` is the exact text expected, including the
// separator at its end.
struct Case {
  const char* what;
  std::function<void(PublicAlerts&)> fill;
  std::string pairs;
};

// Values that are not set are left out, and each pair ends with the separator, the last one
// included. The caller can therefore append its own parameters directly, and an empty request
// gives an empty text.
TEST(NameValueQuery, WritesSetValuesInPropertyOrderWithArrayPaths) {
  const std::vector<Case> cases = {
      {"nothing set", [](PublicAlerts&) {}, ""},
      {"one channel descriptor",
       [](PublicAlerts& r) {
         TeBayCA_ChannelDescriptorType* d = r.ChannelDescriptor()->New();
         d->ChannelType()->set_Item();
         d->ChannelID()->SetW3CValue("123");
         d->EventType()->New()->set_ItemEnded();
       },
       "ChannelDescriptor(0).ChannelType=Item&ChannelDescriptor(0).ChannelID=123&"
       "ChannelDescriptor(0).EventType(0)=ItemEnded&"},
      {"two channel descriptors", twoChannels,
       "ChannelDescriptor(0).ChannelType=Item&ChannelDescriptor(0).ChannelID=1&"
       "ChannelDescriptor(1).ChannelID=2&ChannelDescriptor(1).EventType(0)=ItemEnded&"
       "ChannelDescriptor(1).EventType(1)=PriceChange&"},
      {"an all-null item keeps its index",
       [](PublicAlerts& r) {
         // New() alone adds an item whose members are all null. It writes no pair but still takes
         // index 0, so the second channel is numbered 1; the same holds for its event types.
         r.ChannelDescriptor()->New();
         r.ChannelDescriptor()->New()->ChannelID()->SetW3CValue("2");
         r.ChannelDescriptor()->Get(1)->EventType()->New();
         r.ChannelDescriptor()->Get(1)->EventType()->New()->SetW3CValue("ItemSold");
       },
       "ChannelDescriptor(1).ChannelID=2&ChannelDescriptor(1).EventType(1)=ItemSold&"},
      {"inherited values first, a date in its W3C text",
       [](PublicAlerts& r) {
         // Set in another order than they are written: the output follows the order of the
         // properties, with those of the base class first.
         r.LastRequestTime()->SetW3CValue("2026-12-19T08:00:00.000Z");
         r.ApplicationID()->SetW3CValue("app id");
         r.MessageID()->SetW3CValue("m-1");
       },
       "MessageID=m-1&ApplicationID=app%20id&LastRequestTime=2026-12-19T08%3A00%3A00.000Z&"},
      {"an empty text is a value",
       [](PublicAlerts& r) { r.ApplicationID()->SetW3CValue(""); }, "ApplicationID=&"},
  };
  for (const Case& c : cases) {
    // A new object for each case, without an owner, so values from one case cannot show up in the
    // next.
    PublicAlerts r(nullptr);
    c.fill(r);
    EXPECT_EQ(XWSDLObjectToPNV(r, "&", nullptr), c.pairs) << c.what;
  }

  TeBayCA_GetUserAlertsRequestType u(nullptr);
  u.Version()->SetW3CValue("1");
  EXPECT_EQ(XWSDLObjectToPNV(u, "&", nullptr), "Version=1&");
  // The separator is the caller's choice and is also written after a single pair.
  EXPECT_EQ(XWSDLObjectToPNV(u, ";", nullptr), "Version=1;");
}

// A record directly inside a record has no form in the query, although an array of records has one
// through its index.
TEST(NameValueQuery, ARecordHeldByARecordRaisesOnlyWhenSet) {
  TeBayCA_ClientAlertsEventType e(nullptr);
  e.EventType()->set_OutBid();
  // Outbid is still null here and is passed over, so the walk finishes with the event type alone.
  EXPECT_EQ(XWSDLObjectToPNV(e, "&", nullptr), "EventType=OutBid&");
  // Setting one value deep inside is enough to make the record count as set, and the same walk now
  // raises.
  e.Outbid()->ItemID()->SetW3CValue("110");
  try {
    XWSDLObjectToPNV(e, "&", nullptr);
    // Reached only if the call did not raise; without it the test would pass in silence.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& x) {
    EXPECT_STREQ(x.what(), "XWSDLObjectToPNVInternal TXWSDLClass Not Implemented");
  }
}

// The flag is passed by pointer, and null, as in the other tests, means that there is none. An
// abort gives an empty text and no exception.
TEST(NameValueQuery, AnAbortBeforeTheWalkWritesNothing) {
  PublicAlerts r(nullptr);
  twoChannels(r);
  std::atomic<bool> abort{true};
  EXPECT_EQ(XWSDLObjectToPNV(r, "&", &abort), "");
  // The same request gives its pairs once the flag is cleared, so the empty text came from the
  // flag and not from the object.
  abort = false;
  EXPECT_NE(XWSDLObjectToPNV(r, "&", &abort), "");
}

TEST(NameValueQuery, PercentEncodingLeavesOnlyUnreservedCharacters) {
  EXPECT_EQ(PNVEncode("AZaz09-._~"), "AZaz09-._~");
  // A blank becomes %20 and not a plus sign, and the hex digits are capitals.
  EXPECT_EQ(PNVEncode(" &=+?#/:;,@!$'()*[]%\"<>\\^`{|}"),
            "%20%26%3D%2B%3F%23%2F%3A%3B%2C%40%21%24%27%28%29%2A%5B%5D%25%22%3C%3E%5C%5E%60%7B%7C%7D");
  // Encoding works byte by byte, so a character of two or three UTF-8 bytes gives two or three
  // escapes.
  EXPECT_EQ(PNVEncode("\xC3\xA9\xE2\x82\xAC"), "%C3%A9%E2%82%AC");  // é €
  // The explicit length of 4 keeps the zero byte in the text; it is encoded as %00 and does not
  // end the value.
  EXPECT_EQ(PNVEncode(std::string("\r\n\0\x7F", 4)), "%0D%0A%00%7F");

  // So a value can neither end nor split a pair.
  TeBayCA_LoginRequestType login(nullptr);
  // The ampersand, equals sign and plus sign become %26, %3D and %2B. The only plain "=" and "&"
  // left are those that the walk writes itself.
  login.ClientAlertsAuthToken()->SetW3CValue("a&b=c+d");
  EXPECT_EQ(XWSDLObjectToPNV(login, "&", nullptr), "ClientAlertsAuthToken=a%26b%3Dc%2Bd&");
}

}  // namespace
}  // namespace lumo
