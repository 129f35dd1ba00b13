#pragma once
// The Shopping schema classes (unit eBayShoppingAPI): one class per type of the Shopping
// schema, generated at build time from schemas/shopping.schema, registered by name when
// LumoApi1 loads.
#include "gen/shopping/ShoppingSchema.h"
