# The Trading adapter and component (units LUMOAPI and eBayTrading) in LumoApi1.
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/LUMOAPI.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayTrading.cpp")
