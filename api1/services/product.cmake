# The Product schema classes (unit eBayProductAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE Product
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/product.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayProductIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayProduct.cpp")
