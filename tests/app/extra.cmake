# The package test builds the customer's package, a Release build of its own; under the
# sanitizers the plain suite's run of it is enough.
if(TARGET app_tests AND LAUNCHER_SANITIZE)
  target_compile_definitions(app_tests PRIVATE LAUNCHER_SANITIZED)
endif()

# The wait test reads the pointer's cursor back from the X server (XFixes).
if(TARGET app_tests)
  find_library(XFIXES_LIB Xfixes REQUIRED)
  target_link_libraries(app_tests PRIVATE ${XFIXES_LIB})
endif()

# An installer that cannot load a library: linked against one that is left out of every
# path the loader searches (no run path), so the loader stops it before main.
if(TARGET app_tests)
  add_library(app_vanished_library SHARED ${CMAKE_CURRENT_LIST_DIR}/missing_library/vanished.cpp)
  set_target_properties(app_vanished_library PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/vanished)
  add_executable(app_missing_library_probe ${CMAKE_CURRENT_LIST_DIR}/missing_library/probe.cpp)
  target_link_libraries(app_missing_library_probe PRIVATE app_vanished_library)
  set_target_properties(app_missing_library_probe PROPERTIES SKIP_BUILD_RPATH TRUE)
  add_dependencies(app_tests app_missing_library_probe pellanor-notify pellanor-sign)
  target_compile_definitions(app_tests PRIVATE MISSING_LIBRARY_PROBE="$<TARGET_FILE:app_missing_library_probe>")
endif()

# The screen-reader test starts the desktop's accessibility bus itself.
if(TARGET app_tests)
  find_program(AT_SPI_BUS_LAUNCHER at-spi-bus-launcher PATHS /usr/libexec /usr/lib/at-spi2-core NO_CACHE)
  if(NOT AT_SPI_BUS_LAUNCHER)
    set(AT_SPI_BUS_LAUNCHER "")
  endif()
  target_compile_definitions(app_tests PRIVATE AT_SPI_BUS_LAUNCHER="${AT_SPI_BUS_LAUNCHER}")
endif()
