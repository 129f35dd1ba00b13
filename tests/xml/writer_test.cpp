// The writer's bytes, its refusals, and the document tree's namespace rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlSax.h"
#include "platform/xml/XmlWriter.h"

using namespace lumo;
using namespace lumo::xml;

namespace {

// The writer appends to out, so out is returned after Finish, which also closes elements that f
// left open. An exception from f or from Finish passes to the caller, which the refusal tests rely
// on.
std::string write(const WriterOptions& o, const std::function<void(XmlWriter&)>& f) {
  std::string out;
  XmlWriter w(out, o);
  f(w);
  w.Finish();
  return out;
}

WriterOptions opts(const char* enc, bool decl, bool bom) {
  WriterOptions o;
  o.encoding = enc;
  o.declaration = decl;
  o.byteOrderMark = bom;
  return o;
}

// The text is U+00E9 given as UTF-8, so one sample shows each target: C3 A9 in UTF-8, E9 00 in
// UTF-16, E9 in Latin-1 and a character reference in US-ASCII. The empty c must collapse to a
// single tag.
void sample(XmlWriter& w) {
  w.StartElement("a");
  w.Attribute("k", "v");
  w.StartElement("b");
  w.Text("\xC3\xA9");
  w.EndElement();
  w.StartElement("c");
  w.EndElement();
  w.EndElement();
}

}  // namespace

TEST(XmlWriter, DeclarationEncodingAndByteOrderMark) {
  const std::string body = "<a k=\"v\"><b>\xC3\xA9</b><c/></a>";
  const std::string decl8 = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  // Widens each byte to one little-endian unit, which is right for code points up to U+00FF.
  // Expected UTF-16 text therefore spells the letter as \xE9, not as its two UTF-8 bytes.
  auto le = [](std::string_view s) {
    std::string o;
    for (unsigned char c : s) o += static_cast<char>(c), o += '\0';
    return o;
  };
  // The label repeats the caller's spelling, UTF-16 is little-endian with or without the mark, and
  // a mark requested for Latin-1 is not written.
  struct Case {
    WriterOptions o;
    std::string want;
  } cases[] = {
      {opts("UTF-8", true, false), decl8 + body},
      {opts("UTF-8", false, false), body},
      {opts("UTF-8", true, true), "\xEF\xBB\xBF" + decl8 + body},
      {opts("utf-8", true, false),
       "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>" + body},
      {opts("UTF-16", true, true),
       "\xFF\xFE" + le("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>"
                       "<a k=\"v\"><b>\xE9</b><c/></a>")},
      {opts("UTF-16", false, false), le("<a k=\"v\"><b>\xE9</b><c/></a>")},
      {opts("ISO-8859-1", false, true), "<a k=\"v\"><b>\xE9</b><c/></a>"},
      {opts("US-ASCII", false, false), "<a k=\"v\"><b>&#233;</b><c/></a>"},
  };
  for (auto& c : cases) EXPECT_EQ(write(c.o, sample), c.want) << c.o.encoding;
  EXPECT_THROW(write(opts("EBCDIC", true, false), sample), EXmlWriteError);
}

TEST(XmlWriter, Utf16CarriesCharactersBeyondTheBasicPlane) {
  std::string out = write(opts("UTF-16", false, false), [](XmlWriter& w) {
    w.StartElement("a");
    w.Text("\xF0\x9F\x98\x80");  // U+1F600
    w.EndElement();
  });
  // Three units of "<a>" fill bytes 0 to 5, so the text starts at 6. U+1F600 less 0x10000 is
  // 0xF600, giving the surrogates D83D and DE00, low byte first. The explicit length keeps the
  // zero byte in the expected string.
  EXPECT_EQ(out.substr(6, 4), std::string("\x3D\xD8\x00\xDE", 4));
}

TEST(XmlWriter, EscapesTextAndAttributesSoTheyReadBackUnchanged) {
  const std::string value = "a&b<c>d\"e'f\tg\nh\ri]]>";
  std::string out = write(opts("UTF-8", false, false), [&](XmlWriter& w) {
    w.StartElement("r");
    w.Attribute("v", value);
    w.Text(value);
    w.EndElement();
  });
  // A parser turns a literal tab or newline in an attribute into a space, and a literal carriage
  // return in text into a newline, so those go out as references. Escaping > keeps "]]>" out of
  // the text, where XML forbids it.
  EXPECT_EQ(out,
            "<r v=\"a&amp;b&lt;c&gt;d&quot;e'f&#9;g&#10;h&#13;i]]&gt;\">"
            "a&amp;b&lt;c&gt;d\"e'f\tg\nh&#13;i]]&gt;</r>");
  // Text is appended because a reader may deliver it in several pieces. Reading a[0] needs an
  // attribute on every element, which the single r satisfies.
  struct Back : SaxHandler {
    std::string attr, text;
    void StartElement(std::string_view, std::string_view, std::string_view,
                      std::span<const SaxNamespace>, std::span<const SaxAttribute> a) override {
      attr = a[0].value;
    }
    void EndElement(std::string_view, std::string_view, std::string_view) override {}
    void Characters(std::string_view t) override { text += t; }
  } back;
  SaxReader(back).Parse(std::string_view(out));
  EXPECT_EQ(back.attr, value);
  EXPECT_EQ(back.text, value);
}

