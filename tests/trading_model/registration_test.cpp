// Registration of the Trading classes when LumoApi1 loads: which classes, in which order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "api1/trading/eBayTradingAPI.h"
#include "tests/support/SchemaObjects.h"

namespace lumo {
namespace {

using test::Registered;

// Takes names that start with the seven characters of "TeBayT_"; substr would throw on a shorter
// one.
std::string Short(const ClassInfo* c) { return std::string(c->name.substr(7)); }

// Position is the contract: 0 to 1013 hold the named classes, 1014 to 1165 the arrays and 1166 to
// 1169 the picture upload classes.
TEST(TradingRegistration, LoadRegistersNamedClassesByIdThenArraysThenPictureUpload) {
  // Nothing in this process has called the registration: the library did it on load.
  const auto reg = Registered("TeBayT_");
  // Asserted first because the fixed indexes below reach up to 1169.
  ASSERT_EQ(reg.size(), 1166u + 4u);
  for (std::size_t i = 0; i < 1014; ++i) {
    ASSERT_EQ(reg[i]->id, i) << reg[i]->name;
    ASSERT_NE(reg[i]->kind, SchemaKind::Array) << reg[i]->name;
  }
  // The arrays are checked as a set of IDs, not place by place, because their order follows
  // another rule, tested below.
  std::set<std::uint16_t> arrayIds;
  for (std::size_t i = 1014; i < 1166; ++i) {
    ASSERT_EQ(reg[i]->kind, SchemaKind::Array) << reg[i]->name;
    arrayIds.insert(reg[i]->id);
  }
  // 152 different IDs between 1014 and 1165 leave no gap, as 1165 - 1014 + 1 = 152.
  EXPECT_EQ(arrayIds.size(), 152u);
  EXPECT_EQ(*arrayIds.begin(), 1014);
  EXPECT_EQ(*arrayIds.rbegin(), 1165);

  // The sixteen built-in types and the two abstract bases take IDs 0 to 17.
  const std::vector<std::string> builtins = {
      "string", "double", "float", "int", "integer", "decimal", "boolean", "long", "dateTime",
      "time", "date", "duration", "anyURI", "token", "base64Binary", "positiveInteger",
      "AbstractRequestType", "AbstractResponseType"};
  for (std::size_t i = 0; i < builtins.size(); ++i) EXPECT_EQ(Short(reg[i]), builtins[i]);
  EXPECT_EQ(Short(reg[1013]), "XMLRequesterCredentialsType");

  const std::vector<std::string> firstArrays = {
      "DetailLevelCodeType_Array", "string_Array", "ErrorType_Array", "AccountEntryType_Array",
      "AdditionalAccountType_Array", "DiscountReasonCodeType_Array"};
  for (std::size_t i = 0; i < firstArrays.size(); ++i)
    EXPECT_EQ(Short(reg[1014 + i]), firstArrays[i]);

  const std::vector<std::string> eps = {"EPSPictureFileType", "EPSRequestType",
                                        "EPSPictureURLType", "EPSResponseType"};
  for (std::size_t i = 0; i < eps.size(); ++i) EXPECT_EQ(Short(reg[1166 + i]), eps[i]);
}

// Rebuilds the expected order of the arrays from the property lists alone. The classes are taken
// by ID and their properties in list order, and an array type counts where it first turns up.
TEST(TradingRegistration, ArraysFollowTheFirstMeetingInAWalkOfTheNamedClasses) {
  const auto reg = Registered("TeBayT_");
  ASSERT_EQ(reg.size(), 1170u);
  std::vector<const TMetaClass*> walk;
  std::set<const TMetaClass*> seen;
  for (std::size_t i = 0; i < 1014; ++i)
    for (const PropInfo& p : reg[i]->own)
      if (p.cls->kind == SchemaKind::Array && seen.insert(p.cls).second) walk.push_back(p.cls);
  ASSERT_EQ(walk.size(), 152u);
  // Pointers are compared: the property must name the registered class object itself.
  for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_EQ(walk[i], reg[1014 + i]) << i;
}

TEST(TradingRegistration, FamiliesHaveTheirCounts) {
  // One slot for each SchemaKind checked below, with the kind as index. The expected counts other
  // than Array add up to 1014, and with the 152 arrays to 1166.
  int counts[7] = {};
  int values = 0, closed = 0;
  for (const ClassInfo* c : Registered("TeBayT_")) {
    if (c->id >= 19996) continue;  // picture upload, counted apart
    ++counts[static_cast<int>(c->kind)];
    if (c->kind == SchemaKind::Enum) {
      values += static_cast<int>(c->values.size());
      closed += c->open ? 0 : 1;
    }
  }
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Base)], 0);
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Builtin)], 16);
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Simple)], 18);
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Enum)], 196);
  // 455 records, the two abstract bases, 162 call types, the notification message type
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Record)], 455 + 2 + 162 + 1);
  // 162 call elements, the notification message, the requester credentials
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Element)], 162 + 1 + 1);
  EXPECT_EQ(counts[static_cast<int>(SchemaKind::Array)], 152);
  EXPECT_EQ(values, 3109);
  EXPECT_EQ(closed, 14);
}

// Lookup ignores letter case, and it must not find the enumerator or value table names that go
// with an array or a list.
TEST(TradingRegistration, EveryNameResolvesAndNoEnumeratorDoes) {
  std::set<std::uint16_t> ids;
  for (const ClassInfo* c : Registered("TeBayT_")) {
    EXPECT_EQ(GetClass(c->name), c) << c->name;
    std::string lower(c->name);
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(GetClass(lower), c) << lower;
    EXPECT_TRUE(ids.insert(c->id).second) << "ID " << c->id << " twice: " << c->name;
    // IDs from 1166 to 19995 stay unused, which keeps the picture upload classes apart from the
    // rest.
    EXPECT_TRUE(c->id <= 1165 || (c->id >= 19996 && c->id <= 19999)) << c->name << " " << c->id;
    if (c->kind == SchemaKind::Array) {
      const std::string enumerator = std::string(c->element->name) + "_Enumerator";
      EXPECT_EQ(GetClass(enumerator), nullptr) << enumerator;
      // Cuts the six characters of "_Array": "TeBayT_ErrorType_Array" is tried as
      // "TeBayT_ErrorType_Enum".
      EXPECT_EQ(GetClass(std::string(c->name.substr(0, c->name.size() - 6)) + "_Enum"), nullptr);
    }
  }
  EXPECT_EQ(ids.size(), 1170u);
  EXPECT_EQ(GetClass("TeBayT_ItemType_Enumerator"), nullptr);
  EXPECT_EQ(GetClass("TeBayT_AckCodeType_Enum"), nullptr);
  // For an unknown name GetClass returns null, while FindClass throws.
  EXPECT_THROW(FindClass("TeBayT_ItemType_Enumerator"), EClassNotFound);
}

// The load has already registered everything, so repeated calls must neither add an entry twice
// nor move one.
TEST(TradingRegistration, CallingTheRegistrationAgainChangesNothing) {
  const auto before = RegisteredClasses();
  RegisterTradingSchema();
  RegisterTradingSchema();
  EXPECT_EQ(RegisteredClasses(), before);
}

}  // namespace
}  // namespace lumo
