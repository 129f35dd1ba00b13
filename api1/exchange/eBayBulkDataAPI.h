#pragma once
// The BulkData schema classes (unit eBayBulkDataAPI): one class per type of the BulkData
// schema, generated at build time from schemas/bulkdata.schema, registered by name when
// LumoApi1 loads.
#include "gen/bulkdata/BulkDataSchema.h"
