// Writing schema objects: the object writer's rules, request documents of the fifteen
// services, attachments, declaration and encoding variants, failures and abort.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "XmlSchema.h"
#include "core/model/uLUMOMSXML3.h"
#include "platform/xml/XmlWriter.h"

using namespace lumo;
using namespace lumo::xtest;

namespace {

// Objects are written in two ways: on their own through ToUnicodeString and SaveToStream, or as
// request documents through the engine's service methods, which add a root, a namespace and
// credentials. The output is mostly compared byte for byte, so the order of attributes, elements
// and namespace declarations is part of what is fixed here. Table cases each fill a new object,
// because values set for one case would otherwise appear in the next. Failures and abort are
// checked on the same request path through the request helper.
class ObjectWriter : public ::testing::Test {
protected:
  void SetUp() override { registerXmlSchema(); }
  // The item's content under a root named "I", no declaration.
  static std::string text(const TXWSDLClass& o) { return o.ToUnicodeString("I", false, false); }
};

// Writes through the Trading method with the call name GetItem, so the root is GetItemRequest.
// Without a mime stream byte content is written inline as base64; with one it goes there instead.
// The caller passes the engine, so one engine can serve several requests.
std::string request(TLUMOXml& xml, const TXWSDLClass& obj, const TLUMORequestCredentials& c,
                    TStream* mime = nullptr, const std::atomic<bool>* abort = nullptr) {
  TMemoryStream out;
  xml.TradingXWSDLRequestObjectToXMLRequestStream(c, obj, "GetItem", out, mime, abort);
  return out.ToString();
}

// The declaration is followed directly by the root, with no line break between them.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

}  // namespace

TEST_F(ObjectWriter, WritesWhatIsSetAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(TX_ItemType&)> fill;
    const char* want;
  } cases[] = {
      {"nothing set", [](TX_ItemType&) {}, "<I/>"},
      {"empty text", [](TX_ItemType& i) { i.Title()->SetValue(""); }, "<I><Title/></I>"},
      {"attribute", [](TX_ItemType& i) { i.lang()->SetValue("en"); }, "<I lang=\"en\"/>"},
      {"underscores", [](TX_ItemType& i) {
         // Exactly one leading underscore is dropped from a property name: _type becomes type,
         // _Name becomes Name, and __x keeps its second one and becomes _x.
         i._type()->SetValue("t");
         i._Name()->SetValue("n");
         i.__x()->SetValue("x");
       }, "<I><type>t</type><Name>n</Name><_x>x</_x></I>"},
      {"array items are siblings", [](TX_ItemType& i) {
         i.ItemID()->New()->SetValue("1");
         i.ItemID()->New()->SetValue("2");
       }, "<I><ItemID>1</ItemID><ItemID>2</ItemID></I>"},
      {"IsEmpty writes one empty element", [](TX_ItemType& i) {
         i.ItemID()->New()->SetValue("1");
         // The flag wins over the content: the array holds an item with the value 1, but a single
         // empty element is written and the item is left out.
         i.ItemID()->SetIsEmpty(true);
       }, "<I><ItemID/></I>"},
      {"record of attributes only", [](TX_ItemType& i) { i.Part()->id()->SetValue("7"); }, "<I/>"},
      {"record with attribute", [](TX_ItemType& i) {
         // An id alone does not get Part written, as the case before shows. Once Value is set the
         // record appears, and the id comes with it.
         i.Part()->id()->SetValue("7");
         i.Part()->Value()->SetValue("v");
       }, "<I><Part id=\"7\"><Value>v</Value></Part></I>"},
      {"array of records", [](TX_ItemType& i) {
         i.Parts()->New()->Value()->SetValue("a");
         // A record added without values is still written, as an empty element, so the number of
         // items survives. A null item in an array of plain values is an error instead.
         i.Parts()->New();
       }, "<I><Parts><Value>a</Value></Parts><Parts/></I>"},
      {"simple content with attribute", [](TX_ItemType& i) {
         i.Price()->SetValue(2.5);
         i.Price()->currencyID()->SetValue("USD");
       }, "<I><Price currencyID=\"USD\">2.5</Price></I>"},
      {"escaping", [](TX_ItemType& i) {
         // Double quotes are escaped only inside attribute values; in element text they stay as
         // they are, while the less-than sign and the ampersand are replaced.
         i.Title()->SetValue("a<b & \"c\"");
         i.lang()->SetValue("x\"y");
       }, "<I lang=\"x&quot;y\"><Title>a&lt;b &amp; \"c\"</Title></I>"},
      {"byte content inline", [](TX_ItemType& i) { i.Picture()->LoadFromString("hi"); },
       "<I><Picture>aGk=</Picture></I>"},
      {"XML value", [](TX_ItemType& i) {
         // An XML value goes in as markup, not as escaped text. Its own declaration and comment
         // are dropped, because a declaration may stand only at the start of a document.
         i.Title()->SetValue("<?xml version=\"1.0\"?><!-- c --><b x=\"1\">t</b>");
         i.Title()->SetValueIsXML(true);
       }, "<I><Title><b x=\"1\">t</b></Title></I>"},
  };
  for (auto& c : cases) {
    TX_ItemType item(nullptr);
    c.fill(item);
    EXPECT_EQ(text(item), c.want) << c.name;
  }
}