TEST(XmlWriter, CharactersXmlForbidsFailTheWrite) {
  // The first entry needs its length, or the string would end before the NUL.
  const std::string bad[] = {std::string("a\0b", 3), "\x01", "\x1F", "\xEF\xBF\xBE",
                             "\xEF\xBF\xBF", "\xED\xA0\x80" /* lone surrogate */,
                             "\xC0\xAF" /* overlong */, "\xC3" /* cut short */, "\xFF"};
  // Text and attribute values are both tried, and UTF-8 output is checked too, although its input
  // bytes could be copied straight through.
  for (const auto& s : bad) {
    EXPECT_THROW(write(opts("UTF-8", false, false),
                       [&](XmlWriter& w) {
                         w.StartElement("a");
                         w.Text(s);
                       }),
                 EXmlWriteError);
    EXPECT_THROW(write(opts("UTF-16", false, false),
                       [&](XmlWriter& w) {
                         w.StartElement("a");
                         w.Attribute("x", s);
                       }),
                 EXmlWriteError);
  }
  for (std::string_view name : {"", "1a", "a b", "a<", "-x"})
    EXPECT_THROW(write(opts("UTF-8", false, false), [&](XmlWriter& w) { w.StartElement(name); }),
                 EXmlWriteError)
        << name;
  // U+20AC has no Latin-1 byte, and a name cannot hold a character reference as text can, so the
  // write has to fail.
  EXPECT_THROW(write(opts("ISO-8859-1", false, false),
                     [](XmlWriter& w) { w.StartElement("\xE2\x82\xAC"); }),
               EXmlWriteError);
}

TEST(XmlWriter, StreamIsCutWhereTheDocumentEnds) {
  TMemoryStream s;
  // The old content is longer than the four bytes written, so its tail would remain after "<a/>"
  // if the stream were not cut.
  s.Assign("a much longer stale content than the new document");
  s.SetPosition(0);
  XmlWriter w(s, opts("UTF-8", false, false));
  w.StartElement("a");
  w.Finish();
  EXPECT_EQ(s.ToString(), "<a/>");
  EXPECT_EQ(s.Position(), 4);
}

TEST(XmlDom, NamespaceIsDeclaredWhereItChanges) {
  Document doc;
  Node* root = doc.CreateElement("Root", "urn:a");
  doc.AppendChild(root);
  Node* same = doc.CreateElement("Same", "urn:a");
  root->AppendChild(same);
  same->SetText("1");
  Node* other = doc.CreateElement("Other", "urn:b");
  root->AppendChild(other);
  Node* inner = doc.CreateElement("Inner", "urn:b");
  other->AppendChild(inner);
  // An element without a namespace under urn:b needs xmlns="" or it would inherit urn:b. Back, a
  // child of Root, is outside the scope of Other's declaration and needs none.
  Node* none = doc.CreateElement("None", "");
  other->AppendChild(none);
  Node* back = doc.CreateElement("Back", "urn:a");
  root->AppendChild(back);
  back->SetAttribute("at", "x");
  // Setting the same name again replaces the value, as a start tag may not repeat an attribute.
  back->SetAttribute("at", "y");
  std::string out;
  XmlWriter w(out, opts("UTF-8", false, false));
  Serialize(doc, w);
  EXPECT_EQ(out,
            "<Root xmlns=\"urn:a\"><Same>1</Same><Other xmlns=\"urn:b\"><Inner/>"
            "<None xmlns=\"\"/></Other><Back at=\"y\"/></Root>");
}

TEST(XmlDom, FragmentsAreParsedStrictlyAndTheirDocumentElementKept) {
  Document doc;
  Node* root = doc.CreateElement("Data", "urn:svc");
  doc.AppendChild(root);
  // The declaration and the comment before the root are dropped, and the returned element joins
  // the tree at AppendChild.
  Node* frag = doc.ParseFragment(
      "<?xml version=\"1.0\"?><!-- note --><xop:Include "
      "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:a&amp;b\"><i>t</i>"
      "</xop:Include>");
  ASSERT_NE(frag, nullptr);
  EXPECT_EQ(frag->LocalName(), "Include");
  EXPECT_EQ(frag->Prefix(), "xop");
  root->AppendChild(frag);
  std::string out;
  XmlWriter w(out, opts("UTF-8", false, false));
  Serialize(doc, w);
  // The i element had no namespace in the fragment, but Data's default would now reach it through
  // the prefixed parent, so xmlns="" is added. The ampersand is decoded on parsing and escaped
  // again here.
  EXPECT_EQ(out,
            "<Data xmlns=\"urn:svc\"><xop:Include "
            "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:a&amp;b\">"
            "<i xmlns=\"\">t</i></xop:Include></Data>");
  for (std::string_view bad : {"", "text only", "<a>", "<!DOCTYPE a><a/>", "<a/><b/>"})
    EXPECT_THROW(doc.ParseFragment(bad), EXmlError) << bad;
}
