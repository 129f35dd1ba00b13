# The HTTP engine under the four transports (libcurl, zlib, OpenSSL verify codes).
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/http/HttpEngine.cpp)
