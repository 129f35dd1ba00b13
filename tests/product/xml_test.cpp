// Product and ProductMeta objects written as XML and read back: attributes, the underscored
// names, inherited elements, element order and nested trees.
#include <gtest/gtest.h>

#include <string>

#include "api1/services/eBayProductAPI.h"
#include "api1/services/eBayProductMetaAPI.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

// The text between the root's start tag and its end tag.
std::string Inner(const std::string& doc, std::string_view root) {
  // The start tag is matched whole, so a root written with attributes or a namespace declaration
  // is not found. Taking the first start tag and the last end tag keeps an inner element of the
  // same name inside the result.
  const std::string open = "<" + std::string(root) + ">";
  const std::string close = "</" + std::string(root) + ">";
  const auto a = doc.find(open);
  const auto b = doc.rfind(close);
  // A missing tag gives a text that equals none of the expected contents and carries the whole
  // document, so the failed comparison shows what was written.
  if (a == std::string::npos || b == std::string::npos) return "(no root " + std::string(root) + ") " + doc;
  // With root r around the text ab, the start tag is at 0 and 3 long and the end tag is at 5, so 5
  // - 0 - 3 = 2 characters are taken.
  return doc.substr(a + open.size(), b - a - open.size());
}

// The inner text is pasted in without escaping, so callers pass ready markup.
std::string Doc(std::string_view root, std::string_view inner) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + std::string(root) + ">" +
         std::string(inner) + "</" + std::string(root) + ">";
}

// T must be the concrete class, because the second object is built from it directly. Writing and
// reading are checked together, so a mistake made alike in both directions can pass here; the
// tests that compare literal text cover that.
template <class T>
void ExpectRoundTrip(const T& o, std::string_view root) {
  const std::string text = o.ToUnicodeString(root, true, false);
  T again(nullptr);
  again.FromUnicodeString(text);
  EXPECT_EQ(test::Dump(again), test::Dump(o));
}

TEST(ProductXml, ErrorParameterNameIsAnAttributeAndTheTextItsContent) {
  TeBayP_ErrorData e(nullptr);
  TeBayP_ErrorParameter* p = e.parameter()->New();
  p->SetW3CValue("123");
  p->_name()->SetW3CValue("categoryId");
  // Set last but expected first in the text: the class fixes the element order, not the order of
  // these calls.
  e.errorId()->SetW3CValue("28");
  const std::string text = e.ToUnicodeString("error", true, false);
  EXPECT_EQ(Inner(text, "error"), "<errorId>28</errorId><parameter name=\"categoryId\">123</parameter>");

  TeBayP_ErrorData back(nullptr);
  back.FromUnicodeString(text);
  // ASSERT ends the test on a wrong count, since the lines below fetch item 0.
  ASSERT_EQ(back.parameter()->Count(), 1);
  EXPECT_EQ(back.parameter()->Get(0)->GetW3CValue(), "123");
  EXPECT_EQ(back.parameter()->Get(0)->_name()->GetW3CValue(), "categoryId");
}

TEST(ProductXml, TypeOfAProductIsTheElementType) {
  TeBayP_Product p(nullptr);
  // The accessor has a leading underscore and the element has none. It is also set first yet
  // written second.
  p._type()->SetW3CValue("Member");
  p.compatibilityCount()->SetW3CValue("4");
  EXPECT_EQ(Inner(p.ToUnicodeString("product", true, false), "product"),
            "<compatibilityCount>4</compatibilityCount><type>Member</type>");
  TeBayP_Product back(nullptr);
  // Read from literal text instead of the writer's output, so a wrong element name used in both
  // directions would still show.
  back.FromUnicodeString(Doc("product", "<type>Kit</type>"));
  EXPECT_EQ(back._type()->GetW3CValue(), "Kit");
}

// The call's response class adds nothing: it reads everything its misspelt parent declares.
TEST(ProductXml, CompatibilitiesResponseReadsItsParentsElements) {
  TeBayP_getProductCompatibilitiesResponse r(nullptr);
  r.FromUnicodeString(Doc(
      "getProductCompatibilitiesResponse",
      "<ack>Success</ack><version>1.4.0</version><timestamp>2014-05-11T21:55:48.635Z</timestamp>"
      "<paginationOutput><totalPages>1</totalPages><totalEntries>2</totalEntries></paginationOutput>"
      "<compatibilityDetails><productIdentifier><ePID>1</ePID></productIdentifier></compatibilityDetails>"
      "<compatibilityDetails><compatibilityCount>3</compatibilityCount>"
      "<productDetails><propertyName>Make</propertyName><value><text><value>Ford</value></text>"
      "</value></productDetails></compatibilityDetails>"));
  EXPECT_EQ(r.ack()->GetW3CValue(), "Success");
  // GetValue gives the number where GetW3CValue gives the text, so this also checks the
  // conversion.
  EXPECT_EQ(r.paginationOutput()->totalEntries()->GetValue(), 2);
  // The two compatibilityDetails elements stand side by side with no element around them; each
  // becomes one item, in document order.
  ASSERT_EQ(r.compatibilityDetails()->Count(), 2);
  EXPECT_EQ(r.compatibilityDetails()->Get(0)->ClassName(), "TeBayP_Product");
  EXPECT_EQ(r.compatibilityDetails()->Get(0)->productIdentifier()->ePID()->GetW3CValue(), "1");
  TeBayP_Product* second = r.compatibilityDetails()->Get(1);
  EXPECT_EQ(second->compatibilityCount()->GetValue(), 3);
  // productDetails and value are arrays, while text is a single object whose own value is the
  // leaf. That is why Get(0) appears twice and plain accessors follow.
  EXPECT_EQ(second->productDetails()->Get(0)->value()->Get(0)->text()->value()->GetW3CValue(), "Ford");
  ExpectRoundTrip(r, "getProductCompatibilitiesResponse");
}

