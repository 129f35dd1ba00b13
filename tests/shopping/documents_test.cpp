// Real Shopping messages: eBay's sample requests read into their classes and written back,
// requests the library writes checked against eBay's published schema, a recorded reply read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "api1/services/eBayShoppingAPI.h"
#include "core/model/uLUMOMSXML3.h"
#include "tests/support/Files.h"
#include "tests/support/SchemaObjects.h"
#include "tests/support/XsdValidation.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

namespace fs = std::filesystem;
using test::Join;
using test::Make;
using test::ReadFile;

const fs::path kFixtures = LUMO_FIXTURES_DIR;
const std::string kXsd = (kFixtures / "schemas" / "Shopping.xsd").string();
constexpr std::string_view kNs = "urn:ebay:apis:eBLBaseComponents";

#define LUMO_NEED_FIXTURES()                                                        \
  if (!fs::exists(kXsd))                                                            \
  GTEST_SKIP() << "fixtures folder " << kFixtures.string()                          \
               << " is absent (set LUMO_FIXTURES_DIR): real messages not checked"

// What a document says, independent of element order and layout: the root's namespace and
// name, then one "path=text" line per element with text and per attribute, sorted.
void Leaves(xmlNode* n, const std::string& path, std::vector<std::string>& out) {
  for (xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    const std::string p = path + "/" + reinterpret_cast<const char*>(c->name);
    for (xmlAttr* a = c->properties; a; a = a->next) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
      out.push_back(p + "@" + reinterpret_cast<const char*>(a->name) + "=" +
                    reinterpret_cast<const char*>(v));
      xmlFree(v);
    }
    bool elements = false;
    for (xmlNode* k = c->children; k; k = k->next) elements |= k->type == XML_ELEMENT_NODE;
    if (elements) {
      Leaves(c, p, out);
    } else {
      xmlChar* v = xmlNodeGetContent(c);
      out.push_back(p + "=" + reinterpret_cast<const char*>(v));
      xmlFree(v);
    }
  }
}

std::vector<std::string> Content(const std::string& doc) {
  std::vector<std::string> out;
  xmlDoc* d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "doc.xml", nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!d) return {"(not XML)"};
  xmlNode* root = xmlDocGetRootElement(d);
  out.push_back(std::string(root->ns ? reinterpret_cast<const char*>(root->ns->href) : "") + " " +
                reinterpret_cast<const char*>(root->name));
  Leaves(root, "", out);
  xmlFreeDoc(d);
  std::sort(out.begin() + 1, out.end());
  return out;
}

// The request as the Shopping engine writes it, for a session without a token.
std::string Written(const TXWSDLClass& request, std::string_view call) {
  TMemoryStream xml;
  TLUMOXml().ShoppingXWSDLRequestObjectToXMLRequestStream({}, request, call, xml, nullptr,
                                                          nullptr);
  return xml.ToString();
}

// eBay's samples of the calls the service model has (the samples of FindHalfProducts,
// FindPopularItems, FindPopularSearches and FindReviewsAndGuides are calls it lacks).
const char* const kCalls[] = {"FindProducts",     "GetCategoryInfo",  "GeteBayTime",
                              "GetItemStatus",    "GetMultipleItems", "GetShippingCosts",
                              "GetSingleItem",    "GetUserProfile"};

TEST(ShoppingDocuments, SampleRequestsReadIntoTheirClassesAndWriteBackTheSameContent) {
  LUMO_NEED_FIXTURES();
  for (const char* call : kCalls) {
    SCOPED_TRACE(call);
    const std::string sample =
        ReadFile(kFixtures / "requests" / (std::string("ShoppingAPI.") + call + ".xml"));
    ASSERT_FALSE(sample.empty());
    auto request = Make(std::string("TeBayS_") + call + "Request");
    TMemoryStream in;
    in.Assign(sample);
    TLUMOXml().XMLStreamToXWSDLObject(*request, in, nullptr);
    const std::string written = Written(*request, call);
    EXPECT_EQ(Content(written), Content(sample)) << written;
    const auto errors = test::ValidateXml(written, kXsd);
    EXPECT_TRUE(errors.empty()) << written << "\n" << Join(errors);

    // Read again, the written document gives the same object.
    auto again = Make(std::string("TeBayS_") + call + "Request");
    TMemoryStream back;
    back.Assign(written);
    TLUMOXml().XMLStreamToXWSDLObject(*again, back, nullptr);
    EXPECT_EQ(test::Dump(*again), test::Dump(*request));
  }

  TeBayS_GetItemStatusRequest status(nullptr);
  status.LoadFromFile((kFixtures / "requests" / "ShoppingAPI.GetItemStatus.xml").string());
  ASSERT_EQ(status.ItemID()->Count(), 3);
  EXPECT_EQ(status.ItemID()->Get(2)->GetW3CValue(), "221186444501");
  TeBayS_GetShippingCostsRequest costs(nullptr);
  costs.LoadFromFile((kFixtures / "requests" / "ShoppingAPI.GetShippingCosts.xml").string());
  EXPECT_TRUE(costs.DestinationCountryCode()->is_US());
  EXPECT_EQ(costs.QuantitySold()->GetW3CValue(), "1");
}

