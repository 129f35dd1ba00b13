// Shopping code lists: their tables in order, all open, and what the accessors do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "api1/services/eBayShoppingAPI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::ThrownText;

// One row of expectations for a list class. The size and both end texts catch a table that was cut
// short or shifted without repeating all its texts here.
struct List {
  const char* name;  // without the prefix
  // Compared with getRTTIID of the list class. The array class has an id of its own: 4036 for
  // AckCodeType, 4037 for its array.
  unsigned id;
  std::size_t size;
  std::string_view first, last;
};

// When a table gains or loses a text, its row needs the new size, and a new end text if that
// moved, and the total checked after the loop changes too.
const List kLists[] = {
    {"AckCodeType", 4036, 4, "Success", "PartialFailure"},
    {"BuyerPaymentMethodCodeType", 4046, 30, "None", "CreditCard"},
    {"CharityStatusCodeType", 4058, 2, "Valid", "NoLongerValid"},
    {"CommentTypeCodeType", 4062, 5, "Positive", "IndependentlyWithdrawn"},
    {"CountryCodeType", 4064, 244, "AF", "QP"},
    {"CurrencyCodeType", 4066, 175, "AFA", "ATS"},
    {"ErrorClassificationCodeType", 4074, 2, "RequestError", "SystemError"},
    {"ExternalProductCodeType", 4080, 6, "ISBN", "MPN"},
    {"FeedbackRatingDetailCodeType", 4090, 4, "ItemAsDescribed", "ShippingAndHandlingCharges"},
    {"FeedbackRatingStarCodeType", 4092, 13, "None", "SilverShooting"},
    {"InsuranceOptionCodeType", 4160, 5, "Optional", "NotOfferedOnSite"},
    {"ListingStatusCodeType", 4168, 3, "Active", "Completed"},
    {"ListingTypeCodeType", 4170, 12, "Unknown", "Express"},
    {"MinimumAdvertisedPriceExposureCodeType", 4172, 3, "PreCheckout", "None"},
    {"PricingTreatmentCodeType", 4182, 3, "STP", "None"},
    {"ProductIDCodeType", 4184, 7, "ISBN", "Reference"},
    {"ProductSortCodeType", 4188, 5, "Popularity", "Title"},
    {"ProductStateCodeType", 4190, 5, "Update", "Delete"},
    {"QuantityAvailableHintCodeType", 4192, 2, "Limited", "MoreThan"},
    {"SellerBusinessCodeType", 4200, 3, "Undefined", "Commercial"},
    {"SellerLevelCodeType", 4202, 7, "Bronze", "None"},
    {"SeverityCodeType", 4206, 2, "Warning", "Error"},
    {"ShippingTypeCodeType", 4214, 7, "Flat", "CalculatedDomesticFlatInternational"},
    {"SiteCodeType", 4220, 26, "US", "Russia"},
    {"SortOrderCodeType", 4222, 2, "Ascending", "Descending"},
    {"TradingRoleCodeType", 4230, 2, "Buyer", "Seller"},
    {"UserStatusCodeType", 4236, 15, "Unknown", "UnconfirmedExpress"},
};

TEST(ShoppingCodeLists, EveryListHasItsTableAndIsOpen) {
  std::size_t values = 0;
  for (const List& l : kLists) {
    SCOPED_TRACE(l.name);
    const std::string name = std::string("TeBayS_") + l.name;
    // The class is found by its name as text, so it has to be registered under that name. The
    // object is created with a null owner, and the unique_ptr deletes it.
    std::unique_ptr<TComponent> c(FindClass(name).Create(nullptr));
    auto* e = dynamic_cast<TXWSDLEnum*>(c.get());
    // A failed ASSERT leaves the whole test, so the lists after this one go unchecked and the
    // total is not compared.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getRTTIID(), l.id);
    EXPECT_TRUE(e->IsOpen());
    EXPECT_TRUE(e->IsNull());
    const auto table = e->EnumValues();
    // The size has to hold before the ends are read, because front and back are undefined on an
    // empty table.
    ASSERT_EQ(table.size(), l.size);
    EXPECT_EQ(table.front(), l.first);
    EXPECT_EQ(table.back(), l.last);
    EXPECT_EQ(table.data(), e->classInfo().values.data()) << "objects share the class table";
    values += table.size();
    // Each text of the table is taken as it is; a text the table lacks is kept too.
    for (std::string_view v : table) {
      e->SetW3CValue(v);
      ASSERT_EQ(e->GetW3CValue(), v);
    }
    e->SetW3CValue("NotInAnyTable");
    EXPECT_EQ(e->GetW3CValue(), "NotInAnyTable");
  }
  // The sum of the sizes in kLists. Two tables make up most of it: 244 + 175 = 419.
  EXPECT_EQ(values, 594u);
}

