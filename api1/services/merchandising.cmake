# The Merchandising schema classes (unit eBayMerchandisingAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Merchandising
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/merchandising.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayMerchandisingIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayMerchandising.cpp")
