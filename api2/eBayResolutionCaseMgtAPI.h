#pragma once
// The ResolutionCaseMgt schema classes (unit eBayResolutionCaseMgtAPI): one class per type of the
// service's schema, generated at build time from schemas/resolutioncasemgt.schema, registered by
// name when LumoApi2 loads.
#include "gen/resolutioncasemgt/ResolutionCaseMgtSchema.h"
