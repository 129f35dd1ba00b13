# The Feedback schema classes (unit eBayFeedbackAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Feedback
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/feedback.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
