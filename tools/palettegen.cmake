# Palette images drawn at build time into a design package.
#
# lumo_palette_images(TARGET <target> IMAGES <Class>=<LETTERS>...)
#
# Draws one bitmap per component class (its short name on a coloured field) into
# ${LUMO_GEN_DIR}/design/<target>Bitmaps.cpp, which defines lumo::kPaletteBitmaps, and adds
# that source to <target>.
set(LUMO_PALETTEGEN "${CMAKE_CURRENT_LIST_DIR}/palettegen.py" CACHE INTERNAL "The palette image generator")

function(lumo_palette_images)
  cmake_parse_arguments(G "" "TARGET" "IMAGES" ${ARGN})
  if(NOT G_TARGET OR NOT G_IMAGES OR G_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumo_palette_images: TARGET <target> IMAGES <Class>=<LETTERS>...")
  endif()
  set(out "${LUMO_GEN_DIR}/design/${G_TARGET}Bitmaps.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${LUMO_GEN_DIR}/design"
    COMMAND Python3::Interpreter "${LUMO_PALETTEGEN}" --out "${out}" ${G_IMAGES}
    DEPENDS "${LUMO_PALETTEGEN}"
    COMMENT "Drawing the palette images of ${G_TARGET}"
    VERBATIM)
  target_sources(${G_TARGET} PRIVATE "${out}")
endfunction()
