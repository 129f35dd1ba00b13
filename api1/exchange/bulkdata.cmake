# The BulkData schema classes (unit eBayBulkDataAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE BulkData
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/bulkdata.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE "${CMAKE_CURRENT_LIST_DIR}/eBayBulkData.cpp")
