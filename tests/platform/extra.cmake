# The code-signature, child-process and named-message tests run the project's own tools (the
# signing tool, the notify tool, the test PKI script) and a probe program that reports how
# it was started.
if(TARGET platform_tests)
  add_executable(platform_child_probe ${CMAKE_CURRENT_LIST_DIR}/child_probe.cpp)
  add_dependencies(platform_tests platform_child_probe pellanor-sign pellanor-notify)
  target_compile_definitions(platform_tests PRIVATE
    CHILD_PROBE="$<TARGET_FILE:platform_child_probe>"
    SIGN_TOOL="$<TARGET_FILE:pellanor-sign>"
    NOTIFY_TOOL="$<TARGET_FILE:pellanor-notify>"
    TEST_PKI_SCRIPT="${CMAKE_SOURCE_DIR}/tools/sign_installer/make-test-pki.sh")
endif()

# The demo installer is checked as the launcher meets it: signed at build time, verified
# against the build's demo CA and started from its sealed copy.
if(TARGET platform_tests AND TARGET demo-installer-signed)
  add_dependencies(platform_tests demo-installer-signed)
endif()

# The desktop's proxy settings are read in a fresh process with the test's environment.
if(TARGET platform_tests)
  add_executable(platform_proxy_probe ${CMAKE_CURRENT_LIST_DIR}/proxy_probe.cpp)
  target_link_libraries(platform_proxy_probe PRIVATE launcher_platform)
  add_dependencies(platform_tests platform_proxy_probe)
  target_compile_definitions(platform_tests PRIVATE PROXY_PROBE="$<TARGET_FILE:platform_proxy_probe>")
endif()
if(TARGET platform_tests AND TARGET pellanor-standin)
  add_dependencies(platform_tests pellanor-standin)
endif()
