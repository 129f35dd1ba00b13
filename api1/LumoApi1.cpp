// Start-up of LumoApi1: each service's schema unit registers its classes by name when the
// library loads. What runs here must not rely on the library's dynamic initializers.
#include "api1/exchange/eBayBulkDataAPI.h"
#include "api1/exchange/eBayClientAlertAPI.h"
#include "api1/exchange/eBayFileTransferAPI.h"
#include "api1/merchantdata/eBayMerchantDataAPI.h"
#include "api1/services/eBayBestMatchAPI.h"
#include "api1/services/eBayFeedbackAPI.h"
#include "api1/services/eBayFindingAPI.h"
#include "api1/services/eBayMerchandisingAPI.h"
#include "api1/services/eBayProductAPI.h"
#include "api1/services/eBayProductMetaAPI.h"
#include "api1/services/eBayShoppingAPI.h"
#include "api1/trading/eBayTradingAPI.h"

namespace lumo::detail {

namespace {
// The class descriptions are constant-initialized, so they are complete before any start-up
// routine runs; each registration runs once.
__attribute__((constructor)) void lumoApi1Load() {
  RegisterTradingSchema();
  InitializeMerchantDataSchema();
  RegisterBestMatchSchema();
  RegisterMerchandisingSchema();
  RegisterProductSchema();
  RegisterProductMetaSchema();
  RegisterShoppingSchema();
  RegisterFindingSchema();
  RegisterFeedbackSchema();
  RegisterClientAlertSchema();
  RegisterFileTransferSchema();
  RegisterBulkDataSchema();
}
__attribute__((destructor)) void lumoApi1Unload() { FinalizeMerchantDataSchema(); }
}  // namespace

}  // namespace lumo::detail
