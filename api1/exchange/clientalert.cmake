# The client-alert service in LumoApi1: the name-value query writer (uLUMOPnv), the JSON-to-XML
# conversion (uLUMOJson, on RapidJSON), the schema classes (eBayClientAlertAPI), the engine
# (eBayClientAlertIntf) and the component (eBayClientAlert).
find_package(RapidJSON REQUIRED CONFIG)
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/uLUMOPnv.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/uLUMOJson.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayClientAlertIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayClientAlert.cpp")
lumo_generate_schema(TARGET LumoApi1 SERVICE ClientAlert
  SCHEMA "${CMAKE_SOURCE_DIR}/schemas/clientalert.schema"
  SHARDS 2
  EXPORT LUMO_API1_API)
