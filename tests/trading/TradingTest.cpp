/*
 * Defines the class records of four probe classes that add no properties of their own. Each record
 * names its parent and create function, an ID from 19900 to 19903 and the first slot after the
 * inherited ones.
 */
#include "tests/trading/TradingTest.h"

#include <mutex>

namespace lumo {

// Slot counts of the parents, checked by ProbeClasses.SlotsFollowTheirParents.
constinit const ClassInfo TeBayT_ProbeGetItemRequest::Meta{
    {"TeBayT_ProbeGetItemRequest", &TeBayT_GetItemRequest::Meta, &schemaCreate<TeBayT_ProbeGetItemRequest>},
    19900, SchemaKind::Element, {}, 19, {}, false, nullptr};
constinit const ClassInfo TeBayT_ProbeEPSRequest::Meta{
    {"TeBayT_ProbeEPSRequest", &TeBayT_EPSRequestType::Meta, &schemaCreate<TeBayT_ProbeEPSRequest>},
    19901, SchemaKind::Element, {}, 11, {}, false, nullptr};
constinit const ClassInfo TeBayT_ProbeRequest::Meta{
    {"TeBayT_ProbeRequest", &TeBayT_AbstractRequestType::Meta, &schemaCreate<TeBayT_ProbeRequest>},
    19902, SchemaKind::Element, {}, 10, {}, false, nullptr};
constinit const ClassInfo TeBayT_ProbeResponse::Meta{
    {"TeBayT_ProbeResponse", &TeBayT_ErrorType::Meta, &schemaCreate<TeBayT_ProbeResponse>},
    19903, SchemaKind::Element, {}, 7, {}, false, nullptr};

namespace test {

// Has to run before a probe class is looked up by name. The once_flag lets several tests call it
// while each class is registered a single time.
void RegisterProbeClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const ClassInfo* c : {&TeBayT_ProbeGetItemRequest::Meta, &TeBayT_ProbeEPSRequest::Meta,
                               &TeBayT_ProbeRequest::Meta, &TeBayT_ProbeResponse::Meta})
      TXWSDLClass::RegisterClass(*c);
  });
}

// The first slots are written by hand. If a parent with 19 properties gained one, its propCount
// would be 20 and this test would fail until the record follows.
TEST(ProbeClasses, SlotsFollowTheirParents) {
  EXPECT_EQ(TeBayT_ProbeGetItemRequest::Meta.firstSlot, TeBayT_GetItemRequest::Meta.propCount());
  EXPECT_EQ(TeBayT_ProbeEPSRequest::Meta.firstSlot, TeBayT_EPSRequestType::Meta.propCount());
  EXPECT_EQ(TeBayT_ProbeRequest::Meta.firstSlot, TeBayT_AbstractRequestType::Meta.propCount());
  EXPECT_EQ(TeBayT_ProbeResponse::Meta.firstSlot, TeBayT_ErrorType::Meta.propCount());
}

}  // namespace test
}  // namespace lumo
