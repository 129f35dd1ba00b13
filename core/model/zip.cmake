# The PKZIP archive reader and writer.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/uLUMOZip.cpp)
