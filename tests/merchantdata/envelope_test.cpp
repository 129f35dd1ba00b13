// Bulk-exchange envelopes: read from eBay's sample upload file (XML and zip), written back with
// the same content, accepted by the published schema, and opened by a stock unzip.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/TempDir.h"
#include "tests/support/XsdValidation.h"
#include "api1/merchantdata/eBayMerchantDataAPI.h"
#include "platform/Streams.h"

namespace lumo {
namespace {

constexpr char kNs[] = "urn:ebay:apis:eBLBaseComponents";
const std::string kFixtures = LUMO_FIXTURES_DIR;
const std::string kSample = kFixtures + "/requests/MerchantData.AddFixedPriceItemExample.xml";
const std::string kXsd = kFixtures + "/schemas/merchantdataservice.xsd";

#define NEED_FIXTURE(path)                                                  \
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fixture missing: " << (path)

using XmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

XmlDoc Parse(const std::string& text) {
  return XmlDoc(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOBLANKS),
                &xmlFreeDoc);
}

std::string Trimmed(const xmlChar* s) {
  std::string t = s ? reinterpret_cast<const char*>(s) : "";
  const auto a = t.find_first_not_of(" \t\r\n");
  return a == std::string::npos ? "" : t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
}

// What an element holds, whatever the order of siblings and the namespace prefixes: its local
// name, its text, its attributes and its children's forms, sorted.
std::string Content(xmlNode* e) {
  std::string out = reinterpret_cast<const char*>(e->name);
  std::vector<std::string> parts;
  for (xmlAttr* a = e->properties; a; a = a->next) {
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
    parts.push_back("@" + std::string(reinterpret_cast<const char*>(a->name)) + "=" + Trimmed(v));
    xmlFree(v);
  }
  std::string text;
  for (xmlNode* c = e->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) parts.push_back(Content(c));
    if (c->type == XML_TEXT_NODE) text += Trimmed(c->content);
  }
  std::sort(parts.begin(), parts.end());
  out += "=" + text + "{";
  for (const auto& p : parts) out += p + ";";
  return out + "}";
}

std::string Saved(const TXWSDLClass& o) {
  TMemoryStream s;
  o.SaveToStream(s, "BulkDataExchangeRequests", kNs);
  return std::string(s.View());
}

TEST(MerchantDataEnvelope, SampleUploadFileReadAndWrittenBackWithTheSameContent) {
  NEED_FIXTURE(kSample);
  TeBayMD_BulkDataExchangeRequests env(nullptr);
  env.LoadFromFile(kSample);
  ASSERT_EQ(env.AddFixedPriceItemRequest()->Count(), 2);
  const TeBayMD_AddFixedPriceItemRequestType* rq = env.AddFixedPriceItemRequest()->Get(1);
  EXPECT_EQ(rq->MessageID()->GetW3CValue(), "Request 2");
  EXPECT_EQ(rq->Item()->SKU()->GetW3CValue(), "49203999082034");
  EXPECT_EQ(rq->Item()->StartPrice()->GetW3CValue(), "7.0");
  EXPECT_EQ(rq->Item()->ReturnPolicy()->RefundOption()->GetW3CValue(), "MoneyBack");
  EXPECT_EQ(env.Header()->Version()->GetW3CValue(), "663");

  const std::string written = Saved(env);
  auto a = Parse(test::ReadFile(kSample)), b = Parse(written);
  ASSERT_TRUE(a && b) << written;
  EXPECT_EQ(Content(xmlDocGetRootElement(b.get())), Content(xmlDocGetRootElement(a.get())));

  // The root is in no namespace; each element below it declares the service's default one.
  xmlNode* root = xmlDocGetRootElement(b.get());
  EXPECT_EQ(root->ns, nullptr);
  for (xmlNode* c = root->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    ASSERT_NE(c->ns, nullptr) << c->name;
    EXPECT_STREQ(reinterpret_cast<const char*>(c->ns->href), kNs);
  }

  // The zip form of the same sample reads into the same envelope.
  NEED_FIXTURE(kFixtures + "/requests/MerchantData.AddFixedPriceItemExample.gz");
  TeBayMD_BulkDataExchangeRequests zipped(nullptr);
  zipped.LoadFromZipFile(kFixtures + "/requests/MerchantData.AddFixedPriceItemExample.gz");
  EXPECT_EQ(Saved(zipped), written);
}