TEST_F(ObjectWriter, ANamespaceHoldsForAChildAndBelowOnly) {
  TX_GetItemRequestType req(nullptr);
  req.Item()->SetXmlns("urn:other");
  req.Item()->Title()->SetValue("t");
  req.Item()->Part()->Value()->SetValue("p");
  // Set last but written first: elements come in the order of the class's children, not in the
  // order they were set.
  req.ItemID()->SetValue("1");
  TMemoryStream s;
  // The base namespace is not declared on the root here but on the children that use it. ItemID
  // therefore declares urn:base, Item declares its own urn:other, and Title and Part inherit that
  // without repeating it.
  req.SaveToStream(s, "", "urn:base", "UTF-8", false);
  EXPECT_EQ(s.ToString(), std::string(kDecl) +
                              "<TX_GetItemRequestType><ItemID xmlns=\"urn:base\">1</ItemID>"
                              "<Item xmlns=\"urn:other\"><Title>t</Title><Part><Value>p</Value>"
                              "</Part></Item></TX_GetItemRequestType>");
}

TEST_F(ObjectWriter, RequestDocumentsOfEveryService) {
  using W = void (ILUMOXml::*)(const TLUMORequestCredentials&, const TXWSDLClass&,
                               std::string_view, TStream&, TStream*, const std::atomic<bool>*);
  // Ends with a slash, so each case adds only its own tail. Trading, Shopping and MerchantData use
  // the urn namespace instead.
  const std::string soa = "http://www.ebay.com/marketplace/";
  struct Case {
    // The service methods share one signature, so the table can hold member pointers and the loop
    // can call each of them on a TLUMOXml.
    W writer;
    const char* call;
    std::string ns;
  } cases[] = {
      {&ILUMOXml::TradingXWSDLRequestObjectToXMLRequestStream, "GetItem",
       "urn:ebay:apis:eBLBaseComponents"},
      {&ILUMOXml::ShoppingXWSDLRequestObjectToXMLRequestStream, "GetSingleItem",
       "urn:ebay:apis:eBLBaseComponents"},
      {&ILUMOXml::FindingXWSDLRequestObjectToXMLRequestStream, "findItemsAdvanced",
       soa + "search/v1/services"},
      {&ILUMOXml::ProductXWSDLRequestObjectToXMLRequestStream, "findProducts",
       soa + "marketplacecatalog/v1/services"},
      {&ILUMOXml::ProductMetaXWSDLRequestObjectToXMLRequestStream, "getCompatibilitySearchNames",
       soa + "marketplacecatalog/v1/services"},
      {&ILUMOXml::BestMatchXWSDLRequestObjectToXMLRequestStream, "findBestMatchItemDetails",
       soa + "search/v1/services"},
      {&ILUMOXml::MerchandisingXWSDLRequestObjectToXMLRequestStream, "getMostWatchedItems",
       soa + "services"},
      {&ILUMOXml::MerchantDataXWSDLRequestObjectToXMLRequestStream, "AddFixedPriceItem",
       "urn:ebay:apis:eBLBaseComponents"},
      {&ILUMOXml::FeedbackXWSDLRequestObjectToXMLRequestStream, "createDSRSummaryByPeriod",
       soa + "services"},
      {&ILUMOXml::FileTransferXWSDLRequestObjectToXMLRequestStream, "uploadFile",
       soa + "services"},
      {&ILUMOXml::BulkDataXWSDLRequestObjectToXMLRequestStream, "startDownloadJob",
       soa + "services"},
      {&ILUMOXml::RCMXWSDLRequestObjectToXMLRequestStream, "getUserCases",
       soa + "resolution/v1/services"},
      {&ILUMOXml::ReturnMgtXWSDLRequestObjectToXMLRequestStream, "getUserReturns",
       soa + "returns/v1/services"},
      {&ILUMOXml::BusinessPoliciesMgtXWSDLRequestObjectToXMLRequestStream, "getSellerProfiles",
       soa + "selling/v1/services"},
      {&ILUMOXml::RelatedItemsMgtXWSDLRequestObjectToXMLRequestStream, "findBundles",
       soa + "sellerinventory/v1/services"},
  };
  TX_GetItemRequestType req(nullptr);
  req.version()->SetValue("1415");
  req.ItemID()->SetValue("42");
  // The first field is the OAuth token and the second the plain one. The first must be blank for
  // the credentials block to be written.
  TLUMORequestCredentials creds{"", "tok"};
  for (auto& c : cases) {
    TLUMOXml xml;
    TMemoryStream out;
    (xml.*c.writer)(creds, req, c.call, out, nullptr, nullptr);
    // The root is the call name with its case kept, plus a suffix: findProducts gives
    // findProductsRequest.
    std::string root = std::string(c.call) + "Request";
    // Unlike SaveToStream, a request declares its namespace on the root, ahead of the version
    // attribute. Credentials and ItemID inherit it, so no further declaration may appear.
    EXPECT_EQ(out.ToString(), std::string(kDecl) + "<" + root + " xmlns=\"" + c.ns +
                                  "\" version=\"1415\"><RequesterCredentials><eBayAuthToken>tok"
                                  "</eBayAuthToken></RequesterCredentials><ItemID>42</ItemID></" +
                                  root + ">")
        << c.call;
  }
}

