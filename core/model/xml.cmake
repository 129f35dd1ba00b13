# XML engine and the conversions of schema objects.
target_sources(LumoCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/uLUMOMSXML3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xWSDLConvert.cpp)
