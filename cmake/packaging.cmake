# What a customer's machine receives: the program folder (the launcher, its launcher.ini
# and settings/ beside it, self-contained), the command, a desktop entry, the icons, a manual
# page and the AppStream metadata. `make package` builds a .deb of it (Release, stripped,
# FLTK linked statically). Every name carries the shop's command name, so two shops'
# packages install side by side.

set(_pkg ${LAUNCHER_COMMAND_NAME})
set(_pkg_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_pkg_out})

set(LAUNCHER_PROGRAM_FOLDER "opt/${LAUNCHER_COMMAND_NAME}" CACHE STRING "Program folder, below the install prefix")
set(LAUNCHER_INI "${CMAKE_SOURCE_DIR}/docs/launcher.ini.example" CACHE FILEPATH
    "The launcher.ini the package installs in the program folder")
set(LAUNCHER_SETTINGS_DIR "${CMAKE_SOURCE_DIR}/packaging/settings" CACHE PATH
    "Folder whose files the package installs as the program folder's settings/ (base copies)")

if(TARGET pellanor-launcher)
  # The package's build names the program after the shop (install(TARGETS) keeps the name
  # and lets CPack strip it).
  if(LAUNCHER_PACKAGE_BUILD)
    set_target_properties(pellanor-launcher PROPERTIES OUTPUT_NAME ${_pkg})
  endif()
  install(TARGETS pellanor-launcher RUNTIME DESTINATION ${LAUNCHER_PROGRAM_FOLDER})
endif()
# The accessibility module, where the launcher looks for it: beside itself.
install(TARGETS pellanor-accessibility LIBRARY DESTINATION ${LAUNCHER_PROGRAM_FOLDER})

# The shop's login-exchange key and vector go into the installed launcher.ini, below its
# [Service] line. (file(READ) hands the lines over without their CR; the file is written
# with CR LF again, as launcher.ini files are.)
file(READ ${LAUNCHER_INI} _launcher_ini)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${LAUNCHER_INI})
string(REPLACE "\r" "" _launcher_ini "${_launcher_ini}")
if(NOT LAUNCHER_LOGIN_KEY STREQUAL "")
  set(_secrets "LoginKey=${LAUNCHER_LOGIN_KEY}\nLoginIV=${LAUNCHER_LOGIN_IV}\n")
  string(REGEX REPLACE "(^|\n)\\[Service\\]\n" "\\1[Service]\n${_secrets}" _with_secrets "${_launcher_ini}")
  if(_with_secrets STREQUAL _launcher_ini)
    set(_with_secrets "${_launcher_ini}\n[Service]\n${_secrets}")
  endif()
  set(_launcher_ini "${_with_secrets}")
endif()
string(REPLACE "\n" "\r\n" _launcher_ini "${_launcher_ini}")
# Written only when it changes, so a configure alone rebuilds nothing.
set(_old_ini "")
if(EXISTS ${_pkg_out}/launcher.ini)
  file(READ ${_pkg_out}/launcher.ini _old_ini HEX)
endif()
string(HEX "${_launcher_ini}" _new_ini)
if(NOT _old_ini STREQUAL _new_ini)
  file(WRITE ${_pkg_out}/launcher.ini "${_launcher_ini}")
endif()
install(FILES ${_pkg_out}/launcher.ini DESTINATION ${LAUNCHER_PROGRAM_FOLDER})
install(DIRECTORY ${LAUNCHER_SETTINGS_DIR}/ DESTINATION ${LAUNCHER_PROGRAM_FOLDER}/settings)

# The example beside it is what --help points at; never read by the launcher.
install(FILES ${CMAKE_SOURCE_DIR}/docs/launcher.ini.example DESTINATION usr/share/doc/${_pkg})

# The command on the PATH is an absolute link: the launcher still finds its program folder,
# since it resolves its own executable.
file(CREATE_LINK /${LAUNCHER_PROGRAM_FOLDER}/${_pkg} ${_pkg_out}/${_pkg} SYMBOLIC)
install(FILES ${_pkg_out}/${_pkg} DESTINATION usr/bin)

