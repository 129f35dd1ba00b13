# The Shopping schema classes (unit eBayShoppingAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Shopping
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/shopping.schema"
  SHARDS 4
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayShoppingIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayShopping.cpp")
