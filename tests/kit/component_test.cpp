// A whole service from the kit's parts: a row, an engine, a call object and a component with
// call properties; and the class check its call properties run.
#include <gtest/gtest.h>

#include "core/engine/LUMOError.h"
#include "tests/kit/KitTest.h"

namespace lumo {

inline constexpr TeBayServiceRow kKitRow{
    TLUMOXmlService::Shopping, TeBayHeaderSet::Shopping, "1293", &TeBaySession::getShoppingUrl, snAppID,
    TeBayErrorStyle::Errors, &TeBayKit_AbstractRequestType::Meta, &TeBayKit_AbstractResponseType::Meta};

LUMO_SERVICE_EVENT(TCustomeBayKit)
class TCustomeBayKit : public TeBayService {
  LUMO_COMPONENT(TCustomeBayKit, TeBayService)
  LUMO_SERVICE_ENGINE(TCustomeBayKit, TeBayKit_AbstractRequestType, TeBayKit_AbstractResponseType)
public:
  explicit TCustomeBayKit(TComponent* owner) : TeBayService(owner, kKitRow) {}
};

LUMO_SERVICE_FUNCTION(, Kit, TeBayKit_AbstractRequestType, TeBayKit_AbstractResponseType)
LUMO_CALL_TYPE(Kit, Ping, TeBayKit_PingRequest, TeBayKit_PingResponse)
LUMO_CALL_TYPE(Kit, Upload, TeBayKit_UploadRequest, TeBayKit_UploadResponse)
// A call that shares its response class with Ping.
LUMO_CALL_TYPE(Kit, Echo, TeBayKit_UploadRequest, TeBayKit_PingResponse)

LUMO_SERVICE_EVENT(TeBayKit)
class TeBayKit : public TCustomeBayKit {
  LUMO_COMPONENT(TeBayKit, TCustomeBayKit)
  LUMO_SERVICE_COMPONENT(TeBayKit, TCustomeBayKit, TeBayKit_Abstract_function)
public:
  LUMO_CALL_PROPERTY(Kit, Ping, TeBayKit_PingRequest, TeBayKit_PingResponse)
  LUMO_CALL_PROPERTY(Kit, Upload, TeBayKit_UploadRequest, TeBayKit_UploadResponse)
  LUMO_CALL_PROPERTY(Kit, Echo, TeBayKit_UploadRequest, TeBayKit_PingResponse)
  TeBayKit_Abstract_function* function() const { return FeBayFunction; }
  TXWSDLClass*& rawRequest() { return FRequest; }
};

LUMO_COMPONENT_IMPL(TCustomeBayKit, TeBayService)
LUMO_SERVICE_FUNCTION_IMPL(Kit)
LUMO_COMPONENT_IMPL(TeBayKit, TCustomeBayKit)

namespace test {
namespace {

TEST(KitComponent, CallPropertiesBringBothObjectsToTheCallsClasses) {
  RegisterKitSchema();
  TeBayKit k(nullptr);
  EXPECT_EQ(k.Request(), nullptr);
  EXPECT_EQ(k.Response(), nullptr);
  EXPECT_EQ(&k.Ping().Function(), k.function());
  EXPECT_EQ(&k.Upload().Function(), k.function());
  EXPECT_EQ(k.Request(), nullptr);  // a call property alone makes nothing

  TeBayKit_PingRequest* ping = k.Ping().Request();
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->Owner(), &k);
  EXPECT_EQ(k.Request(), ping);
  EXPECT_EQ(k.Response()->ClassType().name, "TeBayKit_PingResponse");
  EXPECT_EQ(k.Response()->Owner(), &k);
  ping->Text()->SetW3CValue("kept");
  EXPECT_EQ(k.Ping().Request(), ping);  // the same objects, contents kept
  EXPECT_EQ(k.Ping().Request()->Text()->GetW3CValue(), "kept");

  // Another call's response first: both objects are replaced.
  TeBayKit_UploadResponse* up = k.Upload().Response();
  EXPECT_EQ(k.Response(), up);
  EXPECT_EQ(k.Request()->ClassType().name, "TeBayKit_UploadRequest");

  // A call sharing the response class keeps the response and replaces the request only.
  TeBayKit_PingResponse* shared = k.Ping().Response();
  TeBayKit_UploadRequest* rq = k.Echo().Request();
  EXPECT_EQ(k.Response(), shared);
  EXPECT_EQ(k.Echo().Response(), shared);
  EXPECT_EQ(k.Request(), rq);
}

// A held object outside the engine's request type is refused and stays; the check reads
// through the engine's busy and class checks.
TEST(KitComponent, ForeignHeldObjectIsRefused) {
  RegisterKitSchema();
  TeBayKit k(nullptr);
  TeBayKit_FindThingsRequest foreign(nullptr);
  k.rawRequest() = &foreign;
  EXPECT_THROW(k.Request(), EInvalidCast);
  EXPECT_THROW(k.Ping().Request(), EInvalidCast);
  EXPECT_THROW(k.Ping().Response(), EInvalidCast);
  k.SetRequest(nullptr);  // the foreign object was not freed: it is still ours to drop
  EXPECT_EQ(foreign.Owner(), nullptr);
  TeBayKit_PingRequest* ping = k.Ping().Request();
  ASSERT_NE(ping, nullptr);

  // A view of another service's call changes nothing.
  using Stray = TeBayCallFunction<TeBayKit_Abstract_function, TeBayKit_FindThingsRequest, TeBayKit_FindThingsResponse>;
  EXPECT_THROW(Stray(*k.function()).Request(), EInvalidCast);
  EXPECT_EQ(k.Request(), ping);
  EXPECT_EQ(k.Response()->ClassType().name, "TeBayKit_PingResponse");
}

// A held object freed by whoever holds it leaves its slot empty, so no call reaches it.
TEST(KitComponent, FreedObjectsLeaveTheirSlotsEmpty) {
  RegisterKitSchema();
  TeBayKit k(nullptr);
  auto* mine = new TeBayKit_PingRequest(nullptr);
  k.SetRequest(mine);
  TeBayKit_PingResponse* made = k.Ping().Response();  // made by the class check, owned by k
  EXPECT_EQ(k.Request(), mine);
  delete mine;
  EXPECT_EQ(k.Request(), nullptr);
  delete made;
  EXPECT_EQ(k.Response(), nullptr);
  EXPECT_FALSE(k.Call());
  EXPECT_EQ(k.Error(), ErrorTable(3));  // no request

  // One replaced in its slot is no longer watched by the engine.
  auto* other = new TeBayKit_PingRequest(nullptr);
  k.SetRequest(other);
  k.SetRequest(nullptr);
  delete other;
  EXPECT_EQ(k.Request(), nullptr);
}

// Handlers set on the component receive the component itself.
TEST(KitComponent, TypedEvents) {
  TeBayKit k(nullptr);
  EXPECT_FALSE(k.OnSuccess());
  TeBayKit* seen = nullptr;
  k.SetOnError([&](TeBayKit* sender) { seen = sender; });
  ASSERT_TRUE(k.OnError());
  static_cast<TCustomeBayKit&>(k).OnError()(&k);
  EXPECT_EQ(seen, &k);
  k.SetOnError(nullptr);
  EXPECT_FALSE(k.OnError());
}

}  // namespace
}  // namespace test
}  // namespace lumo