// Gives every value of the tree a text of its kind and every array one element, so that the
// written document holds each element the class can write, in the order it writes them.
void Fill(TXWSDLClass& o) {
  if (auto* a = dynamic_cast<TXWSDLArray*>(&o)) {
    Fill(*a->New());
    return;
  }
  for (std::size_t k = 0; k < o.childCount(); ++k) Fill(*o.child(k));
  auto* v = dynamic_cast<TXWSDLType*>(&o);
  if (!v) return;
  if (auto* e = dynamic_cast<TXWSDLEnum*>(v)) {
    v->SetW3CValue(e->EnumValues()[0]);
    return;
  }
  const TMetaClass* core = &o.ClassType();
  while (!core->name.starts_with("TXWSDL")) core = core->parent;
  const std::string_view kind = core->name;
  if (kind == "TXWSDLBoolean")
    v->SetW3CValue("true");
  else if (kind == "TXWSDLInt" || kind == "TXWSDLLong" || kind == "TXWSDLInteger")
    v->SetW3CValue("3");
  else if (kind == "TXWSDLDouble" || kind == "TXWSDLFloat")
    v->SetW3CValue("1.5");
  else if (kind == "TXWSDLDateTime")
    v->SetW3CValue("2020-03-13T18:27:59.254Z");
  else if (kind == "TXWSDLAnyURI")
    v->SetW3CValue("http://example.com/a");
  else
    v->SetW3CValue("text");
}

TEST(ShoppingDocuments, EveryRequestWrittenWholeIsValidAgainstThePublishedSchema) {
  LUMO_NEED_FIXTURES();
  for (const char* call : kCalls) {
    SCOPED_TRACE(call);
    auto request = Make(std::string("TeBayS_") + call + "Request");
    Fill(*request);
    const std::string written = Written(*request, call);
    const auto errors = test::ValidateXml(written, kXsd);
    EXPECT_TRUE(errors.empty()) << written << "\n" << Join(errors);
  }
}

TEST(ShoppingDocuments, EveryResponseWrittenWholeIsValidAgainstThePublishedSchema) {
  LUMO_NEED_FIXTURES();
  for (const char* call : kCalls) {
    SCOPED_TRACE(call);
    const std::string root = std::string(call) + "Response";
    auto response = Make("TeBayS_" + root);
    Fill(*response);
    TMemoryStream s;
    response->SaveToStream(s, root, kNs);
    // The object's own writer leaves the root in no namespace and puts its children in kNs;
    // the service's replies have the root in kNs too.
    std::string written = s.ToString();
    const std::string tag = "<" + root;
    const std::size_t at = written.find(tag);
    ASSERT_NE(at, std::string::npos) << written;
    written.insert(at + tag.size(), " xmlns=\"" + std::string(kNs) + "\"");
    const auto errors = test::ValidateXml(written, kXsd);
    EXPECT_TRUE(errors.empty()) << written << "\n" << Join(errors);
  }
}

TEST(ShoppingDocuments, RecordedReplyReadsIntoItsResponse) {
  LUMO_NEED_FIXTURES();
  TeBayS_GeteBayTimeResponse r(nullptr);
  r.LoadFromFile((kFixtures / "replies" / "Shopping.GeteBayTime.xml").string());
  EXPECT_TRUE(r.Ack()->is_Failure());
  EXPECT_EQ(r.Timestamp()->GetW3CValue(), "2020-03-13T18:27:59.254Z");
  EXPECT_EQ(r.Build()->GetW3CValue(), "E1139_CORE_APILW_19143404_R1");
  EXPECT_EQ(r.Version()->GetW3CValue(), "1139");
  ASSERT_EQ(r.Errors()->Count(), 2);
  TeBayS_ErrorType* e = r.Errors()->Get(1);
  EXPECT_EQ(e->ShortMessage()->GetW3CValue(), "Missing required version.");
  EXPECT_EQ(e->ErrorCode()->GetW3CValue(), "1.27");
  EXPECT_TRUE(e->SeverityCode()->is_Error());
  EXPECT_TRUE(e->ErrorClassification()->is_RequestError());
  EXPECT_TRUE(e->ErrorParameters()->IsNull());
}

}  // namespace
}  // namespace lumo
