#pragma once
// The ReturnMgt schema classes (unit eBayReturnMgtAPI): one class per type of the service's schema,
// generated at build time from schemas/returnmgt.schema, registered by name when LumoApi2 loads.
#include "gen/returnmgt/ReturnMgtSchema.h"
