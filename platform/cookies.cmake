# The internet layer's cookie store, in memory (libcurl's cookie engine through a share handle).
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http/Cookies.cpp)
