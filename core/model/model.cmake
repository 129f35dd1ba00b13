# Schema object model: base classes, reflection cache, base64.
target_sources(LumoCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xWSDLIntf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xWSDLValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xWSDLDateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xWSDLArray.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xWSDLStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uLUMORTTI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/uLUMOEncoding.cpp)
