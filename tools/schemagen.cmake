# Schema classes generated at build time from a compact service description.
#
# lumo_generate_schema(TARGET <target> SERVICE <Service> SCHEMA <file>
#                      [NAMESPACE <c++ namespace>]  default lumo
#                      [SHARDS <n>]                 default 4: number of .cpp files
#                      [OUT <gen dir>]              default ${LUMO_GEN_DIR}; files land in <OUT>/<service>/
#                      [EXPORT <macro>]             default LUMO_EXPORT: put on every generated class
#                      [EXPORT_HEADER <header>]     default platform/Export.h: defines EXPORT
#                      [AGAINST <files>...])        descriptions whose class IDs must not be reused;
#                                                   default: the other *.schema files next to SCHEMA
#
# Produces <OUT>/<service>/<Service>Schema.h (included as "gen/<service>/<Service>Schema.h"),
# <Service>Schema_0.cpp .. <Service>Schema_<n-1>.cpp and <Service>Calls.inc. The .cpp files are
# added to <target>, which is made as an OBJECT library when it does not exist yet. The custom
# target lumo_schema_<service> runs the generator; depend on it to use the header elsewhere.
# The global property LUMO_SCHEMAS_OF_<target> lists the <service> folders made for <target>.
# A fault in the description stops the build with "file:line: error: what".
set(LUMO_SCHEMAGEN "${CMAKE_CURRENT_LIST_DIR}/schemagen.py" CACHE INTERNAL "The schema class generator")

function(lumo_generate_schema)
  cmake_parse_arguments(G "" "TARGET;SERVICE;SCHEMA;NAMESPACE;SHARDS;OUT;EXPORT;EXPORT_HEADER"
                        "AGAINST" ${ARGN})
  foreach(req TARGET SERVICE SCHEMA)
    if(NOT G_${req})
      message(FATAL_ERROR "lumo_generate_schema: ${req} is required")
    endif()
  endforeach()
  if(G_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumo_generate_schema: unknown arguments ${G_UNPARSED_ARGUMENTS}")
  endif()
  set(defaults NAMESPACE lumo SHARDS 4 OUT "${LUMO_GEN_DIR}" EXPORT LUMO_EXPORT
      EXPORT_HEADER platform/Export.h)
  while(defaults)
    list(POP_FRONT defaults key value)
    if(NOT G_${key})
      set(G_${key} "${value}")
    endif()
  endwhile()
  get_filename_component(schema "${G_SCHEMA}" ABSOLUTE)
  if(NOT DEFINED G_AGAINST)
    get_filename_component(sdir "${schema}" DIRECTORY)
    file(GLOB G_AGAINST CONFIGURE_DEPENDS "${sdir}/*.schema")
    list(REMOVE_ITEM G_AGAINST "${schema}")
  endif()

  string(TOLOWER "${G_SERVICE}" sub)
  set(dir "${G_OUT}/${sub}")
  set(header "${dir}/${G_SERVICE}Schema.h")
  set(shards "")
  math(EXPR last "${G_SHARDS} - 1")
  foreach(k RANGE ${last})
    list(APPEND shards "${dir}/${G_SERVICE}Schema_${k}.cpp")
  endforeach()
  set(calls "${dir}/${G_SERVICE}Calls.inc")
  set(stamp "${dir}/${G_SERVICE}Schema.stamp")
  file(RELATIVE_PATH shown "${CMAKE_SOURCE_DIR}" "${schema}")

  # Unchanged outputs keep their time stamps (restat), so an edit that changes nothing in the
  # C++ recompiles nothing.
  add_custom_command(
    OUTPUT "${stamp}"
    BYPRODUCTS "${header}" ${shards} "${calls}"
    COMMAND Python3::Interpreter "${LUMO_SCHEMAGEN}" "${schema}" --service "${G_SERVICE}"
            --out "${G_OUT}" --shards ${G_SHARDS} --namespace "${G_NAMESPACE}"
            --export "${G_EXPORT}" --export-header "${G_EXPORT_HEADER}"
            --source-name "${shown}" --stamp "${stamp}" --against ${G_AGAINST}
    DEPENDS "${LUMO_SCHEMAGEN}" "${schema}" ${G_AGAINST}
    COMMENT "Generating the ${G_SERVICE} schema classes"
    VERBATIM)
  add_custom_target(lumo_schema_${sub} DEPENDS "${stamp}")
  # The install takes the generated headers of the installed libraries only.
  set_property(GLOBAL APPEND PROPERTY LUMO_SCHEMAS_OF_${G_TARGET} "${sub}")

  if(NOT TARGET ${G_TARGET})
    add_library(${G_TARGET} OBJECT)
    target_link_libraries(${G_TARGET} PUBLIC LumoCore)
    lumo_warnings(${G_TARGET})
  endif()
  target_sources(${G_TARGET} PRIVATE ${shards})
  get_filename_component(inc_root "${G_OUT}" DIRECTORY)
  target_include_directories(${G_TARGET} PUBLIC "${inc_root}")
  add_dependencies(${G_TARGET} lumo_schema_${sub})
  # The shards are tables and one-line forwarders: little to gain above -O1.
  set_source_files_properties(${shards} TARGET_DIRECTORY ${G_TARGET} PROPERTIES
    GENERATED TRUE
    COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo>:-O1>")
endfunction()
