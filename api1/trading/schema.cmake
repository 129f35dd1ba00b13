# The Trading schema classes (unit eBayTradingAPI), generated at build time into LumoApi1.
lumo_generate_schema(TARGET LumoApi1 SERVICE Trading
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/trading.schema"
  SHARDS 8
  EXPORT LUMO_API1_API)