TEST(ShoppingCodeLists, TablesKeepTheirOwnOrder) {
  EXPECT_EQ(TeBayS_CountryCodeType_Enum[0], "AF");
  // After ZW the order stops being alphabetical, so code that uses this table must not search it
  // as a sorted one.
  const std::string_view tail[] = {"ZM", "ZW", "AA", "QM", "QN", "QO", "QP"};
  // With i from 0 to 6 the indexes run from 237 to 243, the last of the 244 entries.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(TeBayS_CountryCodeType_Enum[237 + i], tail[i]);
  EXPECT_EQ(std::size(TeBayS_CountryCodeType_Enum), 244u);
  EXPECT_EQ(TeBayS_CurrencyCodeType_Enum[174], "ATS");
  EXPECT_EQ(std::size(TeBayS_CurrencyCodeType_Enum), 175u);
  EXPECT_EQ(TeBayS_AckCodeType_Enum[3], "PartialFailure");
  EXPECT_EQ(TeBayS_SiteCodeType_Enum[14], "eBayMotors");
}

TEST(ShoppingCodeLists, AccessorsSetAndCompareTheTableTextsExactly) {
  TeBayS_AckCodeType ack(nullptr);
  // On an object without a value an is_ accessor throws instead of answering false, so a caller
  // that may hold a null object has to test IsNull first.
  EXPECT_EQ(ThrownText([&] { (void)ack.is_Success(); }), "TeBayS_AckCodeType is Null");
  ack.set_PartialFailure();
  EXPECT_EQ(ack.GetW3CValue(), "PartialFailure");
  EXPECT_TRUE(ack.is_PartialFailure());
  EXPECT_FALSE(ack.is_Success());
  EXPECT_FALSE(ack.is_Failure());
  EXPECT_FALSE(ack.is_Warning());
  ack.SetW3CValue("success");  // open: stored, but no accessor answers for it
  EXPECT_EQ(ack.GetW3CValue(), "success");
  EXPECT_FALSE(ack.is_Success() || ack.is_Failure() || ack.is_Warning() ||
               ack.is_PartialFailure());
  // Spaces around the text are dropped on storing, but letter case is kept. So this text matches
  // the table, while the lower-case one above did not.
  ack.SetW3CValue(" Success ");
  EXPECT_EQ(ack.GetW3CValue(), "Success");
  EXPECT_TRUE(ack.is_Success());

  TeBayS_SiteCodeType site(nullptr);
  site.set_eBayMotors();
  EXPECT_EQ(site.GetW3CValue(), "eBayMotors");
  EXPECT_TRUE(site.is_eBayMotors());
  // The second set replaces eBayMotors. Belgium_Dutch begins alike but must answer false, as the
  // whole text is compared.
  site.set_Belgium_French();
  EXPECT_EQ(site.GetW3CValue(), "Belgium_French");
  EXPECT_FALSE(site.is_Belgium_Dutch());

  TeBayS_CountryCodeType country(nullptr);
  country.set_AA();
  EXPECT_TRUE(country.is_AA());

  // One text in several tables: each class answers with its own accessors.
  TeBayS_SellerLevelCodeType level(nullptr);
  level.SetW3CValue("None");
  EXPECT_TRUE(level.is_None());
  EXPECT_FALSE(level.is_Bronze());
  TeBayS_PricingTreatmentCodeType pricing(nullptr);
  pricing.SetW3CValue("None");
  EXPECT_TRUE(pricing.is_None());
  EXPECT_FALSE(pricing.is_MAP());
  TeBayS_SeverityCodeType severity(nullptr);
  severity.set_Warning();
  EXPECT_TRUE(severity.is_Warning());
  TeBayS_ProductIDCodeType pid(nullptr);
  pid.set_ISBN();
  TeBayS_ExternalProductCodeType ext(nullptr);
  ext.set_ISBN();
  // The two classes are separate types with tables of their own, so only their texts are compared.
  EXPECT_EQ(pid.GetW3CValue(), ext.GetW3CValue());
}

TEST(ShoppingCodeLists, ListArraysMakeBoundElements) {
  TeBayS_AckCodeType_Array acks(nullptr);
  EXPECT_EQ(acks.getRTTIID(), 4037);
  EXPECT_EQ(acks.GetElementClassName(), "TeBayS_AckCodeType");
  // New returns the element already typed as the list class, so no cast is needed. It starts null,
  // and an is_ accessor would throw until a value is set.
  TeBayS_AckCodeType* a = acks.New();
  EXPECT_TRUE(a->IsNull());
  a->set_Warning();  // made through its own constructor: its table is bound
  EXPECT_TRUE(a->is_Warning());

  TeBayS_SimpleItemType item(nullptr);
  // Arrays reached through an item make their elements the same way: null at first, then usable
  // through the accessors of their own list.
  TeBayS_BuyerPaymentMethodCodeType* m = item.PaymentMethods()->New();
  EXPECT_TRUE(m->IsNull());
  m->set_PayPal();
  EXPECT_EQ(m->GetW3CValue(), "PayPal");
  TeBayS_SiteCodeType* s = item.PaymentAllowedSite()->New();
  EXPECT_EQ(s->ClassName(), "TeBayS_SiteCodeType");
}

}  // namespace
}  // namespace lumo
