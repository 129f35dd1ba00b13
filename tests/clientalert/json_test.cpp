// JSON replies converted to XML documents: the shapes, texts, encodings, limits and faults.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "api1/exchange/uLUMOJson.h"
#include "tests/clientalert/ClientAlertTest.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace lumo {
namespace {

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Converts the whole text from the start of a fresh stream. The short root "R" keeps the expected
// texts readable where the root does not matter.
std::string convert(std::string_view json, std::string_view root = "R") {
  TMemoryStream s;
  s.Assign(json);
  return JsonStreamToUTF8XMLString(s, root);
}

// The root element's content, after checking the declaration and the root around it.
std::string body(std::string_view json) {
  const std::string xml = convert(json);
  EXPECT_TRUE(xml.starts_with(std::string(kDecl) + "<R>")) << xml;
  EXPECT_TRUE(xml.ends_with("</R>")) << xml;
  // The 7 is the length of "<R>" plus "</R>". EXPECT does not stop the function, so without this
  // check a short result would make the length below wrap around. An empty root has exactly this
  // size and gives "".
  if (xml.size() < kDecl.size() + 7) return "(too short)";
  return xml.substr(kDecl.size() + 3, xml.size() - kDecl.size() - 7);
}

// Builds objects nested to the given depth, the innermost holding B: nested(3) is
// {"A":{"A":{"B":1}}}, with two wrappers and two closing braces added.
std::string nested(int levels) {
  std::string s;
  for (int i = 1; i < levels; ++i) s += R"({"A":)";
  s += R"({"B":1})";
  s.append(static_cast<std::size_t>(levels - 1), '}');
  return s;
}

struct Case {
  const char* what;
  std::string json;
  std::string xml;  // content of the root element
};

// Compares only what stands inside the root; body() checks the declaration and the root for each
// case.
TEST(JsonToXml, ConvertsEachShapeAndText) {
  // An array gives one element per item, so an empty one gives none, and an array inside an array
  // gives an empty element whatever it holds. Fractions are rounded to 15 significant digits, but
  // integers are kept digit by digit. A number too large for a double stays as sent, while one too
  // small becomes 0. Of equal names the last one counts and takes the last place: A, B, A gives B
  // and then A. If that last one is an empty array, the name disappears.
  const std::vector<Case> cases = {
      {"nested objects", R"({"A":{"B":"x"}})", "<A><B>x</B></A>"},
      {"array of objects, reply order",
       R"({"Ack":"Success","Errors":[{"ErrorCode":"1"},{"ErrorCode":"2"}]})",
       "<Ack>Success</Ack><Errors><ErrorCode>1</ErrorCode></Errors><Errors><ErrorCode>2</ErrorCode></Errors>"},
      {"empty array", R"({"A":[]})", ""},
      {"empty array beside a member", R"({"A":[],"B":"b"})", "<B>b</B>"},
      {"array of scalars", R"({"A":["x","y"]})", "<A>x</A><A>y</A>"},
      {"array in an array", R"({"A":[[1,{"B":2},[3]]]})", "<A></A>"},
      {"mixed items", R"({"A":[{"B":1},"s",[],{}]})", "<A><B>1</B></A><A>s</A><A></A><A></A>"},
      {"null, true, false, integers", R"({"N":null,"T":true,"F":false,"I":-3,"Z":0,"M":-0})",
       "<N>null</N><T>true</T><F>false</F><I>-3</I><Z>0</Z><M>0</M>"},
      {"decimals", R"({"a":12.50,"b":1.0,"c":0.1,"d":-2.5e-3,"e":1E2,"f":-0.0})",
       "<a>12.5</a><b>1</b><c>0.1</c><d>-0.0025</d><e>100</e><f>0</f>"},
      {"15 significant digits", R"({"p":3.14159265358979323846,"q":0.1234567890123456})",
       "<p>3.14159265358979</p><q>0.123456789012346</q>"},
      {"integers keep every digit", R"({"big":123456789012345678901234567890,"neg":-9223372036854775809})",
       "<big>123456789012345678901234567890</big><neg>-9223372036854775809</neg>"},
      {"exponent form for large and tiny", R"({"l":1.5e300,"t":2.5E-7,"u":1e-400})",
       "<l>1.5e+300</l><t>2.5e-07</t><u>0</u>"},
      {"beyond the range of a double, as sent",
       R"({"p":1e999,"n":-2.5E+400,"d":123456789e400,"a":[2e308,1],"s":"q\"1e999","i":)" + std::string(400, '9') +
           R"(,"t":1e-999,"e":1e0300})",
       "<p>1e999</p><n>-2.5E+400</n><d>123456789e400</d><a>2e308</a><a>1</a><s>q\"1e999</s><i>" +
           std::string(400, '9') + "</i><t>0</t><e>1e+300</e>"},
      {"a failure reply keeps its entries beside such a number",
       R"({"Ack":"Failure","Errors":[{"ShortMessage":"Bad token","ErrorCode":"931"}],"Build":1e999})",
       "<Ack>Failure</Ack><Errors><ShortMessage>Bad token</ShortMessage><ErrorCode>931</ErrorCode></Errors>"
       "<Build>1e999</Build>"},
      {"markup escaped, quotes kept", R"({"s":"a&b<c>d\"e'f"})", "<s>a&amp;b&lt;c&gt;d\"e'f</s>"},
      {"escapes resolved", R"({"s":"\u00e9\u20ac\ud83d\ude00\t\n\/"})",
       "<s>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\t\n/</s>"},
      {"non-ASCII as sent", "{\"s\":\"\xC3\xA9\xE2\x82\xAC\"}", "<s>\xC3\xA9\xE2\x82\xAC</s>"},
      {"non-ASCII names", "{\"\xC3\xA9t\xC3\xA9\":1}", "<\xC3\xA9t\xC3\xA9>1</\xC3\xA9t\xC3\xA9>"},
      {"text behind the value is not read", R"({"A":1} trailing {)", "<A>1</A>"},
      {"whitespace between tokens", " \r\n\t{ \"A\" : [ 1 , 2 ] }", "<A>1</A><A>2</A>"},
      {"last of equal names", R"({"A":1,"B":2,"A":3})", "<B>2</B><A>3</A>"},
      {"equal names, arrays and objects", R"({"A":[1,2],"C":{"A":5,"A":{"D":6}},"A":[]})",
       "<C><A><D>6</D></A></C>"},
      {"equal names in the same place nest", R"({"O":{"A":{"A":1,"A":2}},"O":{"A":3}})", "<O><A>3</A></O>"},
  };
  for (const Case& c : cases) EXPECT_EQ(body(c.json), c.xml) << c.what;
}

