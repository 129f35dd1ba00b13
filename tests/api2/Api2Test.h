#pragma once
// What the LumoApi2 engine and component tests share: each component with its protected steps
// and state in reach behind one interface, a row of facts per service, and a request class of
// the tests' own per service that carries byte content.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "api2/eBayBusinessPoliciesMgt.h"
#include "api2/eBayRelatedItemsMgt.h"
#include "api2/eBayResolutionCaseMgt.h"
#include "api2/eBayReturnMgt.h"
#include "tests/support/MessagePump.h"

namespace lumo {

// A request of the tests' own for each service: the base request and one byte-content value,
// "document". Call name "probeUpload"; class IDs no service uses.
#define LUMO_API2_PROBE_UPLOAD(P, Id)                                                          \
  class TeBay##P##_ProbeUploadRequest : public TeBay##P##_BaseRequest {                         \
    LUMO_SCHEMA_CLASS(TeBay##P##_ProbeUploadRequest, TeBay##P##_BaseRequest)                    \
    TeBay##P##_base64Binary* document() const {                                                \
      return static_cast<TeBay##P##_base64Binary*>(child(1));                                  \
    }                                                                                          \
  };                                                                                           \
  inline constexpr PropInfo TeBay##P##_ProbeUploadProps[] = {                                  \
      {"document", &TeBay##P##_base64Binary::Meta, false}};                                    \
  inline const ClassInfo TeBay##P##_ProbeUploadRequest::Meta{                                  \
      {"TeBay" #P "_ProbeUploadRequest", &TeBay##P##_BaseRequest::Meta,                        \
       &schemaCreate<TeBay##P##_ProbeUploadRequest>},                                          \
      Id, SchemaKind::Record, TeBay##P##_ProbeUploadProps, 1, {}, false, nullptr};
LUMO_API2_PROBE_UPLOAD(RM, 19900)
LUMO_API2_PROBE_UPLOAD(RCM, 19901)
LUMO_API2_PROBE_UPLOAD(BPM, 19902)
LUMO_API2_PROBE_UPLOAD(RIM, 19903)
#undef LUMO_API2_PROBE_UPLOAD

namespace test {

// One component, whatever its service.
class Api2Probe {
public:
  virtual ~Api2Probe() = default;
  virtual TeBayService& engine() = 0;
  // The call object's swap to these classes; answers the request.
  virtual TXWSDLClass* use(const TMetaClass& request, const TMetaClass& response) = 0;
  virtual TComponent* function() = 0;
  virtual TXWSDLClass*& rawRequest() = 0;
  virtual TXWSDLClass*& rawResponse() = 0;
  // The request-building step on the held request.
  virtual bool build(TStringList& headers, TMemoryStream& body) = 0;
  virtual TMemoryStream& xmlRequest() = 0;
  virtual TMemoryStream& xmlResponse() = 0;
  // Counts the events of started calls.
  virtual void countEvents(int& successes, int& errors) = 0;
};

template <class C>
class Probe final : public C, public Api2Probe {
public:
  Probe() : C(nullptr) {}
  TeBayService& engine() override { return *this; }
  TXWSDLClass* use(const TMetaClass& rq, const TMetaClass& rs) override {
    return this->FeBayFunction->getRequestAs(rq, rs);
  }
  TComponent* function() override { return this->FeBayFunction; }
  TXWSDLClass*& rawRequest() override { return this->FRequest; }
  TXWSDLClass*& rawResponse() override { return this->FResponse; }
  bool build(TStringList& headers, TMemoryStream& body) override {
    return this->AbstractRequestTypeToHTTPRequest(*this->FRequest, *this->FXMLRequestStream, headers,
                                                  body);
  }
  TMemoryStream& xmlRequest() override { return *this->FXMLRequestStream; }
  TMemoryStream& xmlResponse() override { return *this->FXMLResponseStream; }
  void countEvents(int& successes, int& errors) override {
    C::SetOnSuccess([this, &successes](C* sender) {
      EXPECT_EQ(sender, this);
      ++successes;
    });
    C::SetOnError([this, &errors](C* sender) {
      EXPECT_EQ(sender, this);
      ++errors;
    });
  }
};

// What differs between the four services.
struct ServiceRow {
  const char* name;
  std::unique_ptr<Api2Probe> (*make)();
  void (TeBaySession::*setUrl)(std::string_view);
  const char* version;
  const char* nsPath;
  const TMetaClass* versionRequest;  // getVersion
  const TMetaClass* versionResponse;
  const TMetaClass* namedRequest;  // a call whose name the tests check
  const TMetaClass* namedResponse;
  const char* callName;
  const TMetaClass* uploadRequest;  // the tests' own request with byte content
};

// Parameterised tests name and print a row by its service, not by its bytes.
inline void PrintTo(const ServiceRow& row, std::ostream* os) { *os << row.name; }

template <class C>
std::unique_ptr<Api2Probe> make() {
  return std::make_unique<Probe<C>>();
}

inline const ServiceRow kServices[] = {
    {"ReturnMgt", &make<TeBayReturnMgt>, &TeBaySession::setReturnMgtUrl, "1.1.0",
     "/marketplace/returns/v1/services", &TeBayRM_GetVersionRequest::Meta,
     &TeBayRM_GetVersionResponse::Meta, &TeBayRM_getReturnDetailRequest::Meta,
     &TeBayRM_getReturnDetailResponse::Meta, "getReturnDetail", &TeBayRM_ProbeUploadRequest::Meta},
    {"ResolutionCaseMgt", &make<TeBayResolutionCaseMgt>, &TeBaySession::setRCMUrl, "1.3.0",
     "/marketplace/resolution/v1/services", &TeBayRCM_GetVersionRequest::Meta,
     &TeBayRCM_GetVersionResponse::Meta, &TeBayRCM_AppealToCustomerSupportRequest::Meta,
     &TeBayRCM_AppealToCustomerSupportResponse::Meta, "appealToCustomerSupport",
     &TeBayRCM_ProbeUploadRequest::Meta},
    {"BusinessPoliciesMgt", &make<TeBayBusinessPoliciesMgt>, &TeBaySession::setBPMgtUrl, "1.0.0",
     "/marketplace/selling/v1/services", &TeBayBPM_GetVersionRequest::Meta,
     &TeBayBPM_GetVersionResponse::Meta, &TeBayBPM_ConsolidateShippingProfilesRequest::Meta,
     &TeBayBPM_ConsolidateShippingProfilesResponse::Meta, "consolidateShippingProfiles",
     &TeBayBPM_ProbeUploadRequest::Meta},
    {"RelatedItemsMgt", &make<TeBayRelatedItemsMgt>, &TeBaySession::setRIMgtUrl, "1.0.0",
     "/marketplace/sellerinventory/v1/services", &TeBayRIM_GetVersionRequest::Meta,
     &TeBayRIM_GetVersionResponse::Meta, &TeBayRIM_UpdateBundleStatusRequest::Meta,
     &TeBayRIM_UpdateBundleStatusResponse::Meta, "updateBundleStatus",
     &TeBayRIM_ProbeUploadRequest::Meta},
};

}  // namespace test
}  // namespace lumo
