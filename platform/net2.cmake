# Platform layers of the WinHTTP, WinHTTP request-object and URL-moniker transports: WinHTTP
# handles, the request object, URL monikers, connection state and multimedia timers.
target_sources(LumoCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/http/WinHttpApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http/WinHttpRequest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http/UrlMonApi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http/Connectivity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http/MMTimer.cpp)
