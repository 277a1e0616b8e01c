# The wizard on Win32: the shared application sources (the dialog's logic, the application
# object, the command line, the run's folders), the window and controls of app/win32/, and
# pellanor-launcher.exe; their tests under Wine.

# Every source of app/ but the FLTK ones (window, widgets, fonts, painting) and the
# program's entry, which the executable takes.
file(GLOB app_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp)
list(FILTER app_srcs EXCLUDE REGEX
  "/(main|color_edit|dialog_fonts|dialog_window|fltk_controls|launcher2_dlg_fltk|page_painting|skin_button|skin_image_fltk|startup_warmup|transparent_radio)\\.cpp$")
launcher_windows_library(launcher_app_logic app launcher_service launcher_config launcher_support launcher_platform)
# (launcher_windows_library globs the folder; the list above is what it compiles.)
set_property(TARGET launcher_app_logic PROPERTY SOURCES ${app_srcs})
add_dependencies(launcher_app_logic git_description)

add_library(launcher_win32_ui STATIC
  ${CMAKE_SOURCE_DIR}/app/win32/skin_bitmap.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/win32_controls.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/dialog_window_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/shape_bitmap.cpp)
target_include_directories(launcher_win32_ui PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(launcher_win32_ui PUBLIC launcher_platform windowscodecs ole32 msimg32 comctl32 gdi32
  user32)

# The dialog's window-system part on Win32, over the two above.
add_library(launcher_app STATIC
  ${CMAKE_SOURCE_DIR}/app/win32/launcher2_dlg_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/page_painting_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/startup_warmup_win32.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/skin_image_win32.cpp)
target_link_libraries(launcher_app PUBLIC launcher_app_logic launcher_win32_ui)
# The dialog's logic calls its window-system part back: the two refer to each other.
target_link_libraries(launcher_app_logic PUBLIC launcher_app)

# A windowed program (no console of its own); --help and --version still write to the
# console it was started from, when there is one.
# The icon (the skin's, from the native build) and the version information as resources.
enable_language(RC)
set(LAUNCHER_ICO ${CMAKE_BINARY_DIR}/generated/pellanor-launcher.ico)
add_custom_command(OUTPUT ${LAUNCHER_ICO}
  COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/png_to_ico.sh ${LAUNCHER_HOST_BUILD}/generated/resources/skin/icon.png
          ${LAUNCHER_ICO}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/png_to_ico.sh ${LAUNCHER_HOST_BUILD}/generated/resources/skin/icon.png
  COMMENT "Making the executable's icon")
configure_file(${CMAKE_SOURCE_DIR}/app/win32/launcher.rc.in ${CMAKE_BINARY_DIR}/generated/launcher.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/launcher.rc PROPERTIES OBJECT_DEPENDS ${LAUNCHER_ICO})
add_executable(pellanor-launcher ${CMAKE_SOURCE_DIR}/app/main.cpp ${CMAKE_BINARY_DIR}/generated/launcher.rc)
target_include_directories(pellanor-launcher PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/include)
target_compile_options(pellanor-launcher PRIVATE -include ${CMAKE_SOURCE_DIR}/platform/win32/posix_facade.h)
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

# The whole path under Wine, driven from outside with xdotool as a customer would: the
# native stand-in serves the signed Windows demo installer (see tests/win32/end-to-end.sh).
add_executable(win32_quit_listener ${CMAKE_SOURCE_DIR}/tests/win32/quit_listener.cpp)
target_link_libraries(win32_quit_listener PRIVATE launcher_platform)
add_test(NAME win32.EndToEnd
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh run ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# The Windows build's login and finished pages against the Linux build's, on one screen.
add_test(NAME win32.EndToEndPagesAgainstLinux
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh pages ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
# Alone: they share the prefix's application-data folder and the screen.
add_test(NAME win32.EndToEndUnicodeFolders
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/end-to-end.sh unicode ${CMAKE_BINARY_DIR} ${LAUNCHER_HOST_BUILD})
set_tests_properties(win32.EndToEnd win32.EndToEndPagesAgainstLinux win32.EndToEndUnicodeFolders PROPERTIES TIMEOUT 240
  RUN_SERIAL TRUE)

# The application's shared suites that need no window, over the Windows build of them.
target_sources(win32_shared_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/app/installer_command_line_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/app/format_text_test.cpp)
target_link_libraries(win32_shared_tests PRIVATE launcher_app)
