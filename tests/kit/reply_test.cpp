// The reply rule, per error style: the acknowledgement and the first error entry decide the
// outcome and the error record; a reply that cannot be read empties what it touched.
#include <gtest/gtest.h>

#include <string>

#include "core/engine/LUMOError.h"
#include "tests/kit/KitTest.h"

namespace lumo::test {
namespace {

// One reply and what must come of it. The outcome and the error record are held apart because they
// do not follow from each other: a failure whose first entry lacks its code or its message has
// result false and still an empty record, with type 0, code "0" and no text.
struct ReplyCase {
  const char* name;
  std::string inner;
  bool result;
  // 0 stands for an empty record, 1 for a warning, 2 for an error and 4 for a reply that could not
  // be read. runTable also picks its buffer checks by the 4.
  std::uint16_t type;
  const char* code;
  const char* text;
  bool raw = false;  // `inner` is the whole body
};

// Hands each reply straight to the engine's reply step, then compares the outcome, the record and
// both buffers. The engine is made anew for each case, so a record or buffer left by one row
// cannot help or spoil the next.
void runTable(const TeBayServiceRow& row, const char* callName, const std::vector<ReplyCase>& cases) {
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    KitEngine e(row);
    e.holdPlain();
    // Must be set before the reply is read: a reply without an acknowledgement puts this name in
    // its error text, as in "Call not supported by server : Ping".
    e.setRequestType(callName);
    TXWSDLClass* rs = e.rawResponse();
    // Kept apart from the stream, because the stream may be emptied by the call and the checks
    // below still need the text that was sent.
    const std::string body = c.raw ? c.inner : replyOf(row, c.inner);
    TMemoryStream wire;
    wire.Assign(body);
    EXPECT_EQ(e.HTTPResponseToAbstractResponseType(wire, e.xmlResponse(), *rs), c.result);
    EXPECT_EQ(e.success(), c.result);
    EXPECT_EQ(e.err().EType, c.type);
    EXPECT_EQ(e.err().ECode, c.code);
    EXPECT_EQ(e.err().EStr, c.text);
    // Failed calls keep their reply as well: types 0, 1 and 2 take this branch, and only type 4
    // expects empty buffers.
    if (c.type != 4) {
      EXPECT_EQ(e.xmlResponse().ToString(), body);  // the raw reply, as it came
      EXPECT_EQ(wire.Size(), static_cast<std::int64_t>(body.size()));
    } else {  // unreadable: response cleared, both buffers emptied
      EXPECT_TRUE(rs->IsNull());
      EXPECT_EQ(wire.Size(), 0);
      EXPECT_EQ(e.xmlResponse().Size(), 0);
    }
  }
}

// Builds one entry whose long message is the fixed word "long", so a test can tell which of the
// two messages was read. The severity does not decide the outcome: the lower-case "success" row
// keeps the default "Warning" and still expects type 2 with "EBAY Error : Case".
std::string errors(const char* code, const char* shortMessage, const char* severity = "Warning") {
  return std::string("<Errors><ShortMessage>") + shortMessage + "</ShortMessage><LongMessage>long</LongMessage>" +
         "<ErrorCode>" + code + "</ErrorCode><SeverityCode>" + severity + "</SeverityCode></Errors>";
}

// The acknowledgement is matched with its case, and only the first entry fills the record: with
// codes 21 and 22 under a warning, the record holds 21. An entry counts only with both its code
// and its message.
TEST(KitReply, ErrorsStyle) {
  runTable(kShoppingSet, "Ping",
           {
               {"success", "<Ack>Success</Ack>" + errors("9", "Ignored"), true, 0, "0", ""},
               {"warning, first entry counts", "<Ack>Warning</Ack>" + errors("21", "Limit") + errors("22", "Other"),
                true, 1, "21", "EBAY Warning : Limit"},
               {"warning without entries", "<Ack>Warning</Ack>", true, 0, "0", ""},
               {"failure", "<Ack>Failure</Ack>" + errors("10007", "Internal error", "Error"), false, 2, "10007",
                "EBAY Error : Internal error"},
               {"failure without entries", "<Ack>Failure</Ack>", false, 0, "0", ""},
               {"failure, entry without code", "<Ack>Failure</Ack><Errors><ShortMessage>m</ShortMessage></Errors>",
                false, 0, "0", ""},
               {"failure, entry without message", "<Ack>Failure</Ack><Errors><ErrorCode>5</ErrorCode></Errors>",
                false, 0, "0", ""},
               {"partial failure", "<Ack>PartialFailure</Ack>" + errors("3", "Some"), false, 2, "3",
                "EBAY Error : Some"},
               {"lower-case success", "<Ack>success</Ack>" + errors("4", "Case"), false, 2, "4",
                "EBAY Error : Case"},
               {"no ack", "", false, 2, "2", "Call not supported by server : Ping"},
               {"empty ack", "<Ack/>", false, 2, "2", "Call not supported by server : Ping"},
               {"ack without text", "<Ack></Ack>", false, 2, "2", "Call not supported by server : Ping"},
               // A blank acknowledgement is a set, empty text: a failure, not an unknown call.
               {"blank ack", "<Ack> </Ack>" + errors("10001", "Blank ack", "Error"), false, 2, "10001",
                "EBAY Error : Blank ack"},
               {"blank ack without entries", "<Ack>   </Ack>", false, 0, "0", ""},
               {"severity a closed list refuses", "<Ack>Failure</Ack>" + errors("7", "Gone", "Fatal"), false, 4, "2",
                "XML Parsing Error"},
               {"not xml", "<html>Bad gateway", false, 4, "2", "XML Parsing Error", true},
           });
}

// The long-message form reads LongMessage where the short form reads ShortMessage.
TEST(KitReply, ErrorsLongStyle) {
  // A copy, so that the changed error style stays within this test and the shared row remains as
  // the other tests expect it.
  TeBayServiceRow row = kShoppingSet;
  row.Errors = TeBayErrorStyle::ErrorsLong;
  runTable(row, "Ping",
           {
               {"failure", "<Ack>Failure</Ack>" + errors("12", "short"), false, 2, "12", "EBAY Error : long"},
               {"failure, entry without long message",
                "<Ack>Failure</Ack><Errors><ShortMessage>m</ShortMessage><ErrorCode>5</ErrorCode></Errors>", false, 0,
                "0", ""},
           });
}

// Builds the single entry of the other error style. An empty id or a null message leaves its
// element out altogether, while a message of one space still writes the element; the table expects
// different records for the two, an empty one and a bare "EBAY Error".
std::string error(const std::string& id, const char* message, const char* severity = "Error") {
  std::string e = "<errorMessage><error>";
  if (!id.empty()) e += "<errorId>" + id + "</errorId>";
  if (message != nullptr) e += std::string("<message>") + message + "</message>";
  e += std::string("<severity>") + severity + "</severity></error></errorMessage>";
  return e;
}

// Here the id is read as a number and written back, so "007" gives "7" and "+12" gives "12", while
// "-42" stays as it is. An id that is no decimal number, or has twenty nines and so passes 64
// bits, counts as missing: the call fails with an empty record.
TEST(KitReply, ErrorMessageStyle) {
  runTable(kAppNameSet, "findThings",
           {
               {"success", "<ack>Success</ack>" + error("1", "Ignored"), true, 0, "0", ""},
               {"warning, id with leading zeros", "<ack>Warning</ack>" + error("007", "Bond", "Warning"), true, 1,
                "7", "EBAY Warning : Bond"},
               {"warning without entries", "<ack>Warning</ack>", true, 0, "0", ""},
               {"failure", "<ack>Failure</ack>" + error("10012", "Invalid value"), false, 2, "10012",
                "EBAY Error : Invalid value"},
               {"failure, signed ids", "<ack>Failure</ack>" + error("-42", "Below"), false, 2, "-42",
                "EBAY Error : Below"},
               {"failure, plus sign", "<ack>Failure</ack>" + error("+12", "Plus"), false, 2, "12",
                "EBAY Error : Plus"},
               {"failure, blank message", "<ack>Failure</ack>" + error("5", " "), false, 2, "5", "EBAY Error"},
               {"failure without entries", "<ack>Failure</ack>", false, 0, "0", ""},
               {"failure, entry without id", "<ack>Failure</ack>" + error("", "No id"), false, 0, "0", ""},
               {"failure, id not a number", "<ack>Failure</ack>" + error("0x1F", "Hex"), false, 0, "0", ""},
               {"failure, id beyond 64 bits", "<ack>Failure</ack>" + error("99999999999999999999", "Big"), false, 0,
                "0", ""},
               {"failure, entry without message", "<ack>Failure</ack>" + error("5", nullptr), false, 0, "0", ""},
               {"partial failure", "<ack>PartialFailure</ack>" + error("3", "Some"), false, 2, "3",
                "EBAY Error : Some"},
               {"lower-case success", "<ack>success</ack>" + error("4", "Case"), false, 2, "4",
                "EBAY Error : Case"},
               {"no ack", "<version>1.0</version>", false, 2, "2", "Call not supported by server : findThings"},
               {"empty ack", "<ack></ack>", false, 2, "2", "Call not supported by server : findThings"},
               {"self-closed ack", "<ack/>", false, 2, "2", "Call not supported by server : findThings"},
               {"blank ack", "<ack> </ack>" + error("10001", "Blank ack"), false, 2, "10001",
                "EBAY Error : Blank ack"},
               {"blank ack without entries", "<ack>   </ack>", false, 0, "0", ""},
               {"severity a closed list refuses", "<ack>Failure</ack>" + error("8", "Fatal one", "Fatal"), false, 4,
                "2", "XML Parsing Error"},
               {"not xml", "{\"ack\":\"Success\"}", false, 4, "2", "XML Parsing Error", true},
           });
}

}  // namespace
}  // namespace lumo::test
