# Run by `cmake --install`: installs every header of core/, api1/ and api2/, the generated
# schema headers, and the platform headers they include, found by following their quoted
# includes. Nothing else of the platform is installed. A public header that includes a header
# of the tests, or one that is nowhere, stops the install.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
file(GLOB_RECURSE queue RELATIVE "${LUMO_SOURCE_DIR}"
  "${LUMO_SOURCE_DIR}/core/*.h" "${LUMO_SOURCE_DIR}/api1/*.h" "${LUMO_SOURCE_DIR}/api2/*.h")
file(GLOB generated RELATIVE "${LUMO_BINARY_DIR}"
  "${LUMO_BINARY_DIR}/gen/*/*.h" "${LUMO_BINARY_DIR}/gen/*/*.inc")
list(APPEND queue ${generated})
# The reply limit (http::SetReplyLimit) is a setting callers may change.
list(APPEND queue "platform/http/HttpEngine.h")

set(found "")
while(queue)
  list(POP_FRONT queue rel)
  if(rel IN_LIST found)
    continue()
  endif()
  if(EXISTS "${LUMO_SOURCE_DIR}/${rel}")
    set(file "${LUMO_SOURCE_DIR}/${rel}")
  elseif(EXISTS "${LUMO_BINARY_DIR}/${rel}")
    set(file "${LUMO_BINARY_DIR}/${rel}")
  else()
    message(FATAL_ERROR "A public header includes \"${rel}\", which is neither in the sources nor generated")
  endif()
  if(rel MATCHES "^tests/")
    message(FATAL_ERROR "A public header includes \"${rel}\" of the tests")
  endif()
  list(APPEND found "${rel}")
  set(from_${rel} "${file}")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
    list(APPEND queue "${inc}")
  endforeach()
endwhile()

# One install per folder.
set(dirs "")
foreach(rel IN LISTS found)
  get_filename_component(dir "${rel}" DIRECTORY)
  list(APPEND files_${dir} "${from_${rel}}")
  list(APPEND dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES dirs)
foreach(dir IN LISTS dirs)
  file(INSTALL DESTINATION "${LUMO_HEADER_DEST}/${dir}" TYPE FILE FILES ${files_${dir}})
endforeach()
cmake_policy(POP)
