# The WinHTTP, WinHTTP request-object and URL-moniker transports and the URL-moniker client.
target_sources(LumoCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uLUMOWinHTTP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eBayWinHttpHTTPLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eBayWinHttpComHTTPLayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uLUMOUrlMoniker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eBayUrlMonHTTPLayer.cpp)
