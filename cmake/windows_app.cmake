# The wizard's window and controls on Win32 (app/win32/), and their tests under Wine.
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
