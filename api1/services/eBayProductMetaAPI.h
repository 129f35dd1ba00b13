#pragma once
// The ProductMeta schema classes (unit eBayProductMetaAPI): one class per type of the
// ProductMeta schema, generated at build time from schemas/productmeta.schema, registered by
// name when LumoApi1 loads.
#include "gen/productmeta/ProductMetaSchema.h"
