# The Shopping schema classes (unit eBayShoppingAPI), generated at build time into LumoApi1.
lumo_generate_schema(TARGET LumoApi1 SERVICE Shopping
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/shopping.schema"
  SHARDS 4
  EXPORT LUMO_API1_API)
