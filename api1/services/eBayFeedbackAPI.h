#pragma once
// The Feedback schema classes (unit eBayFeedbackAPI): one class per type of the Feedback
// schema, generated at build time from schemas/feedback.schema, registered by name when
// LumoApi1 loads.
#include "gen/feedback/FeedbackSchema.h"