// A text that does not parse and a valid value that is no object end alike: an empty root and no
// exception. The caller cannot tell the two apart from the result.
TEST(JsonToXml, AnythingButATopObjectGivesTheEmptyRoot) {
  const std::vector<std::string> inputs = {
      "",           "OK",           "[{\"A\":1}]",     "\"A\"",         "42",
      "null",       "{",            "{\"A\":1,}",      "{\"A\":1 \"B\":2}", "{'A':1}",
      "{\"A\":01}", "{\"A\":NaN}",  "{\"A\":Infinity}", "/*c*/{\"A\":1}", "{\"A\":\"\x01\"}",
      "{\"A\":\"\xC3\"}", "{\"A\":\"\xED\xA0\x80\"}", "{\"A\":\"\\ud800\"}",
      "<html><body>Service unavailable</body></html>",
      "\xEF\xBB\xBF{\"A\":1}",  // a UTF-8 byte-order mark
      "{\"A\":",  // cut after the first name
      "{\"Ac-..............................\xE3",  // the text ends inside a character
      "{\"A\":\"......................\xF0\x9F",
  };
  // Compares the full document, so the root name passed in is checked as well.
  for (const std::string& in : inputs)
    EXPECT_EQ(convert(in, "GetUserAlertsResponse"),
              std::string(kDecl) + "<GetUserAlertsResponse></GetUserAlertsResponse>")
        << in;
}

TEST(JsonToXml, ThirtyTwoLevelsAreReadAndThirtyThreeAreNot) {
  std::string want;
  // Runs 31 times for 32 levels, because the top object is represented by the root and not by an
  // <A>.
  for (int i = 1; i < 32; ++i) want += "<A>";
  want += "<B>1</B>";
  for (int i = 1; i < 32; ++i) want += "</A>";
  // The top object is the first level and gives no element of its own.
  EXPECT_EQ(body(nested(32)), want);
  // One level too many drops the whole content; the upper levels are not kept.
  EXPECT_EQ(body(nested(33)), "");
  // Arrays count as levels too: the top object and 32 arrays make 33, which is refused.
  EXPECT_EQ(body("{\"A\":" + std::string(32, '[') + std::string(32, ']') + "}"), "");
  // The top object and 31 arrays make 32, which is still read. The outermost array has one item,
  // itself an array, hence one empty element.
  EXPECT_EQ(body("{\"A\":" + std::string(31, '[') + std::string(31, ']') + "}"), "<A></A>");
}

