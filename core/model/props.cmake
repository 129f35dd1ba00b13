# Published properties of schema objects, read by name into variants.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/xWSDLProps.cpp)
