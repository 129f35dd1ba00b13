# The Feedback schema classes (unit eBayFeedbackAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Feedback
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/feedback.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayFeedbackIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayFeedback.cpp")
