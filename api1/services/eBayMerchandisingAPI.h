#pragma once
// The Merchandising schema classes (unit eBayMerchandisingAPI): one class per type of the
// Merchandising schema, generated at build time from schemas/merchandising.schema, registered
// by name when LumoApi1 loads.
#include "gen/merchandising/MerchandisingSchema.h"
