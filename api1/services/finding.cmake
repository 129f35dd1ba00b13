# The Finding schema classes (unit eBayFindingAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Finding
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/finding.schema"
  SHARDS 2
  EXPORT LUMO_API1_API)
