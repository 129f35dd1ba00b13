# The default transport.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eBayWinInetHTTPLayer.cpp)
