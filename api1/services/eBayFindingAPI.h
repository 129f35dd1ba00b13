#pragma once
// The Finding schema classes (unit eBayFindingAPI): one class per type of the Finding schema,
// generated at build time from schemas/finding.schema, registered by name when LumoApi1 loads.
#include "gen/finding/FindingSchema.h"
