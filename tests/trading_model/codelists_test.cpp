// Trading code lists: value tables, open and closed lists, and their failure texts.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api1/trading/eBayTradingAPI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::MakeEnum;
using test::ThrownText;

// The list's object, checked for its class ID and open flag; null when the class is no list.
std::unique_ptr<TXWSDLEnum> MakeList(std::string_view name, unsigned id, bool open) {
  // Callers pass the name without its "TeBayT_" prefix, which is how the tables below hold it.
  auto e = MakeEnum("TeBayT_" + std::string(name));
  // A null goes through to the caller, which asserts on it. The checks here are EXPECT because a
  // failed ASSERT does a plain return, which does not compile in a function that returns a value.
  if (e) {
    EXPECT_EQ(e->getRTTIID(), id);
    EXPECT_EQ(e->IsOpen(), open);
  }
  return e;
}

// A row pins the table in full and in order, so a value added, dropped or moved in the class fails
// the test. The views point at string literals, which live as long as the program.
struct ClosedList {
  const char* name;
  unsigned id;
  std::vector<std::string_view> values;
};

// Every closed list of the unit, with its whole table.
const ClosedList kClosed[] = {
    {"BusinessRoleType", 117, {"Shopper", "FullMarketPlaceParticipant"}},
    {"CollectionMethodCodeType", 164, {"INVOICE", "NET"}},
    {"DetailLevelCodeType", 215,
     {"ReturnAll", "ItemReturnDescription", "ItemReturnAttributes", "ItemReturnCategories",
      "ReturnSummary", "ReturnHeaders", "ReturnMessages"}},
    {"ErrorHandlingCodeType", 283, {"Legacy", "BestEffort", "AllOrNothing", "FailOnError"}},
    {"FeenettingStatusCodeType", 314, {"Enabled", "Disabled", "Exempted"}},
    {"MeasurementSystemCodeType", 586, {"English", "Metric"}},
    {"ProfileCategoryGroupCodeType", 707, {"Inherit", "None", "ALL", "MOTORS_VEHICLE"}},
    {"ReasonHideFromSearchCodeType", 721, {"DuplicateListing", "OutOfStock"}},
    {"ReturnsAcceptedCodeType", 764, {"ReturnsAccepted", "ReturnsNotAccepted"}},
    {"ReturnsDurationCodeType", 767, {"Days_14", "Days_30", "Days_60"}},
    {"ReturnsRefundMethodCodeType", 768, {"MoneyBack", "MoneyBackorReplacement"}},
    {"ReturnsShipmentPayeeCodeType", 769, {"Buyer", "Seller"}},
    {"ShippingServiceType", 884, {"Domestic", "International"}},
    {"WarningLevelCodeType", 1011, {"Low", "High"}},
};