// Requests go straight to the writer; a document built from the same object and written out
// gives the same bytes, namespaces, attributes and XML values included.
TEST_F(ObjectWriter, RequestsAreTheBytesOfTheirDocument) {
  const std::string ns = "urn:ebay:apis:eBLBaseComponents";
  // The reference path: it builds the root by hand, adds the object's content to the tree and then
  // serialises the tree. The credentials must be appended before the object, since the order of
  // the nodes is the order of the output.
  auto viaDocument = [&](const TXWSDLClass& obj, const TLUMORequestCredentials& c, TStream* mime) {
    TLUMOXml xml;
    xml::Document doc;
    xml::Node* root = doc.CreateElement("GetItemRequest", ns);
    doc.AppendChild(root);
    // Testing for an empty token is enough here, because the credentials used below have neither
    // an OAuth token nor a blank one.
    if (!c.Token.empty()) {
      xml::Node* creds = doc.CreateElement("RequesterCredentials", ns);
      root->AppendChild(creds);
      xml::Node* token = doc.CreateElement("eBayAuthToken", ns);
      creds->AppendChild(token);
      token->SetText(c.Token);
    }
    xml.XWSDLObjectToXMLDocument(obj, mime, doc, *root, ns, nullptr);
    TMemoryStream out;
    // With a declaration and without a byte-order mark, to match what the request method writes.
    xml.XMLDocumentToXMLStream(doc, out, true, "UTF-8", false);
    return out.ToString();
  };
  struct Case {
    const char* name;
    std::function<void(TX_GetItemRequestType&)> fill;
    // Equality alone would also hold if both paths lost the same thing, so this fragment pins down
    // what must be there.
    const char* contains;  // a part of the bytes both give
  } cases[] = {
      {"attributes of the root and below", [](TX_GetItemRequestType& r) {
         r.version()->SetValue("1415");
         r.Item()->lang()->SetValue("a\"b");
         r.Item()->Price()->SetValue(2.5);
         r.Item()->Price()->currencyID()->SetValue("USD");
         r.Item()->Part()->id()->SetValue("7");
         r.Item()->Part()->Value()->SetValue("v");
       }, " version=\"1415\"><"},
      {"a property made an attribute", [](TX_GetItemRequestType& r) {
         // Affects this one object only. Title moves into the start tag of Item while ItemID stays
         // an element.
         r.Item()->SetPropertyAsAttribute("Title");
         r.Item()->Title()->SetValue("t");
         r.Item()->ItemID()->New()->SetValue("1");
       }, "<Item Title=\"t\"><ItemID>1</ItemID></Item>"},
      {"namespaces change and come back", [](TX_GetItemRequestType& r) {
         r.Item()->SetXmlns("urn:other");
         r.Item()->Title()->SetValue("t");
         // Goes back to the request's namespace inside urn:other, so it has to be declared again
         // on ItemID although the root already has it.
         r.Item()->ItemID()->SetXmlns("urn:ebay:apis:eBLBaseComponents");
         r.Item()->ItemID()->New()->SetValue("1");
         r.Item()->Parts()->SetXmlns("urn:third");
         // An array flagged empty has no items to carry its namespace, so the single empty element
         // must do so.
         r.Item()->Parts()->SetIsEmpty(true);
         r.ItemID()->SetValue("2");
       }, "<Item xmlns=\"urn:other\">"},
      {"XML values", [](TX_GetItemRequestType& r) {
         // This fragment has no namespace of its own. Placed under the request's default namespace
         // it would take that one on, so an empty xmlns is written on its top element.
         r.Item()->Title()->SetValue("<b x=\"1\">t<c/></b>");
         r.Item()->Title()->SetValueIsXML(true);
         // This fragment brings both a prefix and a default namespace, which must apply to its own
         // elements and not to what follows.
         r.Item()->Part()->Value()->SetValue("<p:q xmlns:p=\"urn:p\" xmlns=\"urn:d\"><r/></p:q>");
         r.Item()->Part()->Value()->SetValueIsXML(true);
       }, "<b xmlns=\"\" x=\"1\">"},
      {"escaped text, arrays of records, byte content", [](TX_GetItemRequestType& r) {
         // XML parsers turn a bare carriage return into a line feed unless it is written as a
         // character reference, so both paths have to treat it alike.
         r.ItemID()->SetValue("a<b&c>\r");
         r.Item()->Parts()->New()->Value()->SetValue("x");
         r.Item()->Parts()->New();
         r.Item()->Picture()->LoadFromString("JPEG");
       }, "<Parts><Value>x</Value></Parts><Parts/>"},
  };
  for (auto& c : cases) {
    // Each of the five cases runs with and without credentials and with and without an attachment
    // stream, which makes twenty comparisons.
    for (const TLUMORequestCredentials& creds :
         {TLUMORequestCredentials{"", "tok"}, TLUMORequestCredentials{}}) {
      for (bool withMime : {false, true}) {
        TX_GetItemRequestType req(nullptr);
        c.fill(req);
        TMemoryStream mime, mimeDoc;
        TLUMOXml xml;
        const std::string direct = request(xml, req, creds, withMime ? &mime : nullptr);
        EXPECT_EQ(direct, viaDocument(req, creds, withMime ? &mimeDoc : nullptr)) << c.name;
        // For cases without byte content both attachment streams are empty, so this compares real
        // bytes only in the last case.
        EXPECT_EQ(mime.ToString(), mimeDoc.ToString()) << c.name;
        EXPECT_NE(direct.find(c.contains), std::string::npos) << c.name << ": " << direct;
      }
    }
  }
}

