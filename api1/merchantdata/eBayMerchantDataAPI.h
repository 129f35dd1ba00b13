#pragma once
// The merchant-data schema classes (unit eBayMerchantDataAPI): one class per type of the
// merchant-data schema, generated at build time from schemas/merchantdata.schema.
#include "gen/merchantdata/MerchantDataSchema.h"

namespace lumo {

// The unit's start-up and shut-down share one counter: start-up registers the classes only
// when it takes the counter from 0 to -1, shut-down does its part only when it brings the
// counter back to 0. Each answers whether it did its work. LumoApi1 calls both when it is
// loaded and unloaded; further calls are harmless.
LUMO_API1_API bool InitializeMerchantDataSchema();
LUMO_API1_API bool FinalizeMerchantDataSchema();

}  // namespace lumo
