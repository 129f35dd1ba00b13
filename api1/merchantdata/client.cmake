# The merchant-data engine and component (units eBayMerchantDataIntf and eBayMerchantData).
target_sources(LumoApi1 PRIVATE
  "${CMAKE_CURRENT_LIST_DIR}/eBayMerchantDataIntf.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/eBayMerchantData.cpp")
