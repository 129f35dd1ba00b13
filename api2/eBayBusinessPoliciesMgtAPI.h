#pragma once
// The BusinessPoliciesMgt schema classes (unit eBayBusinessPoliciesMgtAPI): one class per type of
// the service's schema, generated at build time from schemas/businesspoliciesmgt.schema, registered
// by name when LumoApi2 loads.
#include "gen/businesspoliciesmgt/BusinessPoliciesMgtSchema.h"
