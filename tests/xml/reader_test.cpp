// Reading XML into schema objects: binding rules, skipping, failures, abort, hostile input.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "XmlSchema.h"
#include "core/model/uLUMOMSXML3.h"

using namespace lumo;
using namespace lumo::xtest;

namespace {

// Each test turns a document into a stream, lets an engine fill an object from it, and then checks
// the values, what stayed null and the diagnostics. The debug hook set in SetUp collects one line
// for each reported element in lines and can also raise an abort flag in the middle of a read. The
// helper read uses a new engine for each call, so tests about state kept between reads hold their
// own. Expected errors are compared as text through failure.
class Reader : public ::testing::Test {
protected:
  void SetUp() override {
    registerXmlSchema();
    SetLUMODebugOutput([this](std::string_view t) {
      // Guards the list if the hook is called from more than one thread. The tests look at it
      // without the lock, after the read has returned.
      std::lock_guard<std::mutex> lock(m_);
      lines.emplace_back(t);
      // Makes an abort during a read repeatable: it happens at a known element instead of
      // depending on timing.
      if (abortOnLine) abortOnLine->store(true);
    });
  }
  // The hook captures the fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { SetLUMODebugOutput(nullptr); }

  void read(TXWSDLClass& obj, std::string_view doc, const std::atomic<bool>* abort = nullptr) {
    TMemoryStream s;
    s.Assign(doc);
    TLUMOXml xml;
    xml.XMLStreamToXWSDLObject(obj, s, abort);
  }

