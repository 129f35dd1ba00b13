# The ProductMeta schema classes (unit eBayProductMetaAPI) and its engine and component.
lumo_generate_schema(TARGET LumoApi1 SERVICE ProductMeta
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/productmeta.schema"
  SHARDS 1
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayProductMetaIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayProductMeta.cpp")
