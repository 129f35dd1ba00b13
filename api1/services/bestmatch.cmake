# The BestMatch schema classes (unit eBayBestMatchAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE BestMatch
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/bestmatch.schema"
  SHARDS 2
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayBestMatchIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayBestMatch.cpp")
