# The BestMatch schema classes (unit eBayBestMatchAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE BestMatch
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/bestmatch.schema"
  SHARDS 2
  EXPORT LUMO_API1_API)
