#pragma once
// What the kit's tests share: an engine that takes any row and opens its steps and state, a
// row per header family over the tests' own schema, a filled session and small helpers.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/engine/eBayService.h"
#include "gen/kit/KitSchema.h"
#include "tests/support/HeaderLines.h"
#include "tests/support/MessagePump.h"

namespace lumo::test {

// One row per header family and variant. The X-EBAY-API rows take the request and response
// bases of the Errors style, the X-EBAY-SOA rows those of the errorMessage style.
inline constexpr TeBayServiceRow kTradingSet{
    TLUMOXmlService::Trading, TeBayHeaderSet::Trading, "1415", &TeBaySession::getTradingUrl,
    snDevID | snAppID | snCertID | snEPSURL, TeBayErrorStyle::Errors,
    &TeBayKit_AbstractRequestType::Meta, &TeBayKit_AbstractResponseType::Meta};
inline constexpr TeBayServiceRow kShoppingSet{
    TLUMOXmlService::Shopping, TeBayHeaderSet::Shopping, "1293", &TeBaySession::getShoppingUrl, snAppID,
    TeBayErrorStyle::Errors, &TeBayKit_AbstractRequestType::Meta, &TeBayKit_AbstractResponseType::Meta};
inline constexpr TeBayServiceRow kMerchantDataSet{
    TLUMOXmlService::MerchantData, TeBayHeaderSet::MerchantData, "1255", &TeBaySession::getMerchantDataUrl,
    snAppID, TeBayErrorStyle::Errors, &TeBayKit_AbstractRequestType::Meta,
    &TeBayKit_AbstractResponseType::Meta};
inline constexpr TeBayServiceRow kAppNameSet{
    TLUMOXmlService::Finding, TeBayHeaderSet::SoaAppName, "1.13.0", &TeBaySession::getFindingUrl, snAppID,
    TeBayErrorStyle::ErrorMessage, &TeBayKit_BaseServiceRequest::Meta, &TeBayKit_BaseServiceResponse::Meta};
inline constexpr TeBayServiceRow kTokenSet{
    TLUMOXmlService::BestMatch, TeBayHeaderSet::SoaToken, "1.7.0", &TeBaySession::getBestMatchUrl,
    snGlobalID | snToken, TeBayErrorStyle::ErrorMessage, &TeBayKit_BaseServiceRequest::Meta,
    &TeBayKit_BaseServiceResponse::Meta};
inline constexpr TeBayServiceRow kConsumerIdSet{
    TLUMOXmlService::Merchandising, TeBayHeaderSet::SoaConsumerId, "1.5.0",
    &TeBaySession::getMerchandisingUrl, snAppID | snGlobalID, TeBayErrorStyle::ErrorMessage,
    &TeBayKit_BaseServiceRequest::Meta, &TeBayKit_BaseServiceResponse::Meta};

inline bool isSoa(const TeBayServiceRow& row) { return row.Errors == TeBayErrorStyle::ErrorMessage; }

// An engine of any row, with its steps and state in reach. `version`, when set, overrides
// GetAPIVersion as a derived engine may.
class KitEngine : public TeBayService {
  LUMO_COMPONENT(KitEngine, TeBayService)
  LUMO_SERVICE_ENGINE(KitEngine, TXWSDLClass, TXWSDLClass)

public:
  explicit KitEngine(const TeBayServiceRow& row) : TeBayService(nullptr, row) {
    RegisterKitSchema();
  }
  using TeBayService::AbstractRequestTypeToHTTPRequest;
  using TeBayService::CallNameOf;
  using TeBayService::HTTPResponseToAbstractResponseType;
  using TeBayService::MultipartBody;

  std::string GetAPIVersion() const override { return version.empty() ? TeBayService::GetAPIVersion() : version; }
  std::string version;

  // A new request and response of the classes given, owned by the engine.
  template <class Rq, class Rs>
  Rq* hold() {
    delete FRequest;
    delete FResponse;
    FResponse = new Rs(this);
    auto* rq = new Rq(this);
    FRequest = rq;
    return rq;
  }
  // The call's request and response for the row's style: Ping, or findThings.
  void holdPlain() {
    if (isSoa(ServiceRow()))
      hold<TeBayKit_FindThingsRequest, TeBayKit_FindThingsResponse>()->keywords()->SetW3CValue("lamp");
    else
      hold<TeBayKit_PingRequest, TeBayKit_PingResponse>()->Text()->SetW3CValue("hello");
  }

  TLUMOError& err() { return FErr; }
  bool success() const { return FSuccess; }
  void setRequestType(std::string_view v) { FRequestType = v; }
  TMemoryStream& xmlRequest() { return *FXMLRequestStream; }
  TMemoryStream& xmlResponse() { return *FXMLResponseStream; }
  TXWSDLClass* rawResponse() const { return FResponse; }
};

// Distinct values for every session setting the rows read; every URL at `base` + a path of
// its own.
inline void fillSession(TeBaySession& s, const std::string& base = "http://127.0.0.1:9") {
  s.setOAuth("");
  s.setToken("TOKEN-abc");
  s.setSiteID(77);
  s.setDevID("dev-1");
  s.setAppID("app-2");
  s.setCertID("cert-3");
  s.setGlobalID("EBAY-DE");
  s.setEPSURL(base + "/eps");
  s.setTradingUrl(base + "/trading");
  s.setShoppingUrl(base + "/shopping");
  s.setMerchantDataUrl(base + "/merchantdata");
  s.setFindingUrl(base + "/finding");
  s.setBestMatchUrl(base + "/bestmatch");
  s.setMerchandisingUrl(base + "/merchandising");
}

// A reply of the row's style with the given acknowledgement element(s) and error entries.
inline std::string replyOf(const TeBayServiceRow& row, const std::string& inner) {
  const char* root = isSoa(row) ? "findThingsResponse" : "PingResponse";
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><") + root + " xmlns=\"urn:lumo:kit\">" + inner +
         "</" + root + ">";
}

}  // namespace lumo::test
