// The four schema units of LumoApi2: registration, class IDs, trees, code lists, attributes,
// and how their objects are written and read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "api2/eBayBusinessPoliciesMgtAPI.h"
#include "api2/eBayRelatedItemsMgtAPI.h"
#include "api2/eBayResolutionCaseMgtAPI.h"
#include "api2/eBayReturnMgtAPI.h"
#include "core/model/uLUMOMSXML3.h"
#include "platform/Streams.h"
#include "tests/support/SchemaObjects.h"
#include "tests/trading_model/ModelWalk.h"

namespace lumo {
namespace {

struct Unit {
  const char* prefix;
  unsigned base;
  unsigned last;  // highest ID
  unsigned wrappers;
  unsigned codeLists;
  unsigned values;
  std::vector<std::string> arrays;  // registered after the named classes, in this order
};

const Unit kUnits[] = {
    {"TeBayRM_", 14000, 14191, 16, 17, 63,
     {"string", "ActivityOptionType", "ExtensionType", "ErrorParameter", "ErrorData",
      "ItemizedRefundDetailType", "MetadataCodeType", "MetaDataCodeResultType",
      "ReturnSummaryType", "ReturnResponseHistoryType", "ShipmentType", "ReturnItemType",
      "ReturnStatusInputType"}},
    {"TeBayRCM_", 18000, 18263, 16, 28, 229,
     {"ExtensionType", "AppealType", "CaseSummaryType", "CaseStatusInputType", "CaseType",
      "EBPCaseResponseHistoryType", "EBPCaseDocumentInfoType", "ErrorParameter", "ErrorData",
      "MoneyMovementDetailType", "UploadDocumentInfoType"}},
    {"TeBayBPM_", 14500, 14649, 15, 3, 77,
     {"string", "long", "token", "ExtensionType", "CategoryGroup", "ConsolidationJob",
      "ErrorParameter", "ErrorData", "ProfileType", "PaymentProfile",
      "SellerProfileResponseStatus", "ReturnPolicyProfile", "ShippingPolicyInfoService",
      "ShippingPolicyProfile"}},
    {"TeBayRIM_", 17000, 17099, 15, 3, 7,
     {"string", "long", "ExtensionType", "RelatedProductGroup", "Bundle", "BundleFilter",
      "BundleStatus", "BundleStatusMap", "ErrorParameter", "ErrorData", "RelatedProduct"}},
};

using test::Make;
using test::Registered;
using test::ThrownText;

void PrintTo(const Unit& u, std::ostream* os) { *os << u.prefix; }

class Api2Unit : public testing::TestWithParam<Unit> {};

// Loading the library registered the named classes in ID order, then the arrays that type a
// property; every ID lies in the unit's range, element classes even, arrays one above.
TEST_P(Api2Unit, LoadRegistersNamedClassesByIdThenTheUsedArrays) {
  const Unit& u = GetParam();
  const auto reg = Registered(u.prefix);
  const std::size_t named = (u.last + 1 - u.base) / 2;
  ASSERT_EQ(reg.size(), named + u.arrays.size());
  for (std::size_t k = 0; k < named; ++k) {
    ASSERT_EQ(reg[k]->id, u.base + 2 * k) << reg[k]->name;
    ASSERT_NE(reg[k]->kind, SchemaKind::Array) << reg[k]->name;
  }
  for (std::size_t k = 0; k < u.arrays.size(); ++k) {
    const ClassInfo* a = reg[named + k];
    ASSERT_EQ(a->kind, SchemaKind::Array) << a->name;
    EXPECT_EQ(a->name, u.prefix + u.arrays[k] + "_Array");
    EXPECT_EQ(a->id, a->element->id + 1u) << a->name;
    EXPECT_EQ(a->element->name, u.prefix + u.arrays[k]);
  }
  std::set<std::uint16_t> ids;
  int builtin = 0, lists = 0, values = 0;
  for (const ClassInfo* c : reg) {
    EXPECT_TRUE(ids.insert(c->id).second) << c->name;
    EXPECT_GE(c->id, u.base);
    EXPECT_LE(c->id, u.last);
    EXPECT_EQ(GetClass(c->name), c);
    builtin += c->kind == SchemaKind::Builtin;
    if (c->kind == SchemaKind::Enum) {
      ++lists;
      values += static_cast<int>(c->values.size());
      EXPECT_FALSE(c->open) << c->name << ": every list of these units is closed";
    }
  }
  EXPECT_EQ(builtin, static_cast<int>(u.wrappers));
  EXPECT_EQ(lists, static_cast<int>(u.codeLists));
  EXPECT_EQ(values, static_cast<int>(u.values));
  EXPECT_EQ(reg[0]->name, std::string(u.prefix) + "string");
  EXPECT_EQ(reg[u.wrappers - 1]->name, std::string(u.prefix) + "positiveInteger");
  EXPECT_EQ(reg[u.wrappers]->name, std::string(u.prefix) + "AckValue");
  EXPECT_EQ(GetClass(std::string(u.prefix) + "ErrorData_Enumerator"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Units, Api2Unit, testing::ValuesIn(kUnits),
                         [](const auto& info) {
                           std::string p = info.param.prefix;
                           return p.substr(5, p.size() - 6);
                         });

TEST(Api2Model, ClassIdsOfTheTables) {
  struct Row {
    const ClassInfo* cls;
    unsigned id;
  };
  const Row rows[] = {
      {&TeBayRM_string::Meta, 14000},
      {&TeBayRM_string_Array::Meta, 14001},
      {&TeBayRM_double::Meta, 14002},
      {&TeBayRM_positiveInteger::Meta, 14030},
      {&TeBayRM_AckValue::Meta, 14032},
      {&TeBayRM_EnumerationDetailType::Meta, 14034},
      {&TeBayRM_ActivityDetailType::Meta, 14036},
      {&TeBayRM_Amount::Meta, 14046},
      {&TeBayRM_GetVersionRequest_Array::Meta, 14093},
      {&TeBayRM_UserFilterType_Array::Meta, 14191},
      {&TeBayRCM_AckValue::Meta, 18032},
      {&TeBayRCM_NotificationEventType::Meta, 18180},
      {&TeBayRCM_NotificationEvent::Meta, 18182},
      {&TeBayRCM_UploadDocumentsResponse::Meta, 18262},
      {&TeBayRCM_UploadDocumentsResponse_Array::Meta, 18263},
      {&TeBayBPM_AckValue::Meta, 14530},
      {&TeBayBPM_BaseRequest::Meta, 14534},
      {&TeBayBPM_SellerProfile::Meta, 14598},
      {&TeBayBPM_PaymentProfile::Meta, 14600},
      {&TeBayBPM_ShippingRateType_Array::Meta, 14649},
      {&TeBayRIM_positiveInteger::Meta, 17028},
      {&TeBayRIM_AckValue::Meta, 17030},
      {&TeBayRIM_UpdateBundleStatusResponse::Meta, 17098},
      {&TeBayRIM_UpdateBundleStatusResponse_Array::Meta, 17099},
  };
  for (const Row& r : rows) EXPECT_EQ(r.cls->id, r.id) << r.cls->name;
  // Arrays no property uses exist too, but are not registered by name.
  EXPECT_EQ(GetClass("TeBayRM_UserFilterType_Array"), nullptr);
  EXPECT_EQ(TeBayRCM_CaseSummaryType_Array(nullptr).GetElementClassName(),
            "TeBayRCM_CaseSummaryType");
}

// A new object holds every child at once: the sizes of whole trees.
TEST(Api2Model, NewObjectsAreWholeTrees) {
  struct Row {
    const char* cls;
    std::size_t objects;
  };
  const Row rows[] = {
      {"TeBayRM_getReturnDetailResponse", 73},   {"TeBayRM_getUserReturnsRequest", 20},
      {"TeBayRM_GetVersionRequest", 2},          {"TeBayRCM_GetEBPCaseDetailResponse", 105},
      {"TeBayRCM_GetActivityOptionsResponse", 37}, {"TeBayRCM_GetUserCasesRequest", 16},
      {"TeBayBPM_AddSellerProfileRequest", 105}, {"TeBayBPM_SetSellerProfileResponse", 110},
      {"TeBayBPM_ShippingPolicyProfile", 54},    {"TeBayBPM_PaymentProfile", 22},
      {"TeBayBPM_GetVersionResponse", 7},        {"TeBayRIM_Bundle", 10},
      {"TeBayRIM_RelatedProduct", 10},           {"TeBayRIM_CreateBundlesResponse", 8},
  };
  for (const Row& r : rows) {
    auto o = Make(r.cls);
    ASSERT_TRUE(o) << r.cls;
    EXPECT_EQ(test::CountObjects(*o), r.objects) << r.cls;
    EXPECT_TRUE(o->IsNull()) << r.cls;
  }
  // The response's error list can be walked without creating anything.
  TeBayRM_GetVersionResponse resp(nullptr);
  EXPECT_EQ(resp.errorMessage()->error()->Count(), 0);
  TeBayRCM_GetUserCasesRequest req(nullptr);
  for (TXWSDLClass* c : {static_cast<TXWSDLClass*>(req.extension()),
                         static_cast<TXWSDLClass*>(req.itemFilter()),
                         static_cast<TXWSDLClass*>(req.creationDateRangeFilter()),
                         static_cast<TXWSDLClass*>(req.caseTypeFilter()),
                         static_cast<TXWSDLClass*>(req.caseStatusFilter()),
                         static_cast<TXWSDLClass*>(req.paginationInput()),
                         static_cast<TXWSDLClass*>(req.sortOrder())}) {
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->IsNull()) << c->ClassName();
  }
}

TEST(Api2Model, ArraysMakeTheirElementsByName) {
  TeBayRM_ReturnSummaryType_Array returns(nullptr);
  TeBayRM_ReturnSummaryType* r = returns.New();
  EXPECT_EQ(r->ClassName(), "TeBayRM_ReturnSummaryType");
  EXPECT_EQ(returns.Last(), r);
  TeBayRIM_Bundle_Array bundles(nullptr);
  EXPECT_EQ(test::CountObjects(*bundles.New()), 10u);
  TeBayBPM_PaymentProfile_Array profiles(nullptr);
  EXPECT_EQ(test::CountObjects(*profiles.New()), 22u);
  int walked = 0;
  TeBayRIM_Bundle_Array empty(nullptr);
  for (auto e = empty.GetEnumerator(); e.MoveNext();) ++walked;
  EXPECT_EQ(walked, 0);
  empty.Insert(7, std::make_unique<TeBayRIM_Bundle>(nullptr));
  EXPECT_EQ(empty.Count(), 1);
}

// Closed lists accept exactly their own table's texts, each list checking its own table.
TEST(Api2Model, ClosedListsAcceptOnlyTheirTables) {
  struct Row {
    const char* cls;
    std::vector<const char*> accepted;
    std::vector<const char*> refused;
  };
  const Row rows[] = {
      {"TeBayRM_TrackingStatusType", {"DELIEVERED", "IN_TRANSIT"}, {"ITEM_DELIVERED", "DELIVERED"}},
      {"TeBayRM_ReturnStatusType", {"CLOSED", "ESCALATED"}, {"RETURN_STARTED"}},
      {"TeBayRM_ShipmentStatusType", {"OTHER"}, {"CLOSED"}},
      {"TeBayRM_CaseType", {"EBP_SNAD"}, {"ebp_snad", " OTHER"}},
      {"TeBayRCM_CaseType", {"INR", "PAYPAL_SNAD"}, {"inr", " INR", "INR "}},
      {"TeBayRCM_CaseStatusInputType", {"CLOSED", "ELIGIBLE_FOR_CREDIT"}, {"OTHER"}},
      {"TeBayRCM_PaypalINRCaseStatusType", {"CLOSED", "OTHER"}, {"ELIGIBLE_FOR_CREDIT"}},
      {"TeBayRCM_IsoCurrencyCode", {"TRY", "DEM", "JMD"}, {"RUB", "usd"}},
      {"TeBayBPM_IsoCurrencyCode", {"EUR", "RUR", "RUB", "PYG"}, {"XAU"}},
      {"TeBayBPM_ErrorSeverity", {"Warning", "Error"}, {"warning"}},
      {"TeBayRIM_DiscountTypeEnum", {"Amount", "Percentage"}, {"amount", ""}},
      {"TeBayRIM_ErrorCategory", {"System", "Application", "Request"}, {"Other"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cls);
    auto e = Make<TXWSDLEnum>(r.cls);
    ASSERT_TRUE(e);
    for (const char* v : r.accepted) {
      e->SetW3CValue(v);
      EXPECT_EQ(e->GetW3CValue(), v);
    }
    const std::string kept = e->GetW3CValue();
    for (const char* v : r.refused) {
      EXPECT_EQ(ThrownText([&] { e->SetW3CValue(v); }),
                std::string(" Enum Value Undefined - ") + r.cls + " : " + v);
      EXPECT_EQ(e->GetW3CValue(), kept);
    }
    auto fresh = Make<TXWSDLEnum>(r.cls);
    EXPECT_THROW(fresh->SetW3CValue("not a value"), Exception);
    EXPECT_TRUE(fresh->IsNull()) << "a refused text leaves a null value null";
  }
  // Plain string types named like lists take any text.
  for (const char* cls : {"TeBayRM_AckValue", "TeBayRCM_CaseUserRoleType", "TeBayBPM_ProfileType",
                          "TeBayRIM_BundleStatusEnum", "TeBayRIM_BundleDetailEnum"}) {
    auto v = Make<TXWSDLType>(cls);
    ASSERT_TRUE(v) << cls;
    EXPECT_EQ(dynamic_cast<TXWSDLEnum*>(v.get()), nullptr) << cls;
    v->SetW3CValue("PartialFailure");
    v->SetW3CValue("");
    EXPECT_FALSE(v->IsNull()) << cls;
  }
}

TEST(Api2Model, ListAccessorsAreNamedAfterTheValues) {
  TeBayRM_TrackingStatusType t(nullptr);
  t.set_DELIEVERED();
  EXPECT_EQ(t.GetW3CValue(), "DELIEVERED");
  EXPECT_TRUE(t.is_DELIEVERED());
  EXPECT_FALSE(t.is_IN_TRANSIT());

  TeBayRCM_CaseType c(nullptr);
  EXPECT_EQ(ThrownText([&] { (void)c.is_INR(); }), "TeBayRCM_CaseType is Null");
  c.set_INR();
  EXPECT_TRUE(c.is_INR());
  EXPECT_FALSE(c.is_SNAD());

  TeBayRM_CaseType rm(nullptr);
  EXPECT_EQ(ThrownText([&] { (void)rm.is_OTHER(); }), "TeBayRM_CaseType is Null");
  rm.set_EBP_SNAD();
  EXPECT_TRUE(rm.is_EBP_SNAD());

  TeBayRCM_IsoCurrencyCode cur(nullptr);
  cur.set_TRY();
  EXPECT_TRUE(cur.is_TRY());
  TeBayBPM_ErrorSeverity sev(nullptr);
  sev.set_Warning();
  EXPECT_TRUE(sev.is_Warning());
  EXPECT_FALSE(sev.is_Error());
  TeBayRIM_DiscountTypeEnum d(nullptr);
  d.set_Amount();
  EXPECT_TRUE(d.is_Amount());
  EXPECT_FALSE(d.is_Percentage());
}

TEST(Api2Model, AttributePropertiesInDeclarationOrder) {
  struct Row {
    const char* cls;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"TeBayRCM_MoneyMovementDetailType", {"id", "parentId"}},
      {"TeBayRCM_Amount", {"currencyId"}},
      {"TeBayRCM_ErrorParameter", {"_name"}},
      {"TeBayRCM_Money", {"currencyCode"}},
      {"TeBayRCM_AppealType", {"id"}},
      {"TeBayRCM_Anonymous1Type", {"idref"}},
      {"TeBayRCM_Anonymous2Type", {"idref"}},
      {"TeBayRCM_CaseIdType", {}},
      {"TeBayRM_Amount", {"currencyId"}},
      {"TeBayRM_ErrorParameter", {"_name"}},
      {"TeBayRM_Address", {}},
      {"TeBayBPM_Amount", {"currencyId"}},
      {"TeBayBPM_CategoryGroup", {}},
      {"TeBayRIM_ErrorParameter", {"_name"}},
      {"TeBayRIM_Discount", {}},
  };
  for (const Row& r : rows) {
    auto o = Make(r.cls);
    ASSERT_TRUE(o) << r.cls;
    auto names = o->AttributeNames();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), r.names) << r.cls;
  }
}

// Each engine's writer puts its documents in the service's own namespace.
TEST(Api2Model, RequestWritersUseTheServicePaths) {
  struct Row {
    TLUMOXmlService service;
    const char* path;
  };
  const Row rows[] = {
      {TLUMOXmlService::ReturnMgt, "/marketplace/returns/v1/services"},
      {TLUMOXmlService::RCM, "/marketplace/resolution/v1/services"},
      {TLUMOXmlService::BusinessPoliciesMgt, "/marketplace/selling/v1/services"},
      {TLUMOXmlService::RelatedItemsMgt, "/marketplace/sellerinventory/v1/services"},
  };
  for (const Row& r : rows) {
    const std::string_view ns = LUMOXmlServiceNamespace(r.service);
    EXPECT_TRUE(ns.starts_with("http")) << ns;
    EXPECT_TRUE(ns.ends_with(r.path)) << ns;
    EXPECT_EQ(ns.find("//", ns.find("://") + 3), std::string_view::npos) << ns;
  }
}

std::string Written(const TXWSDLClass& o) { return o.ToUnicodeString("r", false); }

TEST(Api2Model, AmountsAndParametersCarryTheirAttributes) {
  TeBayRCM_IssuePartialRefundRequest req(nullptr);
  req.amount()->currencyCode()->set_USD();
  EXPECT_EQ(Written(req), "<r/>") << "an amount without value is not written";
  req.amount()->SetW3CValue("12.50");
  EXPECT_EQ(Written(req), "<r><amount currencyCode=\"USD\">12.50</amount></r>");

  TeBayRIM_Discount d(nullptr);
  d.discountAmount()->SetW3CValue("3.5");
  d.discountAmount()->currencyId()->SetW3CValue("EUR");
  EXPECT_EQ(Written(d), "<r><discountAmount currencyId=\"EUR\">3.5</discountAmount></r>");

  TeBayBPM_Insurance ins(nullptr);
  ins.domesticInsuranceFee()->SetW3CValue("1.25");
  ins.domesticInsuranceFee()->currencyId()->SetW3CValue("USD");
  EXPECT_EQ(Written(ins),
            "<r><domesticInsuranceFee currencyId=\"USD\">1.25</domesticInsuranceFee></r>");

  TeBayRM_ErrorData e(nullptr);
  TeBayRM_ErrorParameter* p = e.parameter()->New();
  p->SetW3CValue("v");
  p->_name()->SetW3CValue("field");
  EXPECT_EQ(Written(e), "<r><parameter name=\"field\">v</parameter></r>");

  TeBayRCM_MoneyMovementDetailType m(nullptr);
  m._type()->set_REFUND();
  m.id()->SetW3CValue("7");
  m.parentId()->SetW3CValue("3");
  EXPECT_EQ(Written(m), "<r id=\"7\" parentId=\"3\"><type>REFUND</type></r>");

  // "name" and "default" stay elements with their exact names.
  TeBayBPM_CategoryGroup g(nullptr);
  g.default_()->SetW3CValue("true");
  g._name()->SetW3CValue("Motors");
  EXPECT_EQ(Written(g), "<r><default>true</default><name>Motors</name></r>");
  TeBayBPM_CategoryGroup back(nullptr);
  back.FromUnicodeString(Written(g));
  EXPECT_EQ(back.default_()->GetW3CValue(), "true");
  EXPECT_EQ(back._name()->GetW3CValue(), "Motors");
}

TEST(Api2Model, ReadingAReply) {
  const std::string reply =
      "<getUserCasesResponse xmlns=\"http://www.ebay.com/marketplace/resolution/v1/services\">"
      "<ack>PartialFailure</ack><errorMessage><error><errorId>1001</errorId>"
      "<severity>Warning</severity><category>Request</category><message>m</message>"
      "<parameter name=\"p\">x</parameter></error></errorMessage>"
      "<cases><caseSummary><caseId><id>5</id><type>EBP_INR</type></caseId>"
      "<status><EBPINRStatus>PAID</EBPINRStatus></status></caseSummary>"
      "<caseSummary/></cases></getUserCasesResponse>";
  TeBayRCM_GetUserCasesResponse r(nullptr);
  r.FromUnicodeString(reply);
  EXPECT_EQ(r.ack()->GetW3CValue(), "PartialFailure");
  TeBayRCM_ErrorData* e = r.errorMessage()->error()->Get(0);
  EXPECT_EQ(e->errorId()->GetValue(), 1001);
  EXPECT_TRUE(e->severity()->is_Warning());
  EXPECT_EQ(e->parameter()->Get(0)->_name()->GetW3CValue(), "p");
  ASSERT_EQ(r.cases()->caseSummary()->Count(), 2);
  TeBayRCM_CaseSummaryType* c = r.cases()->caseSummary()->Get(0);
  EXPECT_TRUE(c->caseId()->_type()->is_EBP_INR());
  EXPECT_TRUE(c->status()->EBPINRStatus()->is_PAID());
}

// A text outside a closed list makes the whole reply unreadable, an error entry's severity or
// a status alike.
TEST(Api2Model, AnUnknownCodeInAReplyCannotBeRead) {
  struct Row {
    const char* cls;
    const char* reply;
  };
  const Row rows[] = {
      {"TeBayRM_GetVersionResponse",
       "<r><ack>Failure</ack><errorMessage><error><errorId>1</errorId>"
       "<severity>Fatal</severity><message>m</message></error></errorMessage></r>"},
      {"TeBayBPM_GetVersionResponse",
       "<r><ack>Failure</ack><errorMessage><error><category>Network</category>"
       "</error></errorMessage></r>"},
      {"TeBayRCM_GetUserCasesResponse",
       "<r><ack>Success</ack><cases><caseSummary><status><INRStatus>open</INRStatus>"
       "</status></caseSummary></cases></r>"},
      {"TeBayRIM_GetBundlesResponse",
       "<r><ack>Success</ack><bundle><relatedProductGroup><relatedProduct><discount>"
       "<discountType>amount</discountType></discount></relatedProduct></relatedProductGroup>"
       "</bundle></r>"},
  };
  for (const Row& r : rows) {
    auto o = Make(r.cls);
    ASSERT_TRUE(o) << r.cls;
    TMemoryStream s;
    s.Write(r.reply, std::char_traits<char>::length(r.reply));
    s.SetPosition(0);
    TLUMOXml xml;
    EXPECT_EQ(ThrownText([&] { xml.XMLStreamToXWSDLObject(*o, s, nullptr); }),
              "XMLStreamToXWSDLObject : SAX Parsing Exception")
        << r.cls;
  }
}

}  // namespace
}  // namespace lumo
