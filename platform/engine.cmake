# Platform pieces of the call engine: threads, hidden windows and their messages, COM
# apartments, INI files, per-user data protection, GUIDs.
target_sources(LumoCore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ComApartment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IniFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataProtection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Guid.cpp)
