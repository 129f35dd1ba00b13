# The call engine, its session and HTTP settings, and the dumps.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eBay.cpp)
# The service kit: the one XML call algorithm every service engine runs from its row.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eBayService.cpp)
