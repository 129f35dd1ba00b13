#include "api1/merchantdata/eBayMerchantDataAPI.h"

#include <atomic>

namespace lumo {

namespace {
// Constant-initialized, so it is valid before the library's start-up routine runs.
constinit std::atomic<int> gUnitCounter{0};
}  // namespace

bool InitializeMerchantDataSchema() {
  if (gUnitCounter.fetch_sub(1) - 1 != -1) return false;
  RegisterMerchantDataSchema();
  return true;
}

// The value tables are constant data that live as long as the library, so there is nothing to
// release; what remains is the counter's half of the bargain.
bool FinalizeMerchantDataSchema() { return gUnitCounter.fetch_add(1) + 1 == 0; }

}  // namespace lumo
