# The skin images are artwork: made at build time from the SVG sources of resources/skin by
# tools/skin_build (librsvg), with the button captions of the build's localisation column.
# Every image is also made at each of the display scales (SKIN_SCALE_PERCENTS), so a
# high-density screen gets sharp pictures and nothing is scaled at run time.
# Sets SKIN_OUTPUT_DIR, SKIN_OUTPUTS and RESOURCE_MANIFEST (resources/manifest.txt with the
# scaled pictures added) for the resource embedding.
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
# The scales the launcher rounds a screen's density to, besides 100 (app/display_scale.cpp).
set(SKIN_SCALE_PERCENTS 125 150 175 200 250 300)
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
  string(REGEX REPLACE "\\.[^.]*$" "" stem "${output}")
  string(REGEX MATCH "\\.[^.]*$" extension "${output}")
  foreach(percent ${SKIN_SCALE_PERCENTS})
    list(APPEND SKIN_OUTPUTS ${SKIN_OUTPUT_DIR}/skin/${stem}@${percent}${extension})
  endforeach()
  foreach(word ${words})
    if(word MATCHES "^shape=(.+)$")
      list(APPEND SKIN_OUTPUTS ${SKIN_OUTPUT_DIR}/skin/${CMAKE_MATCH_1})
      string(REGEX REPLACE "\\.[^.]*$" "" shape_stem "${CMAKE_MATCH_1}")
      foreach(percent ${SKIN_SCALE_PERCENTS})
        list(APPEND SKIN_OUTPUTS ${SKIN_OUTPUT_DIR}/skin/${shape_stem}@${percent}.png)
      endforeach()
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
          ${SKIN_OUTPUT_DIR}/skin ${SKIN_SCALE_PERCENTS}
  DEPENDS skin-build ${SKIN_LIST} ${skin_sources} ${CMAKE_SOURCE_DIR}/resources/PellanorLauncher.csv
          ${skin_column_stamp}
  COMMENT "Making the skin images (${SKIN_COLUMN})")
add_custom_target(skin_images DEPENDS ${SKIN_OUTPUTS})

# The resource manifest with every picture of the skin also at each scale: "NAME@PERCENT",
# type PNG (the shape bitmap's scaled forms are PNG masks).
set(RESOURCE_MANIFEST ${CMAKE_BINARY_DIR}/generated/manifest.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/manifest.txt)
file(READ ${CMAKE_SOURCE_DIR}/resources/manifest.txt manifest_text)
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/manifest.txt manifest_lines REGEX "^(PNG|BITMAP)[ \t]+[^ \t]+[ \t]+skin/")
string(APPEND manifest_text "# The skin at the display scales, added by the build (cmake/skin.cmake).\n")
foreach(line ${manifest_lines})
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  list(GET words 1 name)
  list(GET words 2 file)
  string(REGEX REPLACE "\\.[^.]*$" "" stem "${file}")
  foreach(percent ${SKIN_SCALE_PERCENTS})
    string(APPEND manifest_text "PNG ${name}@${percent} ${stem}@${percent}.png\n")
  endforeach()
endforeach()
file(CONFIGURE OUTPUT ${RESOURCE_MANIFEST} CONTENT "${manifest_text}" @ONLY)