// The byte-order mark selects the encoding. From there on the result must equal that of the same
// text in UTF-8, for numbers kept as sent and for escapes too.
TEST(JsonToXml, Utf16LittleEndianReadsLikeUtf8) {
  const std::string json = R"({"Ack":"Warning","Errors":[{"LongMessage":"x & y"}],"N":1.50})";
  EXPECT_EQ(convert(utf16le(json)), convert(json));
  EXPECT_EQ(convert(utf16le(R"({"A":1e999,"B":"\u00e9"})")), convert(R"({"A":1e999,"B":"\u00e9"})"));
  // Characters outside ASCII, as UTF-16 units (é, €, and a pair for U+1F600).
  const std::string units = std::string("\xFF\xFE{\0\"\0s\0\"\0:\0\"\0", 14) + std::string("\xE9\x00\xAC\x20\x3D\xD8\x00\xDE", 8) +
                            std::string("\"\0}\0", 4);
  // The pieces of this text are built with explicit lengths because half of most units is a zero
  // byte, at which a plain literal would end. The last two units, D83D and DE00, join into one
  // character of four UTF-8 bytes.
  EXPECT_EQ(body(units), "<s>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</s>");
  // An unpaired surrogate does not parse; a second byte-order mark is text.
  EXPECT_EQ(body(std::string("\xFF\xFE{\0\"\0s\0\"\0:\0\"\0\x3D\xD8\"\0}\0", 20)), "");
  // utf16le() already writes one mark. The second one is read as a character before the brace, so
  // the text no longer starts with an object.
  EXPECT_EQ(body("\xFF\xFE" + utf16le(json)), "");
}

// Valid JSON whose names or characters have no place in XML raises, where broken JSON gives the
// empty root.
TEST(JsonToXml, NamesAndCharactersXmlCannotHoldRaise) {
  const std::vector<std::string> raising = {
      R"({"1A":1})",       R"({"A B":1})",         R"({"":1})",       R"({"A<":1})",
      R"({"A&":1})",       R"({"A/":1})",          R"({"p:A":1})",    R"({"A":{"-x":true}})",
      R"({"A":[{"B C":1}]})", R"({"A":["x"],"9":[1]})",
      R"({"s":"\u0001"})", R"({"s":"a\u0000b"})",  R"({"s":"\udc00"})", R"({"s":"\uFFFE"})",
      R"({"A":[{"s":"\u001f"}]})",
  };
  for (const std::string& in : raising) EXPECT_THROW(convert(in), EConvertError) << in;
  // The root name is checked by the same rule, even when the object is empty.
  EXPECT_THROW(convert("{}", "1R"), EConvertError);

  // What never reaches the document raises nothing.
  const std::vector<Case> quiet = {
      {"top array", R"([{"1A":"\u0001"}])", ""},
      {"array in an array", R"({"A":[[{"1A":1}]]})", "<A></A>"},
      {"empty array", R"({"1A":[]})", ""},
      {"replaced member", R"({"A":{"1B":"\u0002"},"A":2})", "<A>2</A>"},
      {"replaced value", R"({"s":"\u0003","s":"ok"})", "<s>ok</s>"},
      {"tab, line feed and carriage return", R"({"s":"\t\n\r"})", "<s>\t\n\r</s>"},
      {"U+FFFD is allowed", R"({"s":"\uFFFD"})", "<s>\xEF\xBF\xBD</s>"},
  };
  // Names and characters are judged when they are written, so a bad one in a replaced member, an
  // empty array or an inner array does no harm.
  for (const Case& c : quiet) EXPECT_EQ(body(c.json), c.xml) << c.what;
  // A text that does not parse gives the empty root, whatever came before the fault.
  EXPECT_EQ(body(R"({"1A":1,)"), "");
}

// Repeats the rule for equal names in an object with 40 different names, k0 to k39, so that the
// search for an earlier name is tested at some size.
TEST(JsonToXml, LargeObjectsFindEqualNamesToo) {
  std::string json = "{";
  std::string want;
  for (int i = 0; i < 40; ++i) {
    json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // k3 and k17 are left out here because the text added below replaces them.
    if (i != 3 && i != 17) want += "<k" + std::to_string(i) + ">" + std::to_string(i) + "</k" + std::to_string(i) + ">";
  }
  // k3 comes twice more and ends as "y" in the last place. k17 ends as an empty array and so gives
  // no element.
  json += R"("k3":"x","k17":[],"k3":"y"})";
  want += "<k3>y</k3>";
  EXPECT_EQ(body(json), want);
}

// Reading starts where the stream stands. From position 0 the two leading letters would make the
// text unparsable and give the empty root.
TEST(JsonToXml, ReadsFromTheStreamPosition) {
  TMemoryStream s;
  s.Assign(R"(xx{"A":1})");
  s.SetPosition(2);
  EXPECT_EQ(JsonStreamToUTF8XMLString(s, "R"), std::string(kDecl) + "<R><A>1</A></R>");
}

}  // namespace
}  // namespace lumo
