#pragma once
// The client-alert schema classes (unit eBayClientAlertAPI): one class per type of the
// client-alert schema, generated at build time from schemas/clientalert.schema, registered by
// name when LumoApi1 loads.
#include "gen/clientalert/ClientAlertSchema.h"
