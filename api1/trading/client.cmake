# The Trading adapter and component (units LUMOAPI and eBayTrading) in LumoApi1.
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/LUMOAPI.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayTrading.cpp")
set_property(SOURCE "${CMAKE_CURRENT_LIST_DIR}/LUMOAPI.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
  "LUMO_VENDOR_URL=\"${LUMO_VENDOR_URL}\"" "LUMO_VENDOR_CONTACT=\"${LUMO_VENDOR_CONTACT}\"")
