# The skin images are artwork: made at build time from the SVG sources of resources/skin by
# tools/skin_build (librsvg), with the button captions of the build's localisation column.
# Sets SKIN_OUTPUT_DIR and SKIN_OUTPUTS for the resource embedding.
if(DEFINED LAUNCHER_LOCALISATION_COLUMN)
  set(SKIN_COLUMN "${LAUNCHER_LOCALISATION_COLUMN}")
else()
  set(SKIN_COLUMN "Trevan")
endif()
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: the skin is made with it (Debian package librsvg2-bin; "
    "scripts/install-deps installs it)")
endif()

set(SKIN_LIST ${CMAKE_SOURCE_DIR}/resources/skin/skin.txt)
set(SKIN_OUTPUT_DIR ${CMAKE_BINARY_DIR}/generated/resources)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SKIN_LIST})
file(STRINGS ${SKIN_LIST} skin_lines REGEX "^[^#]")
set(SKIN_OUTPUTS "")
set(skin_sources "")
foreach(line ${skin_lines})
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  list(LENGTH words count)
  if(count LESS 4)
    continue()
  endif()
  list(GET words 0 output)
  list(GET words 1 source)
  list(APPEND SKIN_OUTPUTS ${SKIN_OUTPUT_DIR}/skin/${output})
  list(APPEND skin_sources ${CMAKE_SOURCE_DIR}/resources/skin/${source})
  foreach(word ${words})
    if(word MATCHES "^shape=(.+)$")
      list(APPEND SKIN_OUTPUTS ${SKIN_OUTPUT_DIR}/skin/${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES skin_sources)
# The column as a file the rule depends on: rewritten only when it changes, so choosing
# another column in an existing build folder makes the images again.
set(skin_column_stamp ${CMAKE_BINARY_DIR}/generated/skin_column.txt)
file(CONFIGURE OUTPUT ${skin_column_stamp} CONTENT "${SKIN_COLUMN}\n")

add_custom_command(
  OUTPUT ${SKIN_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKIN_OUTPUT_DIR}/skin
  COMMAND skin-build ${SKIN_LIST} ${CMAKE_SOURCE_DIR}/resources/PellanorLauncher.csv "${SKIN_COLUMN}"
          ${SKIN_OUTPUT_DIR}/skin
  DEPENDS skin-build ${SKIN_LIST} ${skin_sources} ${CMAKE_SOURCE_DIR}/resources/PellanorLauncher.csv
          ${skin_column_stamp}
  COMMENT "Making the skin images (${SKIN_COLUMN})")
add_custom_target(skin_images DEPENDS ${SKIN_OUTPUTS})
