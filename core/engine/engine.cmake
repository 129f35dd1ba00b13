# The call engine, its session and HTTP settings, and the dumps.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/eBay.cpp)