// Works from both sides: the walk over the registry finds a closed class that has no row, and the
// loop over the rows finds a row whose class is absent, open, or has another ID or table.
TEST(TradingCodeLists, ClosedListsAreExactlyTheFourteenWithTheirTables) {
  int closed = 0;
  for (const TMetaClass* m : RegisteredClasses()) {
    auto* ci = static_cast<const ClassInfo*>(m);
    // The prefix is tested first, so the ClassInfo fields are read only for Trading classes.
    if (!m->name.starts_with("TeBayT_") || ci->kind != SchemaKind::Enum || ci->open) continue;
    ++closed;
    bool listed = false;
    // substr(7) drops the prefix: "TeBayT_WarningLevelCodeType" is compared as
    // "WarningLevelCodeType".
    for (const ClosedList& c : kClosed) listed |= ci->name.substr(7) == c.name;
    EXPECT_TRUE(listed) << ci->name << " is closed";
  }
  EXPECT_EQ(closed, 14);

  for (const ClosedList& c : kClosed) {
    SCOPED_TRACE(c.name);
    auto e = MakeList(c.name, c.id, false);
    ASSERT_TRUE(e);
    // Asserted before the loop, which indexes both tables with one counter.
    ASSERT_EQ(e->EnumValues().size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(e->EnumValues()[i], c.values[i]);
  }
}

// A row for a list that may run to hundreds of values: its size and both ends stand for the table.
struct OpenList {
  const char* name;
  unsigned id;
  std::size_t size;
  std::string_view first, last;
};

const OpenList kOpen[] = {
    {"AccountDetailEntryCodeType", 18, 391, "Unknown", "DHLPaymentProcessingFeeCredit"},
    {"AckCodeType", 25, 4, "Success", "PartialFailure"},
    {"AddressAttributeCodeType", 60, 1, "ReferenceNumber", "ReferenceNumber"},
    {"CountryCodeType", 189, 249, "AF", "ME"},
    {"CurrencyCodeType", 196, 176, "AFA", "RON"},
    {"FeatureIDCodeType", 301, 139, "ListingDurations", "ReturnPolicyDescriptionEnabled"},
    {"ShippingCarrierCodeType", 866, 166, "UPS", "YRC"},
    {"ShippingServiceCodeType", 878, 711, "UPSGround", "eBayNowImmediateDelivery"},
    {"SiteCodeType", 890, 28, "US", "Cyprus"},
};

TEST(TradingCodeLists, OpenListsHaveTheirTables) {
  for (const OpenList& o : kOpen) {
    SCOPED_TRACE(o.name);
    auto e = MakeList(o.name, o.id, true);
    ASSERT_TRUE(e);
    // No row has size zero, so once this holds front() and back() are valid, even for the list of
    // one value whose ends are the same.
    ASSERT_EQ(e->EnumValues().size(), o.size);
    EXPECT_EQ(e->EnumValues().front(), o.first);
    EXPECT_EQ(e->EnumValues().back(), o.last);
  }
  EXPECT_EQ(TeBayT_AckCodeType_Enum[2], "Warning");
  EXPECT_EQ(std::size(TeBayT_ShippingServiceCodeType_Enum), 711u);
}

// One object per class takes every value of its table in turn. It is left holding the last one,
// and both the open and the closed branch start from that known value.
TEST(TradingCodeLists, EveryListAcceptsItsOwnValuesAndClosedOnesRefuseTheRest) {
  int lists = 0;
  for (const TMetaClass* m : RegisteredClasses()) {
    auto* ci = static_cast<const ClassInfo*>(m);
    if (!m->name.starts_with("TeBayT_") || ci->kind != SchemaKind::Enum) continue;
    ++lists;
    auto e = MakeEnum(m->name);
    ASSERT_TRUE(e) << m->name;
    // Addresses are compared, not texts: an equal copy of the table would fail.
    ASSERT_EQ(e->EnumValues().data(), ci->values.data()) << "objects share the class table";
    for (std::string_view v : ci->values) {
      e->SetW3CValue(v);
      ASSERT_EQ(e->GetW3CValue(), v) << m->name;
    }
    const std::string kept(ci->values.back());
    // For a list ending in "NET" these are " NET", "NET " and "xNET".
    const std::string others[] = {" " + kept, kept + " ", "x" + kept};
    if (ci->open) {
      // Blanks at both ends, as in " RON ", must come off; the "xRON" set next is in no table and
      // is stored as given.
      e->SetW3CValue(others[0] + " ");
      EXPECT_EQ(e->GetW3CValue(), kept) << m->name;  // stored trimmed
      e->SetW3CValue(others[2]);
      EXPECT_EQ(e->GetW3CValue(), others[2]) << m->name;
      continue;
    }
    for (std::string_view v : ci->values) {
      std::string folded(v);
      // The cast to unsigned char is needed because std::tolower is undefined for a negative char.
      for (char& ch : folded) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      // A value with no capitals folds to itself and would rightly be accepted, so it is passed
      // over.
      if (folded != v) {
        EXPECT_THROW(e->SetW3CValue(folded), Exception) << folded;
      }
    }
    for (const std::string& bad : others) {
      // A closed list compares without trimming and quotes the refused text unchanged: " NET"
      // leaves two spaces after the colon.
      EXPECT_EQ(ThrownText([&] { e->SetW3CValue(bad); }),
                " Enum Value Undefined - " + std::string(m->name) + " : " + bad);
      EXPECT_EQ(e->GetW3CValue(), kept) << m->name;
    }
  }
  // The 14 closed lists and 182 open ones.
  EXPECT_EQ(lists, 196);
}

TEST(TradingCodeLists, ClosedListsRefuseOtherLetterCaseAndKeepTheFormerValue) {
  TeBayT_MeasurementSystemCodeType m(nullptr);
  EXPECT_EQ(ThrownText([&] { m.SetW3CValue("metric"); }),
            " Enum Value Undefined - TeBayT_MeasurementSystemCodeType : metric");
  EXPECT_TRUE(m.IsNull());  // refused on a null object: still null
  m.set_English();
  // Refusal on an object that already has a value: the earlier English must survive it.
  EXPECT_EQ(ThrownText([&] { m.SetW3CValue("ENGLISH"); }),
            " Enum Value Undefined - TeBayT_MeasurementSystemCodeType : ENGLISH");
  EXPECT_TRUE(m.is_English());

  TeBayT_ProfileCategoryGroupCodeType p(nullptr);
  // This table mixes "Inherit" and "None" with "ALL", so the exact spelling of each entry counts.
  EXPECT_EQ(ThrownText([&] { p.SetW3CValue("All"); }),
            " Enum Value Undefined - TeBayT_ProfileCategoryGroupCodeType : All");
  p.set_ALL();
  EXPECT_EQ(p.GetW3CValue(), "ALL");

  // The attribute of a derived simple type is checked the same way.
  TeBayT_MeasureType measure(nullptr);
  EXPECT_THROW(measure.measurementSystem()->SetW3CValue("metric"), Exception);
  measure.measurementSystem()->set_Metric();
  measure._unit()->SetW3CValue("any text");
  EXPECT_EQ(measure.measurementSystem()->GetW3CValue(), "Metric");
  // Setting both attributes leaves the measure itself null, since it has no value of its own yet.
  EXPECT_TRUE(measure.IsNull());
}

TEST(TradingCodeLists, AccessorsSetAndCompareTheTableTexts) {
  TeBayT_AckCodeType ack(nullptr);
  // Comparing needs a value: on a null object is_ throws instead of answering false.
  EXPECT_EQ(ThrownText([&] { (void)ack.is_Success(); }), "TeBayT_AckCodeType is Null");
  ack.set_Warning();
  EXPECT_EQ(ack.GetW3CValue(), "Warning");
  EXPECT_TRUE(ack.is_Warning());
  EXPECT_FALSE(ack.is_Success());
  EXPECT_FALSE(ack.is_Failure());
  EXPECT_FALSE(ack.is_PartialFailure());
  ack.SetW3CValue("warning");  // open: accepted, but is_ compares exactly
  EXPECT_FALSE(ack.is_Warning());
  ack.SetW3CValue("NewCodeFromTheService");
  EXPECT_EQ(ack.GetW3CValue(), "NewCodeFromTheService");
  // Clear brings back the null state in which the first is_ call above threw.
  ack.Clear();
  EXPECT_TRUE(ack.IsNull());

  TeBayT_ReturnsDurationCodeType d(nullptr);
  d.set_Days_30();
  EXPECT_TRUE(d.is_Days_30());
  EXPECT_FALSE(d.is_Days_14());
  TeBayT_CollectionMethodCodeType c(nullptr);
  c.set_INVOICE();
  EXPECT_TRUE(c.is_INVOICE());
  EXPECT_THROW(c.SetW3CValue("Invoice"), Exception);
}

}  // namespace
}  // namespace lumo
