// The client-alert schema classes: registration, IDs, shapes and code lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api1/exchange/eBayClientAlertAPI.h"
#include "core/model/uLUMORTTI.h"

namespace lumo {
namespace {

// Filters by name prefix and keeps the registry's own order, so an index into the result stands
// for a place in the order of registration. The downcast relies on each class with this prefix
// being described by a ClassInfo.
std::vector<const ClassInfo*> registered() {
  std::vector<const ClassInfo*> out;
  for (const TMetaClass* m : RegisteredClasses())
    if (m->name.starts_with("TeBayCA_")) out.push_back(static_cast<const ClassInfo*>(m));
  return out;
}

TEST(ClientAlertSchema, LoadRegistersTheNamedClassesByIdThenSevenArrays) {
  const auto reg = registered();
  ASSERT_EQ(reg.size(), 102u);
  // Named classes take even IDs only: index 0 has 7500 and index 94 has 7500 + 188 = 7688.
  // Inserting a class in the middle shifts the ID of each one after it.
  for (std::size_t i = 0; i < 95; ++i) EXPECT_EQ(reg[i]->id, 7500 + 2 * i) << reg[i]->name;
  EXPECT_EQ(reg[0]->name, "TeBayCA_string");
  EXPECT_EQ(reg[94]->name, "TeBayCA_WatchedItemEndingSoonEventType");
  const std::vector<std::string> arrays = {
      "TeBayCA_ErrorType_Array",         "TeBayCA_ClientAlertsEventType_Array",
      "TeBayCA_ChannelContentType_Array", "TeBayCA_ClientAlertsEventTypeCodeType_Array",
      "TeBayCA_ChannelDescriptorType_Array", "TeBayCA_ClientAlertsTransactionType_Array",
      "TeBayCA_ErrorParameterType_Array"};
  for (std::size_t i = 0; i < arrays.size(); ++i) EXPECT_EQ(reg[95 + i]->name, arrays[i]);
  EXPECT_EQ(TeBayCA_ErrorType_Array::Meta.id, 7595);
  // This ID is odd, so the array is not one of the first 95, nor is it among the seven names
  // above. It has a description and can be constructed all the same.
  EXPECT_EQ(TeBayCA_AmountType_Array::Meta.id, 7535);
  TeBayCA_AmountType_Array amounts(nullptr);
  EXPECT_EQ(amounts.GetElementClassName(), "TeBayCA_AmountType");
}

// Names are copied into strings, so the result does not depend on the scope object, which ends
// with this function.
std::vector<std::string> names(const ClassInfo& c) {
  TLUMORTTIScope scope(c);
  std::vector<std::string> out;
  for (const auto& p : scope->PropList) out.emplace_back(p.Name);
  return out;
}

TEST(ClientAlertSchema, NewObjectsHoldEveryChildNull) {
  TeBayCA_GetUserAlertsResponseType r(nullptr);
  // An unset child is still an object that answers IsNull(), so callers can chain through
  // accessors on a new response.
  EXPECT_TRUE(r.Ack()->IsNull());
  EXPECT_EQ(r.Errors()->Count(), 0);
  ASSERT_NE(r.ClientAlerts(), nullptr);
  EXPECT_EQ(r.ClientAlerts()->ClientAlertEvent()->Count(), 0);
  EXPECT_EQ(names(TeBayCA_GetUserAlertsResponseType::Meta),
            (std::vector<std::string>{"Timestamp", "Ack", "Errors", "Build", "Version", "CorrelationID",
                                      "ClientAlerts", "SessionData"}));

  TeBayCA_ClientAlertsEventType e(nullptr);
  // A wrong count ends the test here, before the loop indexes children that may not exist.
  ASSERT_EQ(e.childCount(), 28u);
  for (std::size_t i = 0; i < 28; ++i) EXPECT_TRUE(e.child(i)->IsNull()) << i;
  EXPECT_EQ(names(TeBayCA_ClientAlertsEventType::Meta).back(), "BestOffer");

  EXPECT_EQ(TeBayCA_GetPublicAlertsRequest::Meta.id, 7606);
  EXPECT_EQ(TeBayCA_GetPublicAlertsRequestType::Meta.id, 7604);
  EXPECT_EQ(names(TeBayCA_GetPublicAlertsRequest::Meta),
            (std::vector<std::string>{"MessageID", "ApplicationID", "ChannelDescriptor", "LastRequestTime"}));

  TeBayCA_ErrorParameterType p(nullptr);
  EXPECT_EQ(std::vector<std::string>(p.AttributeNames().begin(), p.AttributeNames().end()),
            std::vector<std::string>{"ParamID"});
  TeBayCA_AmountType a(nullptr);
  EXPECT_TRUE(a.PropertyIsAttribute("currencyID"));
  EXPECT_TRUE(a.Xmlns().empty());
}

TEST(ClientAlertSchema, CodeListsAreOpen) {
  TeBayCA_AckCodeType ack(nullptr);
  ack.set_PartialFailure();
  EXPECT_EQ(ack.GetW3CValue(), "PartialFailure");
  EXPECT_TRUE(ack.is_PartialFailure());
  EXPECT_FALSE(ack.is_Failure());
  // A value outside the list is kept as written, and none of the four is_ checks claims it.
  ack.SetW3CValue("Partial");
  EXPECT_EQ(ack.GetW3CValue(), "Partial");
  EXPECT_FALSE(ack.is_Success() || ack.is_Failure() || ack.is_Warning() || ack.is_PartialFailure());

  TeBayCA_CurrencyCodeType cur(nullptr);
  const auto values = cur.EnumValues();
  // Stops the test before the fixed indexes below could run past the end.
  ASSERT_EQ(values.size(), 175u);
  EXPECT_EQ(values.front(), "AFA");
  EXPECT_EQ(values.back(), "ATS");
  EXPECT_EQ(values[98], "EUR");
  // The fixed positions pin the list's order, which is not alphabetical: ATS comes last, at 174,
  // after USD at 125.
  EXPECT_EQ(values[125], "USD");
  EXPECT_TRUE(cur.IsOpen());

  TeBayCA_SeverityCodeType sev(nullptr);
  sev.set_Warning();
  EXPECT_TRUE(sev.is_Warning());
  TeBayCA_SiteCodeType site(nullptr);
  site.set_Belgium_French();
  EXPECT_TRUE(site.is_Belgium_French());
  TeBayCA_ShippingCarrierCodeType carrier(nullptr);
  carrier.set_iLoxx();
  // The code keeps its lower-case first letter.
  EXPECT_EQ(carrier.GetW3CValue(), "iLoxx");
}

}  // namespace
}  // namespace lumo