  std::vector<std::string> lines;
  // Null means no abort. Otherwise it points to a flag owned by the test, which must outlive the
  // read.
  std::atomic<bool>* abortOnLine = nullptr;

private:
  std::mutex m_;
};

const char kFailed[] = "XMLStreamToXWSDLObject : SAX Parsing Exception";

// Gives an empty string when nothing is raised, so comparing with the expected message also fails
// if the error is missing.
std::string failure(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST_F(Reader, BindsElementsAndAttributesByNameIgnoringCaseAndNamespace) {
  TX_ItemType item(nullptr);
  read(item,
       "<Whatever xmlns=\"urn:x\" xmlns:p=\"urn:p\" LANG=\"en\">"
       "<TITLE>first</TITLE><p:Title> second </p:Title>"
       "<ItemID>1</ItemID><itemid>2</itemid>"
       "<TYPE>t</TYPE><name>n</name><x>unmatched</x>"
       "<Price currencyID=\"EUR\" other=\"ignored\">2.5</Price>"
       "<Part ID=\"7\"><Value>v</Value></Part>"
       "<Parts><Value>a</Value></Parts><Parts id=\"b\"/>"
       "<Picture>aGk=</Picture></Whatever>");
  EXPECT_EQ(item.lang()->GetValue(), "en");
  EXPECT_EQ(item.Title()->GetValue(), "second");  // the last one wins, trimmed
  ASSERT_EQ(item.ItemID()->Count(), 2);
  EXPECT_EQ(item.ItemID()->Get(1)->GetValue(), "2");
  EXPECT_EQ(item._type()->GetValue(), "t");
  EXPECT_EQ(item._Name()->GetValue(), "n");
  EXPECT_TRUE(item.__x()->IsNull());  // only the seven known names take an underscore
  EXPECT_EQ(item.Price()->GetValue(), 2.5);
  EXPECT_EQ(item.Price()->currencyID()->GetValue(), "EUR");
  EXPECT_EQ(item.Part()->id()->GetValue(), "7");
  EXPECT_EQ(item.Part()->Value()->GetValue(), "v");
  ASSERT_EQ(item.Parts()->Count(), 2);
  // An element with only an attribute still counts as an array item.
  EXPECT_EQ(item.Parts()->Get(1)->id()->GetValue(), "b");
  EXPECT_EQ(item.Picture()->Value().ToString(), "hi");
  // Exactly one line: the unknown element x is reported, while the unknown attribute on Price is
  // ignored silently.
  EXPECT_EQ(lines, std::vector<std::string>{"LUMO: XML TAG Invalid : x"});
  EXPECT_TRUE(item.Xmlns().empty());  // namespace declarations are not attributes
}

TEST_F(Reader, EmptyElementsStayNullBlankTextIsSetAndEmpty) {
  TX_ItemType item(nullptr);
  read(item, "<I><Title></Title><_x/><type> \t\n </type><Part><Value/></Part></I>");
  EXPECT_TRUE(item.Title()->IsNull());
  EXPECT_FALSE(item._type()->IsNull());
  // The white space is trimmed away, but the text was there, so the value is set to an empty
  // string instead of staying null.
  EXPECT_EQ(item._type()->GetValue(), "");
  // Its only element is empty and therefore null, which leaves the record null although its tag
  // was present.
  EXPECT_TRUE(item.Part()->IsNull());
}

TEST_F(Reader, UnknownElementsAreSkippedWithTheirWholeSubtree) {
  TX_ItemType item(nullptr);
  // The inner Extra has the same name as the skipped element, so the skip has to follow the depth;
  // stopping at the first closing Extra would bind the second Title. Text after a skipped child
  // still belongs to the outer element, as in Value and Picture.
  read(item,
       "<I><Extra><Title>no</Title><Extra><Extra/></Extra><Title>no</Title></Extra>"
       "<Title>yes</Title><Part><Value><Value>nested</Value>v</Value></Part>"
       "<Picture><Value>not a property</Value>aGk=</Picture></I>");
  EXPECT_EQ(item.Title()->GetValue(), "yes");
  EXPECT_EQ(item.Part()->Value()->GetValue(), "v");
  EXPECT_EQ(item.Picture()->Value().ToString(), "hi");
  // Only the outermost skipped element is reported: Extra appears once although it contains two
  // more.
  EXPECT_EQ(lines, (std::vector<std::string>{"LUMO: XML TAG Invalid : Extra",
                                             "LUMO: XML TAG Invalid : Value",
                                             "LUMO: XML TAG Invalid : Value"}));
}

// The reader keeps each name's binding; thousands of unknown names make it grow and start over,
// and the names known before and after still bind.
TEST_F(Reader, ManyDistinctNamesDoNotDisturbTheBindings) {
  std::string doc = "<I lang=\"en\"><Title>a</Title>";
  // 20,000 names, 200 to a tag: a tag may not carry more than the reader's bound.
  for (int t = 0; t < 100; ++t) {
    doc += "<Part";
    // The names run from x0 to x19999 without repeats, so each one is new to the reader.
    for (int i = 0; i < 200; ++i) doc += " x" + std::to_string(200 * t + i) + "=\"\"";
    doc += "/>";
  }
  for (int i = 0; i < 300; ++i) doc += "<u" + std::to_string(i) + "/>";
  // Title was bound before the flood of names, while Value and ItemID appear here for the first
  // time, so both old and new bindings are tried.
  doc += "<Part id=\"p\"><Value>v</Value></Part><Title>b</Title><ItemID>1</ItemID><ItemID>2</ItemID></I>";
  TX_ItemType item(nullptr);
  read(item, doc);
  EXPECT_EQ(item.lang()->GetValue(), "en");
  EXPECT_EQ(item.Title()->GetValue(), "b");
  EXPECT_EQ(item.Part()->id()->GetValue(), "p");
  EXPECT_EQ(item.Part()->Value()->GetValue(), "v");
  ASSERT_EQ(item.ItemID()->Count(), 2);
  EXPECT_EQ(item.ItemID()->Get(1)->GetValue(), "2");
  // One line for each of the 300 unknown elements and none for the 20,000 unknown attributes.
  EXPECT_EQ(lines.size(), 300u);
}

TEST_F(Reader, ARootOfAnyNameBindsTheObjectEvenASimpleValue) {
  TX_string s(nullptr);
  read(s, "<Anything>text</Anything>");
  EXPECT_EQ(s.GetValue(), "text");
  TX_AmountType a(nullptr);
  read(a, "<A currencyID=\"USD\">3</A>");
  EXPECT_EQ(a.GetValue(), 3.0);
  EXPECT_EQ(a.currencyID()->GetValue(), "USD");
}

TEST_F(Reader, FailuresRaiseTheReadersMessageAndKeepWhatWasRead) {
  struct Case {
    const char* name;
    std::string doc;
  } cases[] = {
      {"closed code list", "<I><Title>t</Title><Measure>Imperial</Measure><_x>x</_x></I>"},
      {"malformed", "<I><Title>t</Title><Measure></I>"},
      {"truncated", "<I><Title>t</Title><Part>"},
      {"DOCTYPE", "<!DOCTYPE I><I><Title>t</Title></I>"},
      {"invalid base64", "<I><Title>t</Title><Picture>!!!</Picture></I>"},
  };
  for (auto& c : cases) {
    TX_ItemType item(nullptr);
    // Must be null afterwards in each case: the object is cleared before parsing, even if the
    // document then fails at its very beginning.
    item.lang()->SetValue("cleared first");
    EXPECT_EQ(failure([&] { read(item, c.doc); }), kFailed) << c.name;
    EXPECT_TRUE(item.lang()->IsNull()) << c.name;
    // A DOCTYPE fails ahead of the root, so Title is never reached. In the other cases Title was
    // read before the error and is kept.
    if (std::string(c.name) != "DOCTYPE") {
      EXPECT_EQ(item.Title()->GetValue(), "t") << c.name;
    }
    EXPECT_TRUE(item.__x()->IsNull()) << c.name;  // nothing after the failure
  }
  TX_ItemType item(nullptr);
  TLUMOXml xml;
  // Reading from text reports its own message, different from the one for streams.
  EXPECT_EQ(failure([&] { xml.XWSDLObjectFromWideString(item, "<I>"); }),
            "ObjectFromXMLStream : SAX Parsing Exception");
  // A stream positioned after its content holds no document.
  TMemoryStream s;
  s.Assign("<I/>");
  // Nothing is left to read from here, and that is an error, not an empty object.
  s.Seek(0, TSeekOrigin::soEnd);
  EXPECT_EQ(failure([&] { xml.XMLStreamToXWSDLObject(item, s, nullptr); }), kFailed);
}

TEST_F(Reader, ReadingStartsAtTheStreamsPosition) {
  TMemoryStream s;
  s.Assign("junk<I><Title>t</Title></I>");
  // Skips the four bytes of junk, which would make the document malformed if reading began at 0.
  s.SetPosition(4);
  TX_ItemType item(nullptr);
  TLUMOXml xml;
  xml.XMLStreamToXWSDLObject(item, s, nullptr);
  EXPECT_EQ(item.Title()->GetValue(), "t");
}

TEST_F(Reader, AbortBeforeLeavesTheObjectAbortDuringStopsQuietly) {
  TX_ItemType item(nullptr);
  item.Title()->SetValue("kept");
  std::atomic<bool> abort{true};
  EXPECT_NO_THROW(read(item, "<I><Title>new</Title></I>", &abort));
  // With the flag already set the read does not even clear the object, unlike a read that starts
  // and then fails.
  EXPECT_EQ(item.Title()->GetValue(), "kept");

  // The diagnostic of the unknown element sets the flag: the next start tag stops the read.
  abort = false;
  abortOnLine = &abort;
  // Title is bound, Unknown raises the flag through the hook, and the start tag of _x ends the
  // read. The unclosed Broken element after it is never reported as an error.
  EXPECT_NO_THROW(read(item, "<I><Title>new</Title><Unknown/><_x>no</_x><Broken></I>", &abort));
  EXPECT_EQ(item.Title()->GetValue(), "new");
  EXPECT_TRUE(item.__x()->IsNull());
}

TEST_F(Reader, OneEngineReadsAgainAfterAFailureInsideASkippedElement) {
  TLUMOXml xml;
  TX_ItemType item(nullptr);
  TMemoryStream bad;
  // Ends while the reader is skipping. If that state were kept, the next document would be skipped
  // as well and Title would stay null.
  bad.Assign("<I><Unknown><deeper>");
  EXPECT_THROW(xml.XMLStreamToXWSDLObject(item, bad, nullptr), Exception);
  TMemoryStream good;
  good.Assign("<I><Title>t</Title></I>");
  xml.XMLStreamToXWSDLObject(item, good, nullptr);
  EXPECT_EQ(item.Title()->GetValue(), "t");
  // An earlier abort flag does not reach a text read.
  std::atomic<bool> abort{false};
  TMemoryStream s;
  s.Assign("<I/>");
  xml.XMLStreamToXWSDLObject(item, s, &abort);
  // Raised only after the read that was given the flag has finished, so an engine that held on to
  // it would stop the next read.
  abort = true;
  xml.XWSDLObjectFromWideString(item, "<I><Title>u</Title></I>");
  EXPECT_EQ(item.Title()->GetValue(), "u");
}

// An engine takes the class entries of its earlier reads again: nothing bound in one class
// reaches the class that takes its entry next.
TEST_F(Reader, OneEngineReadsDocumentsOfOtherClassesInTurn) {
  TLUMOXml xml;
  // Unlike the fixture's read, this keeps using one engine, which is what the test is about.
  auto readWith = [&](TXWSDLClass& obj, std::string_view doc) {
    TMemoryStream s;
    s.Assign(doc);
    xml.XMLStreamToXWSDLObject(obj, s, nullptr);
  };
  TX_ItemType item(nullptr);
  readWith(item, "<I lang=\"en\"><Title>a</Title><Parts><Value>p1</Value></Parts></I>");
  EXPECT_EQ(item.Title()->GetValue(), "a");
  TX_PartType part(nullptr);
  // Title and lang are known to the item class but not to this one, so a binding left from the
  // first read would show here.
  readWith(part, "<P id=\"q\"><Title>no</Title><Value>w</Value><lang>no</lang></P>");
  EXPECT_EQ(part.Value()->GetValue(), "w");
  EXPECT_EQ(part.id()->GetValue(), "q");
  readWith(item, "<I><Parts><Value>p2</Value></Parts><Parts id=\"3\"/><Title>b</Title></I>");
  EXPECT_EQ(item.Title()->GetValue(), "b");
  EXPECT_TRUE(item.lang()->IsNull());
  // Two items, not three: p1 from the first read was cleared before this document was bound.
  ASSERT_EQ(item.Parts()->Count(), 2);
  EXPECT_EQ(static_cast<TX_PartType*>(item.Parts()->Get(0))->Value()->GetValue(), "p2");
  EXPECT_EQ(static_cast<TX_PartType*>(item.Parts()->Get(1))->id()->GetValue(), "3");
}

TEST_F(Reader, HostileDocumentsFailWithTheReadersMessage) {
  std::string deep = "<I>";
  // Part has no child named Part, so from the second level on these are skipped elements. Depth
  // must end in the normal error, not in an exhausted stack.
  for (int i = 0; i < 10000; ++i) deep += "<Part>";
  std::string crowded = "<I";
  // A tag with 200 attributes is accepted in the test of many names and one with 300 is refused
  // here, so the bound lies between them.
  for (int i = 0; i < 300; ++i) crowded += " x" + std::to_string(i) + "=\"\"";
  crowded += "><Title>t</Title></I>";
  std::string cases[] = {
      crowded,
      "<!DOCTYPE I [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><I><Title>&x;</Title></I>",
      "<!DOCTYPE I [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><I><Title>&b;</Title></I>",
      deep,
      "<I><Title>&undefined;</Title></I>",
  };
  for (auto& doc : cases) {
    TX_ItemType item(nullptr);
    // Only the first 40 characters are shown on failure, since the deep document has 60,003.
    EXPECT_EQ(failure([&] { read(item, doc); }), kFailed) << doc.substr(0, 40);
    // No part of an entity's text may reach Title, and a Title behind a refused root tag may not
    // be read.
    EXPECT_TRUE(item.Title()->IsNull());
  }
}