TEST_F(ObjectWriter, CredentialsComeFirstExactlyWithATokenAndNoOAuth) {
  // The block is written when the OAuth token is blank and the plain token is not. Blank means
  // empty or only white space: spaces and a tab count as no OAuth token, and a token of space,
  // carriage return and line feed counts as none.
  struct Case {
    const char* oauth;
    const char* token;
    bool present;
  } cases[] = {{"", "tok", true},       {"  \t", " tok ", true}, {"oauth", "tok", false},
               {"", "", false},         {"", " \r\n ", false},   {"x", "", false}};
  TX_GetItemRequestType req(nullptr);
  req.ItemID()->SetValue("1");
  for (auto& c : cases) {
    TLUMOXml xml;
    std::string doc = request(xml, req, {c.oauth, c.token});
    // The token is expected exactly as given: " tok " keeps its spaces, although white space is
    // ignored when deciding whether to write it. Ending the pattern with the ItemID tag checks
    // that the block comes directly before the object's content.
    std::string creds = std::string("<RequesterCredentials><eBayAuthToken>") + c.token +
                        "</eBayAuthToken></RequesterCredentials><ItemID>";
    EXPECT_EQ(doc.find(creds) != std::string::npos, c.present) << '"' << c.token << '"';
    // Also rules out a block in some other form when none should be there.
    EXPECT_EQ(doc.find("RequesterCredentials") != std::string::npos, c.present);
  }
}

