# What `cmake --install` puts in the prefix: the three libraries with versioned names, their
# public headers, a CMake package (find_package(LumoKit) gives LumoKit::Core, LumoKit::Api1 and
# LumoKit::Api2), pkg-config files (lumokit-core, lumokit-api1, lumokit-api2), and the design
# packages with the interface they load through, in a folder of their own.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LUMO_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/LumoKit")
set(LUMO_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/LumoKit")
set(LUMO_INSTALL_PACKAGEDIR "${CMAKE_INSTALL_LIBDIR}/LumoKit")

# The public headers need C++20 of whoever includes them.
target_compile_features(LumoCore INTERFACE cxx_std_20)

foreach(lib Core Api1 Api2)
  set(target Lumo${lib})
  # The source and build trees serve the build only; an installed consumer reads the headers
  # from the prefix.
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  set(wrapped "")
  foreach(d IN LISTS dirs)
    if(d MATCHES "^\\$<")
      list(APPEND wrapped "${d}")
    else()
      list(APPEND wrapped "$<BUILD_INTERFACE:${d}>")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES
               ${wrapped} "$<INSTALL_INTERFACE:${LUMO_INSTALL_INCLUDEDIR}>")
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${lib}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")  # the API libraries find LumoCore beside them
endforeach()

install(TARGETS LumoCore LumoApi1 LumoApi2 EXPORT LumoKitTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}")
install(EXPORT LumoKitTargets NAMESPACE LumoKit:: DESTINATION "${LUMO_INSTALL_CMAKEDIR}")
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/LumoKitConfig.cmake.in"
  "${CMAKE_BINARY_DIR}/LumoKitConfig.cmake" INSTALL_DESTINATION "${LUMO_INSTALL_CMAKEDIR}")
write_basic_package_version_file("${CMAKE_BINARY_DIR}/LumoKitConfigVersion.cmake"
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/LumoKitConfig.cmake" "${CMAKE_BINARY_DIR}/LumoKitConfigVersion.cmake"
  DESTINATION "${LUMO_INSTALL_CMAKEDIR}")

# pkg-config files that locate the prefix from where they lie, so the tree can move.
file(RELATIVE_PATH LUMO_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" LUMO_PC_TO_PREFIX "${LUMO_PC_TO_PREFIX}")
foreach(row "core;LumoCore;;the core run-time" "api1;LumoApi1;lumokit-core;the first API library"
            "api2;LumoApi2;lumokit-core;the second API library")
  list(GET row 0 LUMO_PC_NAME)
  list(GET row 1 LUMO_PC_LIB)
  list(GET row 2 LUMO_PC_REQUIRES)
  list(GET row 3 LUMO_PC_WHAT)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/lumokit.pc.in" "${CMAKE_BINARY_DIR}/lumokit-${LUMO_PC_NAME}.pc" @ONLY)
  install(FILES "${CMAKE_BINARY_DIR}/lumokit-${LUMO_PC_NAME}.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endforeach()

# The headers are found at install time, when the generated ones exist. Only the schemas of
# the installed libraries count: the tests generate classes of their own into the same folder.
set(LUMO_INSTALL_SCHEMAS "")
foreach(target LumoCore LumoApi1 LumoApi2)
  get_property(subs GLOBAL PROPERTY LUMO_SCHEMAS_OF_${target})
  list(APPEND LUMO_INSTALL_SCHEMAS ${subs})
endforeach()
install(CODE "
  set(LUMO_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(LUMO_BINARY_DIR \"${CMAKE_BINARY_DIR}\")
  set(LUMO_INSTALL_SCHEMAS \"${LUMO_INSTALL_SCHEMAS}\")
  set(LUMO_HEADER_DEST \"\${CMAKE_INSTALL_PREFIX}/${LUMO_INSTALL_INCLUDEDIR}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallHeaders.cmake\")")

if(TARGET LumoDesignIntf)
  set_target_properties(LumoDesignIntf LumoApi1Design LumoDesign2 PROPERTIES
    INSTALL_RPATH "$ORIGIN;$ORIGIN/..")
  install(TARGETS LumoDesignIntf LumoApi1Design LumoDesign2
    LIBRARY DESTINATION "${LUMO_INSTALL_PACKAGEDIR}")
endif()
