# Variants and the generic read of published properties.
target_sources(LumoCore PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Variant.cpp)