// What we write is what the service accepts: every request of the envelope validates as the
// schema's element of that name, in the schema's element order (the sample itself lists some
// elements out of that order, and its amounts lack the currency the schema requires).
TEST(MerchantDataEnvelope, WrittenRequestsValidateAgainstThePublishedSchema) {
  NEED_FIXTURE(kSample);
  NEED_FIXTURE(kXsd);
  TeBayMD_BulkDataExchangeRequests env(nullptr);
  env.LoadFromFile(kSample);
  for (int i = 0; i < env.AddFixedPriceItemRequest()->Count(); ++i) {
    TeBayMD_ItemType* item = env.AddFixedPriceItemRequest()->Get(i)->Item();
    item->StartPrice()->currencyID()->set_USD();
    auto* options = item->ShippingDetails()->ShippingServiceOptions();
    for (int k = 0; k < options->Count(); ++k) {
      options->Get(k)->ShippingServiceCost()->currencyID()->set_USD();
      options->Get(k)->ShippingServiceAdditionalCost()->currencyID()->set_USD();
    }
  }

  auto doc = Parse(Saved(env));
  ASSERT_TRUE(doc);
  int checked = 0;
  for (xmlNode* c = xmlDocGetRootElement(doc.get())->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || xmlStrcmp(c->name, BAD_CAST "Header") == 0) continue;
    XmlDoc one(xmlNewDoc(BAD_CAST "1.0"), &xmlFreeDoc);
    xmlDocSetRootElement(one.get(), xmlDocCopyNode(c, one.get(), 1));
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(one.get(), &mem, &size, "UTF-8");
    const std::string text(reinterpret_cast<const char*>(mem), static_cast<std::size_t>(size));
    xmlFree(mem);
    const auto errors = test::ValidateXml(text, kXsd);
    EXPECT_TRUE(errors.empty()) << errors.front() << "\n" << text;
    ++checked;
  }
  EXPECT_EQ(checked, 2);
}

TEST(MerchantDataEnvelope, LayoutRootNameAndZipEntry) {
  TeBayMD_BulkDataExchangeRequests env(nullptr);
  // A new envelope writes its root alone.
  auto empty = Parse(Saved(env));
  ASSERT_TRUE(empty);
  EXPECT_EQ(xmlFirstElementChild(xmlDocGetRootElement(empty.get())), nullptr);

  // Items come out grouped by list, in the order of the lists, whatever the order they were added.
  env.ReviseInventoryStatusRequest()->New()->MessageID()->SetW3CValue("r1");
  env.AddItemRequest()->New()->MessageID()->SetW3CValue("a1");
  env.ReviseInventoryStatusRequest()->New()->MessageID()->SetW3CValue("r2");
  auto doc = Parse(Saved(env));
  std::vector<std::string> names;
  for (xmlNode* c = xmlFirstElementChild(xmlDocGetRootElement(doc.get())); c;
       c = xmlNextElementSibling(c))
    names.push_back(reinterpret_cast<const char*>(c->name));
  EXPECT_EQ(names, (std::vector<std::string>{"AddItemRequest", "ReviseInventoryStatusRequest",
                                             "ReviseInventoryStatusRequest"}));

  // Saved with no root name: the class name, and the zip entry is that name + ".xml"; a stock
  // unzip gives back the same XML.
  test::TempDir dir;
  const std::string zip = dir / "upload.zip";
  env.SaveToZipFile(zip);
  TMemoryStream plain;
  env.SaveToStream(plain);
  EXPECT_NE(plain.View().find("<TeBayMD_BulkDataExchangeRequests>"), std::string_view::npos);
  const std::string cmd = "unzip -p '" + zip + "' TeBayMD_BulkDataExchangeRequests.xml";
  std::unique_ptr<FILE, decltype(&pclose)> p(popen(cmd.c_str(), "r"), &pclose);
  ASSERT_TRUE(p);
  std::string unzipped;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p.get())) > 0;) unzipped.append(buf, n);
  EXPECT_EQ(unzipped, plain.View());

  TeBayMD_BulkDataExchangeRequests back(nullptr);
  back.LoadFromZipFile(zip);
  EXPECT_EQ(back.ReviseInventoryStatusRequest()->Count(), 2);
  EXPECT_EQ(back.ReviseInventoryStatusRequest()->Get(1)->MessageID()->GetW3CValue(), "r2");
}

// A response envelope under another root name loads all the same.
TEST(MerchantDataEnvelope, ResponsesLoadWhateverTheRootName) {
  const std::string path = kFixtures + "/replies/MerchantData.AddFixedPriceItem.responses.xml";
  NEED_FIXTURE(path);
  TeBayMD_BulkDataExchangeResponses env(nullptr);
  env.LoadFromFile(path);
  EXPECT_EQ(env.AddFixedPriceItemResponse()->Count(), 2);
  env.FromUnicodeString(
      "<Other xmlns=\"urn:ebay:apis:eBLBaseComponents\"><AddItemResponse><ItemID>7</ItemID>"
      "</AddItemResponse><Unknown><X/></Unknown></Other>");
  ASSERT_EQ(env.AddItemResponse()->Count(), 1);
  EXPECT_EQ(env.AddItemResponse()->Get(0)->ItemID()->GetW3CValue(), "7");
  EXPECT_EQ(env.AddFixedPriceItemResponse()->Count(), 0);
}

}  // namespace
}  // namespace lumo
