# Run-time pieces of the schema object model: string lists, 8-bit text, dates.
target_sources(LumoCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StringList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnsiText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DateUtils.cpp)
