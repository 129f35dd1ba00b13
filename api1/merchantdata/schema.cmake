# The merchant-data schema classes (unit eBayMerchantDataAPI), generated at build time into LumoApi1.
lumo_generate_schema(TARGET LumoApi1 SERVICE MerchantData
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/merchantdata.schema"
  SHARDS 6
  EXPORT LUMO_API1_API)
target_sources(LumoApi1 PRIVATE "${CMAKE_CURRENT_LIST_DIR}/eBayMerchantDataAPI.cpp")
