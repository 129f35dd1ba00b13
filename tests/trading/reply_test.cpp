// The reply rule: the acknowledgement and the first error entry decide the outcome and the
// error record; a reply that cannot be read empties what it touched.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/trading/TradingTest.h"

namespace lumo::test {
namespace {

// Feeds hand-written GetItem replies to HTTPResponseToAbstractResponseType and checks the return
// value, the error record, the two buffers and the response object. The helpers reply and error
// assemble the XML, and the table test runs the acknowledgement cases one after another with a new
// probe per row. The remaining tests cover an abort set beforehand, values landing in nested typed
// objects, and a reader used again after a reply that broke off.
std::string reply(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><GetItemResponse xmlns=\"urn:ebay:apis:eBLBaseComponents\">"
         "<Timestamp>2026-01-02T03:04:05.000Z</Timestamp>" +
         inner + "</GetItemResponse>";
}

// The severity is Warning in every entry built here, yet the failure rows expect type 2, so the
// type follows the acknowledgement and not SeverityCode.
std::string error(const char* code, const char* message) {
  return std::string("<Errors><ShortMessage>") + message + "</ShortMessage><LongMessage>long</LongMessage>"
         "<ErrorCode>" + code + "</ErrorCode><SeverityCode>Warning</SeverityCode></Errors>";
}

struct ReplyCase {
  const char* name;
  std::string body;
  bool result;
  // As the rows use it: 0 for nothing recorded, 1 for a warning, 2 for an error, 4 for a reply
  // that could not be read.
  std::uint16_t type;
  const char* code;
  const char* text;
  bool readable = true;  // false: response cleared, both buffers emptied
};

TEST(TradingReply, RuleTable) {
  // Success leaves an entry unrecorded, Warning succeeds and records the first one, and the other
  // acknowledgements fail. An entry lacking its code or its message counts as none: the call still
  // fails, but the record stays 0, "0" and empty. Matching is case-sensitive, so lower-case
  // success is a failure. Two spaces count as an acknowledgement, while a missing or empty one
  // gives the not-supported text, which ends with the request type set below.
  const ReplyCase cases[] = {
      {"success", reply("<Ack>Success</Ack>"), true, 0, "0", ""},
      {"success with errors", reply("<Ack>Success</Ack>" + error("9", "Ignored")), true, 0, "0", ""},
      {"warning, first entry counts", reply("<Ack>Warning</Ack>" + error("21", "Limit") + error("22", "Other")),
       true, 1, "21", "EBAY Warning : Limit"},
      {"warning without errors", reply("<Ack>Warning</Ack>"), true, 0, "0", ""},
      {"failure", reply("<Ack>Failure</Ack>" + error("10007", "Internal error")), false, 2, "10007",
       "EBAY Error : Internal error"},
      {"failure without errors", reply("<Ack>Failure</Ack>"), false, 0, "0", ""},
      {"failure, entry without message",
       reply("<Ack>Failure</Ack><Errors><ErrorCode>5</ErrorCode></Errors>"), false, 0, "0", ""},
      {"failure, entry without code",
       reply("<Ack>Failure</Ack><Errors><ShortMessage>m</ShortMessage></Errors>"), false, 0, "0", ""},
      {"partial failure", reply("<Ack>PartialFailure</Ack>" + error("3", "Some")), false, 2, "3",
       "EBAY Error : Some"},
      {"lower-case success", reply("<Ack>success</Ack>" + error("4", "Case")), false, 2, "4", "EBAY Error : Case"},
      {"unknown ack", reply("<Ack>CustomCode</Ack>" + error("6", "New")), false, 2, "6", "EBAY Error : New"},
      {"no ack", reply(""), false, 2, "2", "Call not supported by server : GetItem"},
      {"empty ack", reply("<Ack/>"), false, 2, "2", "Call not supported by server : GetItem"},
      {"blank ack", reply("<Ack>  </Ack>" + error("10", "Blank ack")), false, 2, "10", "EBAY Error : Blank ack"},
      {"blank ack without errors", reply("<Ack>  </Ack>"), false, 0, "0", ""},
      {"not xml", "<html>Bad gateway", false, 4, "2", "XML Parsing Error", false},
      {"value a closed list refuses",
       reply("<Ack>Success</Ack><Item><ShippingPackageDetails><MeasurementUnit>Imperial</MeasurementUnit>"
             "</ShippingPackageDetails></Item>"),
       false, 4, "2", "XML Parsing Error", false},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TradingProbe t(nullptr);
    fill(*t.Session(), {});
    auto* rs = t.GetItem().Response();
    // No row's body has a Message element, so a null Message at the end can only come from the
    // clearing.
    rs->Message()->SetW3CValue("left from before");
    t.setRequestType("GetItem");
    TMemoryStream wire;
    wire.Assign(c.body);
    // Leaves the position at the end, so a readable row passes only if the method goes back to the
    // start itself.
    wire.Seek(0, TSeekOrigin::soEnd);

    EXPECT_EQ(t.HTTPResponseToAbstractResponseType(wire, t.xmlResponse(), *rs), c.result);
    EXPECT_EQ(t.success(), c.result);
    EXPECT_EQ(t.err().EType, c.type);
    EXPECT_EQ(t.err().ECode, c.code);
    EXPECT_EQ(t.err().EStr, c.text);
    EXPECT_TRUE(rs->Message()->IsNull());  // cleared before reading
    if (c.readable) {
      EXPECT_EQ(t.xmlResponse().ToString(), c.body);  // the raw reply, as received
      EXPECT_EQ(wire.ToString(), c.body);
      EXPECT_EQ(rs->Timestamp()->GetW3CValue(), "2026-01-02T03:04:05.000Z");
    } else {
      // The refused MeasurementUnit row ends here too: well-formed XML with Ack Success is dropped
      // whole once one value is not accepted.
      EXPECT_EQ(t.xmlResponse().Size(), 0);
      EXPECT_EQ(wire.Size(), 0);
      EXPECT_TRUE(rs->IsNull());
    }
  }
}

TEST(TradingReply, AbortStopsBeforeReading) {
  TradingProbe t(nullptr);
  auto* rs = t.GetItem().Response();
  rs->Message()->SetW3CValue("kept");
  TMemoryStream wire;
  wire.Assign(reply("<Ack>Success</Ack>"));
  t.abortFlag() = true;
  EXPECT_FALSE(t.HTTPResponseToAbstractResponseType(wire, t.xmlResponse(), *rs));
  // The abort takes effect before the clearing, so the old contents survive, and the record still
  // equals entry 0: an abort is not reported as an error.
  EXPECT_EQ(rs->Message()->GetW3CValue(), "kept");
  EXPECT_EQ(t.xmlResponse().Size(), 0);
  EXPECT_EQ(t.err(), ErrorTable(0));
  t.abortFlag() = false;
}

TEST(TradingReply, RepliesFilledIntoTheCallsClasses) {
  TradingProbe t(nullptr);
  auto* rs = t.GetItem().Response();
  TMemoryStream wire;
  wire.Assign(reply("<Ack>Success</Ack><Item><ItemID>110000000001</ItemID><Title>Compass</Title>"
                    "<SellingStatus><CurrentPrice currencyID=\"EUR\">24.5</CurrentPrice></SellingStatus></Item>"));
  ASSERT_TRUE(t.HTTPResponseToAbstractResponseType(wire, t.xmlResponse(), *rs));
  EXPECT_EQ(rs->Item()->Title()->GetValue(), "Compass");
  EXPECT_EQ(rs->Item()->ItemID()->GetW3CValue(), "110000000001");
  EXPECT_EQ(rs->Item()->SellingStatus()->CurrentPrice()->currencyID()->GetW3CValue(), "EUR");
  EXPECT_DOUBLE_EQ(rs->Item()->SellingStatus()->CurrentPrice()->GetValue(), 24.5);
}

// The reader is kept per thread between calls: a reply that broke off inside an element it
// skipped, or inside a text, must leave nothing for the next reply, on each of several threads.
TEST(TradingReply, ABrokenReplyLeavesNothingForTheNext) {
  auto run = [] {
    for (const char* broken : {"<Ack>Success</Ack><Unknown><Item><Title>Lost", "<Ack>Succ"}) {
      SCOPED_TRACE(broken);
      TradingProbe t(nullptr);
      fill(*t.Session(), {});
      t.setRequestType("GetItem");
      auto* rs = t.GetItem().Response();
      TMemoryStream wire;
      // Cuts off the 18 characters of the closing root tag that reply appends, so the second text
      // ends inside Ack with only Succ read.
      wire.Assign(reply(broken).substr(0, reply(broken).size() - std::string("</GetItemResponse>").size()));
      EXPECT_FALSE(t.HTTPResponseToAbstractResponseType(wire, t.xmlResponse(), *rs));
      EXPECT_EQ(t.err().EType, 4);
      wire.Assign(reply("<Ack>Warning</Ack><Item><Title>Compass</Title></Item>"));
      EXPECT_TRUE(t.HTTPResponseToAbstractResponseType(wire, t.xmlResponse(), *rs));
      // Text left over from the broken reply would show up here, for instance as SuccWarning.
      EXPECT_EQ(rs->Ack()->GetW3CValue(), "Warning");
      EXPECT_EQ(rs->Item()->Title()->GetValue(), "Compass");
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(run);
  for (std::thread& th : threads) th.join();
  run();
}

}  // namespace
}  // namespace lumo::test
