# The folder set-up resolves the running executable's own folder, so its test runs a small
# probe program copied into each test's own program folder.
if(TARGET config_tests)
  add_executable(config_layout_probe ${CMAKE_CURRENT_LIST_DIR}/layout_probe.cpp)
  target_link_libraries(config_layout_probe PRIVATE launcher_config)
  add_dependencies(config_tests config_layout_probe)
  target_compile_definitions(config_tests PRIVATE LAYOUT_PROBE="$<TARGET_FILE:config_layout_probe>")
endif()

# The replace's last steps fail on request in this program (file_replace_failure_test.cpp).
if(TARGET config_tests)
  target_link_options(config_tests PRIVATE -Wl,--wrap=fsync -Wl,--wrap=rename -Wl,--wrap=renameat2)
endif()
