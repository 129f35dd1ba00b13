#pragma once
// The BestMatch schema classes (unit eBayBestMatchAPI): one class per type of the BestMatch
// schema, generated at build time from schemas/bestmatch.schema, registered by name when
// LumoApi1 loads.
#include "gen/bestmatch/BestMatchSchema.h"
