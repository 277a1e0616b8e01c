# The wizard's window and controls on Win32 (app/win32/), and their tests under Wine.

# The dialog's logic (pages, flow, validation, messages, authentication, clean-up) is
# shared with Linux and knows no window system: compiled here so it stays that way. It
# joins the launcher once the layers under it build for Windows too.
add_library(launcher_dialog_logic OBJECT
  ${CMAKE_SOURCE_DIR}/app/launcher2_dlg.cpp
  ${CMAKE_SOURCE_DIR}/app/wizard_pages.cpp
  ${CMAKE_SOURCE_DIR}/app/installer_messages.cpp
  ${CMAKE_SOURCE_DIR}/app/authenticate.cpp
  ${CMAKE_SOURCE_DIR}/app/dialog_skin.cpp
  ${CMAKE_SOURCE_DIR}/app/stock_dialog_font.cpp)
target_include_directories(launcher_dialog_logic PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
add_library(launcher_win32_ui STATIC
  ${CMAKE_SOURCE_DIR}/app/win32/skin_bitmap.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/win32_controls.cpp
  ${CMAKE_SOURCE_DIR}/app/win32/dialog_window_win32.cpp
  ${CMAKE_SOURCE_DIR}/platform/shape_bitmap.cpp)
target_include_directories(launcher_win32_ui PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(launcher_win32_ui PUBLIC launcher_platform windowscodecs ole32 msimg32 comctl32 uxtheme gdi32
  user32)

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