# The desktop entry starts the launcher and names its window class, so the desktop groups
# the window under the entry's icon.
configure_file(${CMAKE_SOURCE_DIR}/packaging/pellanor-launcher.desktop.in ${_pkg_out}/${_pkg}.desktop @ONLY)
install(FILES ${_pkg_out}/${_pkg}.desktop DESTINATION usr/share/applications)
configure_file(${CMAKE_SOURCE_DIR}/packaging/metainfo.xml.in ${_pkg_out}/${_pkg}.metainfo.xml @ONLY)
install(FILES ${_pkg_out}/${_pkg}.metainfo.xml DESTINATION usr/share/metainfo)

# The manual page, with the version and the shop's names filled in, compressed as Debian
# wants it.
string(TIMESTAMP _pkg_date "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/launcher.1.in ${_pkg_out}/${_pkg}.1 @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${_pkg_out}/${_pkg}.1.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${_pkg_out}/${_pkg}.1 > ${_pkg_out}/${_pkg}.1.gz
  DEPENDS ${_pkg_out}/${_pkg}.1 VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${_pkg_out}/changelog @ONLY)
add_custom_command(OUTPUT ${_pkg_out}/changelog.gz
  COMMAND ${GZIP_PROGRAM} -9nc ${_pkg_out}/changelog > ${_pkg_out}/changelog.gz
  DEPENDS ${_pkg_out}/changelog VERBATIM)
install(FILES ${_pkg_out}/${_pkg}.1.gz DESTINATION usr/share/man/man1)
install(FILES ${_pkg_out}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION usr/share/doc/${_pkg})

# The icons: the skin's icon source at every usual size, and the source itself.
set(_icon_svg ${SKIN_SOURCE_DIR}/icon.svg)
set(_icon_outputs ${_pkg_out}/${_pkg}.1.gz ${_pkg_out}/changelog.gz)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${_pkg_out}/icons/${size}/${_pkg}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_pkg_out}/icons/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${_icon_svg}
    DEPENDS ${_icon_svg} VERBATIM)
  install(FILES ${png} DESTINATION usr/share/icons/hicolor/${size}x${size}/apps)
  list(APPEND _icon_outputs ${png})
endforeach()
install(FILES ${_icon_svg} DESTINATION usr/share/icons/hicolor/scalable/apps RENAME ${_pkg}.svg)
add_custom_target(package_files ALL DEPENDS ${_icon_outputs})

# The administrator's settings are conffiles: an edit survives upgrades and reinstalls (dpkg
# asks when the package's copy changed too), and purge removes them with the program folder.
set(_conffiles "/${LAUNCHER_PROGRAM_FOLDER}/launcher.ini\n")
file(GLOB _base_settings RELATIVE ${LAUNCHER_SETTINGS_DIR} ${LAUNCHER_SETTINGS_DIR}/*)
foreach(f ${_base_settings})
  string(APPEND _conffiles "/${LAUNCHER_PROGRAM_FOLDER}/settings/${f}\n")
endforeach()
file(WRITE ${_pkg_out}/conffiles "${_conffiles}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/postrm.in ${_pkg_out}/postrm @ONLY FILE_PERMISSIONS
               OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${_pkg})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellanor")
set(CPACK_PACKAGE_CONTACT "Pellanor support <support@pellanor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Pellanor installer and launcher wizard for ${LAUNCHER_SHOP_TITLE}")
# CPack puts the summary first and indents every line of this.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The wizard logs the customer in at the Pellanor digital document
service, downloads the service's installer, checks its digest and its code
signature against the shop's trust anchors, and starts it with the account.

This is the ${LAUNCHER_SHOP_TITLE} shop's build; its settings are in
/${LAUNCHER_PROGRAM_FOLDER}/launcher.ini.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the launcher links dynamically, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl, libsystemd and libproxy are loaded at run time, so dpkg-shlibdeps cannot see
# them: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${CURL_VERSION}), libsystemd0")
if(LAUNCHER_LIBPROXY)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libproxy1v5")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_pkg_out}/conffiles ${_pkg_out}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
