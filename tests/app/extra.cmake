# The package test builds the customer's package, a Release build of its own; under the
# sanitizers the plain suite's run of it is enough.
if(TARGET app_tests AND LAUNCHER_SANITIZE)
  target_compile_definitions(app_tests PRIVATE LAUNCHER_SANITIZED)
endif()