TEST_F(ObjectWriter, ByteContentGoesToTheAttachmentStreamCutToItsBytes) {
  TX_GetItemRequestType req(nullptr);
  req.Item()->Picture()->LoadFromString("JPEGDATA");
  TMemoryStream mime;
  // Longer than the eight bytes written next, so a stream that was only overwritten would keep a
  // tail of this text.
  mime.Assign("stale bytes of an earlier, longer attachment");
  TLUMOXml xml;
  std::string doc = request(xml, req, {}, &mime);
  // Picture stays in the document as an empty element while its bytes go to the attachment.
  EXPECT_EQ(doc, std::string(kDecl) +
                     "<GetItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\"><Item><Picture/>"
                     "</Item></GetItemRequest>");
  EXPECT_EQ(mime.ToString(), "JPEGDATA");
  // Without byte content the attachment stream ends up empty.
  req.Item()->Picture()->Clear();
  req.ItemID()->SetValue("1");
  request(xml, req, {}, &mime);
  // The eight bytes of the previous request must be gone, or they would be taken for this
  // request's attachment.
  EXPECT_EQ(mime.Size(), 0);
}

TEST_F(ObjectWriter, FailuresRaiseTheWritersMessage) {
  TLUMOXml xml;
  TX_GetItemRequestType req(nullptr);
  req.Item()->ItemID()->New();  // a null item of an array of values
  try {
    request(xml, req, {});
    FAIL();
  } catch (const Exception& e) {
    // The message names the step that writes the object's content, not the service method that was
    // called.
    EXPECT_STREQ(e.what(), "XWSDLObjectToXMLDocument : SAX Parsing Exception");
  }
  TX_GetItemRequestType bad(nullptr);
  bad.Item()->Title()->SetValue("<b>");
  bad.Item()->Title()->SetValueIsXML(true);
  // Setting the unclosed fragment raises nothing; it is parsed only when the request is written.
  EXPECT_THROW(request(xml, bad, {}), Exception);
  // Two byte-content values cannot share one attachment part.
  TX_GetItemRequestType two(nullptr);
  two.Item()->Files()->New()->LoadFromString("a");
  two.Item()->Files()->New()->LoadFromString("b");
  TMemoryStream mime;
  EXPECT_THROW(request(xml, two, {}, &mime), Exception);
  // Without an attachment stream both are written inline.
  EXPECT_NE(request(xml, two, {}).find("<Files>YQ==</Files><Files>Yg==</Files>"),
            std::string::npos);
}

TEST_F(ObjectWriter, CharactersXmlForbidsFailTheWrite) {
  TX_ItemType item(nullptr);
  // The bell character is outside the set XML 1.0 allows, and a character reference to it is not
  // allowed either, so there is no way to write it.
  item.Title()->SetValue("be\x07ll");
  EXPECT_THROW(item.ToUnicodeString("", true, false), xml::EXmlWriteError);
  TX_ItemType attr(nullptr);
  // These bytes are valid UTF-8 for U+FFFF, so the write fails because of the character and not
  // because of its encoding. Using lang covers attribute values as well as text.
  attr.lang()->SetValue("\xEF\xBF\xBF");
  EXPECT_THROW(attr.ToUnicodeString("", true, false), xml::EXmlWriteError);
}

