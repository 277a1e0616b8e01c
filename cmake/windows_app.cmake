# The wizard on Win32: the shared application sources (the dialog's logic, the application
# object, the command line, the run's folders), the window and controls of app/win32/, and
# pellanor-launcher.exe; their tests under Wine.

# Every source of app/ but the FLTK ones (window, widgets, fonts, painting) and the
# program's entry, which the executable takes.
file(GLOB app_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
list(FILTER app_srcs EXCLUDE REGEX
  "/(main|automation_registry|color_edit|dialog_fonts|dialog_window|fltk_controls|launcher2_dlg_fltk|fltk_page_painter|skin_button|skin_image_fltk|startup_warmup|transparent_radio|display_scale_start|display_scale|scaled_shape)\\.cpp$")
launcher_windows_library(launcher_app_logic app launcher_service launcher_config launcher_support launcher_platform)
# (launcher_windows_library globs the folder; the list above is what it compiles.)
set_property(TARGET launcher_app_logic PROPERTY SOURCES ${app_srcs})
add_dependencies(launcher_app_logic git_description)

add_library(launcher_win32_ui STATIC
  ${CMAKE_SOURCE_DIR}/app/win32/skin_bitmap.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/win32_controls.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/dialog_window_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/window_dpi.cpp
  ${CMAKE_SOURCE_DIR}/app/display_scale.cpp
  ${CMAKE_SOURCE_DIR}/app/scaled_shape.cpp
  ${CMAKE_SOURCE_DIR}/platform/shape_bitmap.cpp)
target_include_directories(launcher_win32_ui PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(launcher_win32_ui PUBLIC launcher_platform windowscodecs ole32 msimg32 comctl32 gdi32
  user32)

# The dialog's window-system part on Win32, over the two above.
add_library(launcher_app STATIC
  ${CMAKE_SOURCE_DIR}/app/win32/launcher2_dlg_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/automation_server_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/page_painting_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/startup_warmup_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/skin_image_win32.cpp)
target_link_libraries(launcher_app PUBLIC launcher_app_logic launcher_win32_ui ole32 oleaut32 uuid advapi32)
# The dialog's logic calls its window-system part back: the two refer to each other.
target_link_libraries(launcher_app_logic PUBLIC launcher_app)

# A windowed program (no console of its own); --help and --version still write to the
# console it was started from, when there is one.
# The icon (each size from the skin's SVG), the version information and the application
# manifest as resources.
enable_language(RC)
# Who the program's properties and the package's uninstall entry name as its maker.
set(LAUNCHER_COMPANY "Pellanor" CACHE STRING "Company name of the Windows program and package")
string(TIMESTAMP build_year "%Y" UTC)  # SOURCE_DATE_EPOCH when set, for a reproducible build
set(LAUNCHER_COPYRIGHT "© ${build_year} ${LAUNCHER_COMPANY}" CACHE STRING
  "Copyright line of the Windows program's version information")
set(LAUNCHER_ICO ${CMAKE_BINARY_DIR}/generated/pellanor-launcher.ico)
add_custom_command(OUTPUT ${LAUNCHER_ICO}
  COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/svg_to_ico.sh ${CMAKE_SOURCE_DIR}/resources/skin/icon.svg ${LAUNCHER_ICO}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/svg_to_ico.sh ${CMAKE_SOURCE_DIR}/resources/skin/icon.svg
  COMMENT "Making the executable's icon, 16 to 256")
# The application manifest carries the program's version too.
set(LAUNCHER_MANIFEST ${CMAKE_BINARY_DIR}/generated/pellanor-launcher.manifest)
configure_file(${CMAKE_SOURCE_DIR}/app/win32/pellanor-launcher.manifest ${LAUNCHER_MANIFEST} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/app/win32/launcher.rc.in ${CMAKE_BINARY_DIR}/generated/launcher.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/launcher.rc PROPERTIES OBJECT_DEPENDS
  "${LAUNCHER_ICO};${LAUNCHER_MANIFEST}")
add_executable(pellanor-launcher ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_BINARY_DIR}/generated/launcher.rc)
target_link_libraries(pellanor-launcher PRIVATE launcher_app)
set_target_properties(pellanor-launcher PROPERTIES WIN32_EXECUTABLE ON)
# The debugging information goes beside the program (pellanor-launcher.debug), linked to it
# by name: the program that ships stays small.
add_custom_command(TARGET pellanor-launcher POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:pellanor-launcher> pellanor-launcher.debug
  COMMAND ${CMAKE_STRIP} --strip-debug $<TARGET_FILE:pellanor-launcher>
  COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=pellanor-launcher.debug $<TARGET_FILE:pellanor-launcher>
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  VERBATIM)
# Then signed (cmake/windows_signing.cmake): nothing may change the file after that.
include(${CMAKE_CURRENT_LIST_DIR}/windows_signing.cmake)
launcher_sign_target(pellanor-launcher "Installeur Pellanor")

# The program's manifest, icon sizes and version information, read back from the file.
add_test(NAME win32.LauncherResources
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/resources-check.sh $<TARGET_FILE:pellanor-launcher> ${PROJECT_VERSION}
          ${LAUNCHER_COMPANY})

# The launcher's signature as osslsigncode checks it under the build's throw-away anchor, and
# the same file damaged refused.
if(SIGNING_PKI)
  add_test(NAME win32.LauncherSignature
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/signature-check.sh $<TARGET_FILE:pellanor-launcher> ${SIGNING_PKI}/ca.pem)
  # And as the launcher's own installer check takes it: accepted under the build's anchor
  # and publisher only.
  add_test(NAME win32.LauncherPassesItsOwnInstallerCheck
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/launcher-self-check.sh $<TARGET_FILE:pellanor-launcher> ${SIGNING_PKI}
            ${LAUNCHER_PUBLISHER})
  set_tests_properties(win32.LauncherPassesItsOwnInstallerCheck PROPERTIES TIMEOUT 120)
endif()

add_executable(win32_ui_tests ${CMAKE_SOURCE_DIR}/tests/app/win32/win32_controls_test.cpp)
target_link_libraries(win32_ui_tests PRIVATE launcher_win32_ui gtest gtest_main)
# Windows need the test run's private display.
gtest_discover_tests(win32_ui_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  TEST_PREFIX "win32." PROPERTIES TIMEOUT 120)

# One window of the Windows build checked from outside: its X shape and face pixels
# against the skin, by the native pellanor-window-check (built by make windows).
add_executable(win32_skin_probe ${CMAKE_SOURCE_DIR}/tests/app/win32/skin_probe.cpp)
target_link_libraries(win32_skin_probe PRIVATE launcher_win32_ui)
add_test(NAME win32.WindowSeenFromTheXServerHasTheSkinOfTheLinuxBuild
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/app/win32/window-check.sh $<TARGET_FILE:win32_skin_probe>
          ${LAUNCHER_HOST_BUILD}/tools/window_check/pellanor-window-check)
# Alone: another window of the run over it would change what the screen shows.
set_tests_properties(win32.WindowSeenFromTheXServerHasTheSkinOfTheLinuxBuild PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
# The same at 150 and 200 %: the prefix's density changed for new programs, so nothing else
# runs meanwhile.
add_test(NAME win32.WindowAtHighDensityHasTheScaledSkin
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/app/win32/window-check-scaled.sh $<TARGET_FILE:win32_skin_probe>
          ${LAUNCHER_HOST_BUILD}/tools/window_check/pellanor-window-check)
set_tests_properties(win32.WindowAtHighDensityHasTheScaledSkin PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)

# The whole path under Wine, driven from outside with xdotool as a customer would: the
# native stand-in serves the signed Windows demo installer (see tests/win32/end-to-end.sh).
add_executable(win32_quit_listener ${CMAKE_SOURCE_DIR}/tests/win32/quit_listener.cpp)
target_link_libraries(win32_quit_listener PRIVATE launcher_platform)
add_test(NAME win32.EndToEnd
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh run ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# The Windows build's login and finished pages against the Linux build's, on one screen.
add_test(NAME win32.EndToEndPagesAgainstLinux
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh pages ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# An installer that stops half-way: the failure page on both builds, alike.
add_test(NAME win32.EndToEndInstallerStopped
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh stopped ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# One wizard per session: a second start brings the first back and ends.
add_test(NAME win32.EndToEndSecondStart
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh second ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# At 200 % (LogPixels 192): a login to End, the pages against the Linux build's at 2.
add_test(NAME win32.EndToEndAtHighDensity
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh scaled ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD} 192)
# Alone: they share the prefix's application-data folder and the screen. Its probe tells
# the code page each row ran under.
add_executable(win32_code_page ${CMAKE_SOURCE_DIR}/tests/win32/code_page_probe.cpp)
add_test(NAME win32.EndToEndUnicodeFolders
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh unicode ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# The user's proxy wanting a login, and one refusing; alone: the proxy is the whole prefix's.
add_test(NAME win32.EndToEndProxyLogin
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh proxy ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
set_tests_properties(win32.EndToEnd win32.EndToEndPagesAgainstLinux win32.EndToEndInstallerStopped
  win32.EndToEndSecondStart win32.EndToEndUnicodeFolders win32.EndToEndAtHighDensity win32.EndToEndProxyLogin
  PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)

# The automation server under Wine: a normal start writes the user's class entries, then a
# small client creates "Launcher2.Application", closes the dialog (it hides) and lets the
# object go (the launcher ends).
add_executable(win32_automation_client ${CMAKE_SOURCE_DIR}/tests/win32/automation_client.cpp)
target_link_libraries(win32_automation_client PRIVATE ole32 oleaut32 uuid user32)
add_test(NAME win32.AutomationServer
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh automation ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
set_tests_properties(win32.AutomationServer PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The application's shared suites that need no window, over the Windows build of them.
target_sources(win32_shared_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/installer_command_line_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/app/format_text_test.cpp)
target_link_libraries(win32_shared_tests PRIVATE launcher_app)
