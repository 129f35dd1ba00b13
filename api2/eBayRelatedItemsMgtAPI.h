#pragma once
// The RelatedItemsMgt schema classes (unit eBayRelatedItemsMgtAPI): one class per type of the
// service's schema, generated at build time from schemas/relateditemsmgt.schema, registered by name
// when LumoApi2 loads.
#include "gen/relateditemsmgt/RelatedItemsMgtSchema.h"
