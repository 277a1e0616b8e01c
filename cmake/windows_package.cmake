# The Windows package: pellanor-launcher-VERSION.msi, built by wixl (msitools) from a staging
# folder of the build and signed as the program is (cmake/windows_signing.cmake). The
# program folder holds the signed launcher, launcher.ini and settings/; a Start-menu
# shortcut; the uninstall entry names LAUNCHER_COMPANY, the version and the icon.
# Windows Installer compares three fields of a version: a new package must change one of
# the first three of the project's version to upgrade an installed one.
set(LAUNCHER_MSI_SCOPE "perUser" CACHE STRING
  "Who the package installs for: perUser (no elevation, the default) or perMachine")
set_property(CACHE LAUNCHER_MSI_SCOPE PROPERTY STRINGS perUser perMachine)
if(NOT LAUNCHER_MSI_SCOPE MATCHES "^(perUser|perMachine)$")
  message(FATAL_ERROR "LAUNCHER_MSI_SCOPE must be perUser or perMachine, not \"${LAUNCHER_MSI_SCOPE}\"")
endif()
set(LAUNCHER_INI "${CMAKE_SOURCE_DIR}/docs/launcher.ini.example" CACHE FILEPATH
    "The launcher.ini the package installs in the program folder")
set(LAUNCHER_SETTINGS_DIR "${CMAKE_SOURCE_DIR}/packaging/settings" CACHE PATH
    "Folder whose files the package installs as the program folder's settings/ (base copies)")
set(LAUNCHER_PRODUCT_NAME "Installeur Pellanor")
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(NOT WIXL OR NOT MSIBUILD)
  message(FATAL_ERROR "wixl and msibuild not found: the Windows package is built with them "
                      "(Debian package msitools; scripts/install-deps --windows installs it)")
endif()

if(LAUNCHER_MSI_SCOPE STREQUAL "perUser")
  set(PROGRAM_FOLDER_OPEN "<Directory Id=\"LocalAppDataFolder\"><Directory Id=\"UserPrograms\" Name=\"Programs\">")
  set(PROGRAM_FOLDER_CLOSE "</Directory></Directory>")
else()
  set(PROGRAM_FOLDER_OPEN "<Directory Id=\"ProgramFiles64Folder\">")
  set(PROGRAM_FOLDER_CLOSE "</Directory>")
endif()
file(GLOB settings_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${LAUNCHER_SETTINGS_DIR}/*)
set(SETTINGS_FILES "")
set(n 0)
foreach(f ${settings_files})
  get_filename_component(name ${f} NAME)
  math(EXPR n "${n} + 1")
  string(APPEND SETTINGS_FILES "                <File Id=\"Settings${n}\" Name=\"${name}\" Source=\"settings/${name}\"/>\n")
endforeach()

set(PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package)
set(PACKAGE_SOURCE ${PACKAGE_STAGE}/pellanor-launcher.wxs)
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/pellanor-launcher.wxs.in ${PACKAGE_SOURCE} @ONLY)
set(MSI_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(LAUNCHER_MSI ${CMAKE_BINARY_DIR}/pellanor-launcher-${PROJECT_VERSION}.msi)
# The command that makes an unsigned package of VERSION into OUT from the staging folder
# (the tests make a later version with it).
set(MAKE_WINDOWS_PACKAGE bash ${CMAKE_SOURCE_DIR}/cmake/make_windows_package.sh ${PACKAGE_STAGE})
add_custom_command(OUTPUT ${LAUNCHER_MSI}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PACKAGE_STAGE}/settings
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PACKAGE_STAGE}/settings
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:pellanor-launcher> ${PACKAGE_STAGE}/pellanor-launcher.exe
  COMMAND ${CMAKE_COMMAND} -E copy ${LAUNCHER_INI} ${PACKAGE_STAGE}/launcher.ini
  COMMAND ${CMAKE_COMMAND} -E copy ${LAUNCHER_ICO} ${PACKAGE_STAGE}/pellanor-launcher.ico
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${LAUNCHER_SETTINGS_DIR} ${PACKAGE_STAGE}/settings
  COMMAND ${MAKE_WINDOWS_PACKAGE} ${MSI_VERSION} ${LAUNCHER_MSI}
  COMMAND ${SIGN_WINDOWS_FILE} ${LAUNCHER_MSI} ${LAUNCHER_PRODUCT_NAME} ${SIGNER_OPTIONS}
  DEPENDS pellanor-launcher ${PACKAGE_SOURCE} ${LAUNCHER_INI} ${settings_files} ${LAUNCHER_ICO}
          ${CMAKE_SOURCE_DIR}/cmake/make_windows_package.sh
  COMMENT "Making and signing the Windows package"
  VERBATIM)
add_custom_target(windows-package ALL DEPENDS ${LAUNCHER_MSI})

# Installed, run from its shortcut to End, upgraded by the next patch version over an edited
# launcher.ini, and removed, under Wine.
math(EXPR next_patch "${PROJECT_VERSION_PATCH} + 1")
add_test(NAME win32.PackageInstallRunUpgradeRemove
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh package ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD}
          ${LAUNCHER_MSI} ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${next_patch})
# Alone: it shares the prefix's application-data folder and the screen with the other runs.
set_tests_properties(win32.PackageInstallRunUpgradeRemove PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)
if(SIGNING_PKI)
  add_test(NAME win32.PackageSignature
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/signature-check.sh ${LAUNCHER_MSI} ${SIGNING_PKI}/ca.pem)
endif()
