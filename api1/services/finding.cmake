# The Finding schema classes (unit eBayFindingAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Finding
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/finding.schema"
  SHARDS 2
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayFindingIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayFinding.cpp")
