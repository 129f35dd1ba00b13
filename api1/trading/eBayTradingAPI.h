#pragma once
// The Trading schema classes (unit eBayTradingAPI): one class per type of the Trading schema,
// generated at build time from schemas/trading.schema, registered by name when LumoApi1 loads.
#include "gen/trading/TradingSchema.h"
