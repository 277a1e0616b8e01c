# What a customer's machine receives: the program folder (the launcher, its launcher.ini
# and settings/ beside it, self-contained), a desktop entry and the window's icon.
# `make package` builds a .deb of it (Release, stripped, FLTK linked statically).

set(LAUNCHER_PROGRAM_FOLDER "opt/pellanor-launcher" CACHE STRING "Program folder, below the install prefix")
set(LAUNCHER_INI "${CMAKE_SOURCE_DIR}/docs/launcher.ini.example" CACHE FILEPATH
    "The launcher.ini the package installs in the program folder")
set(LAUNCHER_SETTINGS_DIR "${CMAKE_SOURCE_DIR}/packaging/settings" CACHE PATH
    "Folder whose files the package installs as the program folder's settings/ (base copies)")

if(TARGET pellanor-launcher)
  install(TARGETS pellanor-launcher RUNTIME DESTINATION ${LAUNCHER_PROGRAM_FOLDER})
endif()
install(FILES ${LAUNCHER_INI} DESTINATION ${LAUNCHER_PROGRAM_FOLDER} RENAME launcher.ini)
install(DIRECTORY ${LAUNCHER_SETTINGS_DIR}/ DESTINATION ${LAUNCHER_PROGRAM_FOLDER}/settings)

# The command on the PATH is a link: the launcher still finds its program folder, since it
# resolves its own executable.
file(RELATIVE_PATH _link_target /usr/bin /${LAUNCHER_PROGRAM_FOLDER}/pellanor-launcher)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ${_link_target} ${CMAKE_BINARY_DIR}/packaging/pellanor-launcher SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pellanor-launcher DESTINATION usr/bin)

# The desktop entry starts the launcher and names its window class, so the desktop groups
# the window under the entry's icon.
configure_file(${CMAKE_SOURCE_DIR}/packaging/pellanor-launcher.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/pellanor-launcher.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/pellanor-launcher.desktop DESTINATION usr/share/applications)

# The icon is the window's own: the file the resource manifest gives as icon 128, made with
# the skin or taken from resources/.
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/manifest.txt _icon_line REGEX "^ICON[ \t]+128[ \t]")
string(REGEX REPLACE "^ICON[ \t]+128[ \t]+" "" _icon_file "${_icon_line}")
if("${SKIN_OUTPUT_DIR}/${_icon_file}" IN_LIST SKIN_OUTPUTS)
  set(_icon_path ${SKIN_OUTPUT_DIR}/${_icon_file})
else()
  set(_icon_path ${CMAKE_SOURCE_DIR}/resources/${_icon_file})
endif()
install(FILES ${_icon_path} DESTINATION usr/share/icons/hicolor/48x48/apps RENAME pellanor-launcher.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellanor-launcher)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellanor")
set(CPACK_PACKAGE_CONTACT "Pellanor support <support@pellanor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pellanor installer and launcher wizard (${LAUNCHER_LOCALISATION_COLUMN} build)")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the launcher links dynamically, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)
