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

# A shop's skin folder (LAUNCHER_SKIN_DIR of its profile) holds the files it draws its own:
# each takes the place of resources/skin's file of the same name; the build renders from the
# two merged into one folder.
set(skin_base_dir ${CMAKE_SOURCE_DIR}/resources/skin)
if(LAUNCHER_SKIN_DIR)
  if(NOT IS_DIRECTORY "${LAUNCHER_SKIN_DIR}")
    message(FATAL_ERROR "LAUNCHER_SKIN_DIR: names no folder: ${LAUNCHER_SKIN_DIR} (the shop's own skin files, "
      "each replacing the one of resources/skin with its name)")
  endif()
  set(skin_source_dir ${CMAKE_BINARY_DIR}/generated/skin-source)
  file(GLOB skin_base_files ${skin_base_dir}/*)
  file(GLOB skin_shop_files ${LAUNCHER_SKIN_DIR}/*)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${skin_base_files} ${skin_shop_files})
  file(REMOVE_RECURSE ${skin_source_dir})
  file(COPY ${skin_base_files} DESTINATION ${skin_source_dir})
  file(COPY ${skin_shop_files} DESTINATION ${skin_source_dir})
else()
  set(skin_source_dir ${skin_base_dir})
endif()
set(SKIN_SOURCE_DIR ${skin_source_dir})

set(SKIN_LIST ${skin_source_dir}/skin.txt)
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
  list(APPEND skin_sources ${skin_source_dir}/${source})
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