TEST(ProductMetaXml, BulkResponseWritesInheritedElementsThenItsOwn) {
  TeBayPM_GetCompatibilitySearchValuesBulkResponse r(nullptr);
  // The values are set in exactly the reverse of the expected output, so the text can only match
  // if the class decides the order. The element name keeps the odd spelling of the accessor.
  r.medataDetails()->SetW3CValue("m");
  // False is a value that was set, not an absent one, so the element must still be written.
  r.treeFormat()->SetValue(false);
  r.propertyValuesTree()->propertyName()->SetW3CValue("Make");
  r.propertyValues()->New()->propertyName()->SetW3CValue("Year");
  r.metadataVersion()->SetW3CValue("v9");
  r.timestamp()->SetW3CValue("2014-05-11T22:05:10.104Z");
  r.version()->SetW3CValue("1.3.0");
  // errorMessage is a single object that holds the error array, so New is called one level down.
  r.errorMessage()->error()->New()->errorId()->SetW3CValue("1");
  r.ack()->SetW3CValue("Warning");
  EXPECT_EQ(Inner(r.ToUnicodeString("r", true, false), "r"),
            "<ack>Warning</ack><errorMessage><error><errorId>1</errorId></error></errorMessage>"
            "<version>1.3.0</version><timestamp>2014-05-11T22:05:10.104Z</timestamp>"
            "<metadataVersion>v9</metadataVersion><propertyValues><propertyName>Year</propertyName>"
            "</propertyValues><propertyValuesTree><propertyName>Make</propertyName>"
            "</propertyValuesTree><treeFormat>false</treeFormat><medataDetails>m</medataDetails>");
  ExpectRoundTrip(r, "r");
}

// Each nested element is one item of the child array one level down.
TEST(ProductMetaXml, PropertyTreesNestThreeDeep) {
  TeBayPM_getCompatibilitySearchValuesResponse r(nullptr);
  r.FromUnicodeString(Doc(
      "getCompatibilitySearchValuesResponse",
      "<ack>Success</ack><propertyValuesTree>"
      "<propertyName>Make</propertyName><value><text><value>Ford</value></text></value>"
      "<childPropertyNameValue><propertyName>Model</propertyName>"
      "<value><text><value>Focus</value></text></value>"
      "<childPropertyNameValue><propertyName>Year</propertyName>"
      "<value><number><value>2004</value></number></value></childPropertyNameValue>"
      "<childPropertyNameValue><propertyName>Year</propertyName>"
      "<value><number><value>2005</value></number></value></childPropertyNameValue>"
      "</childPropertyNameValue>"
      "<childPropertyNameValue><propertyName>Model</propertyName>"
      "<value><text><value>Fiesta</value></text></value></childPropertyNameValue>"
      "</propertyValuesTree><treeFormat>true</treeFormat>"));
  TeBayPM_PropertyNameValue* make = r.propertyValuesTree();
  // Unlike in TeBayP_Product's details, value is a single object here and is reached without Get.
  EXPECT_EQ(make->value()->text()->value()->GetW3CValue(), "Ford");
  ASSERT_EQ(make->childPropertyNameValue()->Count(), 2);
  TeBayPM_PropertyNameValue* focus = make->childPropertyNameValue()->Get(0);
  EXPECT_EQ(focus->value()->text()->value()->GetW3CValue(), "Focus");
  ASSERT_EQ(focus->childPropertyNameValue()->Count(), 2);
  // Both children are named Year, so this shows that items with the same property name stay
  // separate and keep document order.
  EXPECT_EQ(focus->childPropertyNameValue()->Get(1)->value()->number()->value()->GetW3CValue(), "2005");
  // Every level is the same class, so a leaf has the child array too: it is empty, with a count of
  // 0.
  EXPECT_EQ(focus->childPropertyNameValue()->Get(0)->childPropertyNameValue()->Count(), 0);
  EXPECT_EQ(make->childPropertyNameValue()->Get(1)->childPropertyNameValue()->Count(), 0);
  EXPECT_TRUE(r.treeFormat()->GetValue());
  ExpectRoundTrip(r, "getCompatibilitySearchValuesResponse");
}

// A closed list refuses a text while a reply is read: the whole read fails.
TEST(ProductXml, AnUnknownSeverityStopsTheRead) {
  // The refused text sits three levels below the root, and the exception must still reach the
  // caller of FromUnicodeString.
  TeBayP_GetProductDetailsResponse r(nullptr);
  EXPECT_THROW(r.FromUnicodeString(Doc("getProductDetailsResponse",
                                       "<ack>Failure</ack><errorMessage><error><severity>Fatal"
                                       "</severity></error></errorMessage>")),
               Exception);
  // ProductMeta classes keep the same rule, tried here on the category list instead of severity.
  TeBayPM_getCompatibilitySearchNamesResponse m(nullptr);
  EXPECT_THROW(m.FromUnicodeString(Doc("r", "<errorMessage><error><category>Internal</category>"
                                            "</error></errorMessage>")),
               Exception);
}

}  // namespace
}  // namespace lumo
