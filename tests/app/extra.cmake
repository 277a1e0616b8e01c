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
