#pragma once
// The Product schema classes (unit eBayProductAPI): one class per type of the Product schema,
// generated at build time from schemas/product.schema, registered by name when LumoApi1 loads.
#include "gen/product/ProductSchema.h"