TEST_F(ObjectWriter, AbortStopsWritingWithoutRaising) {
  TX_GetItemRequestType req(nullptr);
  req.ItemID()->SetValue("1");
  req.Item()->Title()->SetValue("t");
  // Set before the write begins. The root and the credentials are still written and closed, so the
  // output is well formed, but none of the object's content follows.
  std::atomic<bool> abort{true};
  TLUMOXml xml;
  EXPECT_EQ(request(xml, req, {"", "tok"}, nullptr, &abort),
            std::string(kDecl) +
                "<GetItemRequest xmlns=\"urn:ebay:apis:eBLBaseComponents\"><RequesterCredentials>"
                "<eBayAuthToken>tok</eBayAuthToken></RequesterCredentials></GetItemRequest>");
  // A failure after the flag was set is swallowed too.
  req.Item()->ItemID()->New();
  EXPECT_NO_THROW(request(xml, req, {}, nullptr, &abort));
}

TEST_F(ObjectWriter, DeclarationEncodingAndByteOrderMarkVariants) {
  TX_PartType p(nullptr);
  // The two bytes are U+00E9 in UTF-8, a character whose bytes differ in each encoding used below.
  p.Value()->SetValue("\xC3\xA9");
  const std::string body = "<P><Value>\xC3\xA9</Value></P>";
  EXPECT_EQ(p.ToUnicodeString("P", false, false), body);
  EXPECT_EQ(p.ToUnicodeString("P", true, false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + body);
  EXPECT_EQ(p.ToUnicodeString("P", false, true), "\xEF\xBB\xBF" + body);
  TMemoryStream s;
  p.SaveToStream(s, "P", "", "UTF-16", true);
  std::string bytes = s.ToString();
  ASSERT_GE(bytes.size(), 4u);
  // The length is given because the literal contains a zero byte, at which a plain conversion to
  // string would stop.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
  // In little-endian UTF-16 the accented letter is E9 00, followed by the start of the closing
  // tag. Seven bytes are compared, ending with the low byte of V.
  EXPECT_NE(bytes.find(std::string("\xE9\0<\0/\0V", 7)), std::string::npos);
  // Written from position 0, the stream cut where the document ends.
  TMemoryStream reused;
  reused.Assign(std::string(500, 'z'));
  reused.SetPosition(100);
  p.SaveToStream(reused, "P", "", "UTF-8", false);
  EXPECT_EQ(reused.ToString(), std::string(kDecl) + body);
}

TEST_F(ObjectWriter, SerialiserReencodesAndDropsComments) {
  TLUMOXml xml;
  TMemoryStream from, to;
  // The input is in ISO-8859-1, where E9 alone is the accented letter. It also holds a comment, a
  // CDATA section, a prefix and a processing instruction; only the comment is lost, and the CDATA
  // content comes out as escaped text.
  from.Assign(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!-- c --><a:r xmlns:a=\"urn:a\" "
      "xmlns=\"urn:d\" k=\"v\"><b><![CDATA[x<y]]></b>\xE9<?pi d?></a:r>");
  EXPECT_TRUE(xml.XMLStreamToXMLStream(from, to, false, "UTF-8", false));
  EXPECT_EQ(to.ToString(),
            "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" k=\"v\"><b>x&lt;y</b>\xC3\xA9<?pi d?></a:r>");
  // The source is not rewound between the two reads, yet the whole document is expected again.
  EXPECT_EQ(xml.XMLStreamToWideString(from, true),
            std::string(kDecl) +
                "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" k=\"v\"><b>x&lt;y</b>\xC3\xA9<?pi d?></a:r>");
  // Into the stream it reads from.
  EXPECT_TRUE(xml.XMLStreamToXMLStream(to, to, false, "US-ASCII", false));
  EXPECT_EQ(to.ToString(),
            "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" k=\"v\"><b>x&lt;y</b>&#233;<?pi d?></a:r>");
  // Dumps follow the same rule as every write: from position 0, cut where the document ends.
  TMemoryStream dump;
  dump.Assign(std::string(300, 'z'));
  dump.SetPosition(120);
  xml.XMLStreamToXMLStream(from, dump, false, "UTF-8", false);
  EXPECT_EQ(dump.ToString(),
            "<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\" k=\"v\"><b>x&lt;y</b>\xC3\xA9<?pi d?></a:r>");
  TMemoryStream hostile;
  hostile.Assign("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>");
  // The external entity is refused with an exception instead of being resolved. Here the XML error
  // type itself is raised.
  EXPECT_THROW(xml.XMLStreamToXMLStream(hostile, to, true, "UTF-8", false), xml::EXmlError);
}
