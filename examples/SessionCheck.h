#pragma once
// Which settings a service's session check found empty. The check answers only yes or no (the
// call fails with "EBAY Session is NOT valid"), which leaves a user guessing; the examples say
// by name what to fill in.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/LUMOError.h"
#include "core/engine/eBayService.h"

namespace lumo::example {

// A setting of the session: its property, its key in a session file, how to read and write it,
// and its TeBaySessionNeed bit (0: an endpoint, required by the service whose URL it is).
struct SessionSetting {
  const char* property;
  const char* iniKey;
  std::string (TeBaySession::*get)() const;
  void (TeBaySession::*set)(std::string_view);
  std::uint32_t need;
};

inline const std::vector<SessionSetting>& SessionSettings() {
  using S = TeBaySession;
  static const std::vector<SessionSetting> all = {
      {"DevID", "DevID", &S::getDevID, &S::setDevID, snDevID},
      {"AppID", "AppID", &S::getAppID, &S::setAppID, snAppID},
      {"CertID", "CertID", &S::getCertID, &S::setCertID, snCertID},
      {"Token", "Token", &S::getToken, &S::setToken, snToken},
      {"GlobalID", "GlobalID", &S::getGlobalID, &S::setGlobalID, snGlobalID},
      {"EPSURL", "EPSURL", &S::getEPSURL, &S::setEPSURL, snEPSURL},
      {"TradingUrl", "TradingUrl", &S::getTradingUrl, &S::setTradingUrl, 0},
      {"ShoppingUrl", "ShoppingUrl", &S::getShoppingUrl, &S::setShoppingUrl, 0},
      {"FindingUrl", "FindingUrl", &S::getFindingUrl, &S::setFindingUrl, 0},
      {"ProductUrl", "ProductUrl", &S::getProductUrl, &S::setProductUrl, 0},
      {"ProductMetaUrl", "ProductMetaUrl", &S::getProductMetaUrl, &S::setProductMetaUrl, 0},
      {"BestMatchUrl", "BestMatchUrl", &S::getBestMatchUrl, &S::setBestMatchUrl, 0},
      {"MerchandisingUrl", "MerchandisingUrl", &S::getMerchandisingUrl, &S::setMerchandisingUrl, 0},
      {"FeedbackUrl", "FeedbackUrl", &S::getFeedbackUrl, &S::setFeedbackUrl, 0},
      {"ClientAlertUrl", "ClientAlertUrl", &S::getClientAlertUrl, &S::setClientAlertUrl, 0},
      {"MerchantDataUrl", "MerchantDataUrl", &S::getMerchantDataUrl, &S::setMerchantDataUrl, 0},
      {"BulkDataUrl", "BulkDataUrl", &S::getBulkDataUrl, &S::setBulkDataUrl, 0},
      {"FileTransferUrl", "FileTransferUrl", &S::getFileTransferUrl, &S::setFileTransferUrl, 0},
      {"ReturnMgtUrl", "ReturnMgtUrl", &S::getReturnMgtUrl, &S::setReturnMgtUrl, 0},
      {"RCMUrl", "ResoCaseMgtUrl", &S::getRCMUrl, &S::setRCMUrl, 0},
      {"BPUrl", "BPMgtUrl", &S::getBPMgtUrl, &S::setBPMgtUrl, 0},
      {"RIMgtUrl", "RelatedItemsMgtUrl", &S::getRIMgtUrl, &S::setRIMgtUrl, 0},
  };
  return all;
}

// The endpoint setting of `service`. Its row names a getter, and a getter's address may differ
// from library to library (inline functions are not exported), so it is found by reading a
// session whose every endpoint holds its own property name.
inline const SessionSetting* EndpointOf(const TeBayService& service) {
  TeBaySession probe(nullptr);
  for (const SessionSetting& s : SessionSettings())
    if (s.need == 0) (probe.*s.set)(s.property);
  const std::string name = (probe.*service.ServiceRow().Url)();
  for (const SessionSetting& s : SessionSettings())
    if (s.need == 0 && name == s.property) return &s;
  return nullptr;
}

// The settings the session check of `service` requires that its session leaves empty.
inline std::vector<const SessionSetting*> EmptyRequiredSettings(const TeBayService& service) {
  std::vector<const SessionSetting*> empty;
  const TeBaySession* session = service.Session();
  if (!session) return empty;
  const SessionSetting* endpoint = EndpointOf(service);
  for (const SessionSetting& s : SessionSettings()) {
    const bool required = s.need != 0 ? (service.ServiceRow().Needs & s.need) != 0 : &s == endpoint;
    if (required && (session->*s.get)().empty()) empty.push_back(&s);
  }
  return empty;
}

// After a failed call: when the session check refused it, names the settings to fill in.
inline void ExplainSessionCheck(const TeBayService& service, std::ostream& out) {
  if (service.Error() != ErrorTable(9)) return;
  out << "          " << service.ClassName() << " requires these settings, which its session leaves empty: ";
  const char* comma = "";
  for (const SessionSetting* s : EmptyRequiredSettings(service)) {
    out << comma << s->property;
    if (std::string_view(s->property) != s->iniKey) out << " (key " << s->iniKey << " in a session file)";
    comma = ", ";
  }
  out << "\n";
}

}  // namespace lumo::example
