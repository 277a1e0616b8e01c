# The Windows tests, run under Wine by tests/win32/run-tests.sh (fresh prefix, wineserver
# started first, a private Xvfb, ctest under a time limit).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
enable_testing()

set(WIN32_TESTS ${CMAKE_SOURCE_DIR}/tests/win32)

# The test helpers that have a Windows form.
add_library(win32_testkit STATIC ${WIN32_TESTS}/rsa_test_key.cpp ${CMAKE_SOURCE_DIR}/tests/testkit/rsa_test_key_sealed.cpp)
target_include_directories(win32_testkit PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(win32_testkit PUBLIC launcher_platform gtest)

# Platform tests shared with Linux, and the Windows ones.
file(GLOB win32_test_srcs CONFIGURE_DEPENDS ${WIN32_TESTS}/*_test.cpp)
add_executable(win32_platform_tests ${CMAKE_SOURCE_DIR}/tests/platform/text_codec_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/http_target_test.cpp ${CMAKE_SOURCE_DIR}/tests/platform/absolute_path_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/modulus_fingerprint_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/signature_policy_test.cpp ${win32_test_srcs})
# (launcher_app_logic for the run's temporary folder: the shared app source over sys.)
target_link_libraries(win32_platform_tests PRIVATE win32_testkit launcher_app_logic launcher_support launcher_platform psapi
  gtest gtest_main)
# The child the process tests start: reports the arguments and folder it was given.
add_executable(win32_child_probe ${WIN32_TESTS}/child_probe.cpp)
add_dependencies(win32_platform_tests win32_child_probe)
target_compile_definitions(win32_platform_tests PRIVATE CHILD_PROBE="win32_child_probe.exe")
target_compile_definitions(win32_platform_tests PRIVATE DEMO_INSTALLER="demo/files/_launcher_PellanorAutoInstall.exe")
# Wine runs each test as its own process (about 60 ms warm).
gtest_discover_tests(win32_platform_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  TEST_PREFIX "win32." PROPERTIES TIMEOUT 60 FIXTURES_REQUIRED win32_world)

# The suites that make RSA keys: generating one gathers entropy, which the wineserver does
# not survive in parallel runs, so these run alone.
add_executable(win32_keyed_tests ${CMAKE_SOURCE_DIR}/tests/platform/crypto_test.cpp)
target_link_libraries(win32_keyed_tests PRIVATE win32_testkit launcher_platform gtest gtest_main)
gtest_discover_tests(win32_keyed_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  TEST_PREFIX "win32." PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)

# The servers the transport tests talk to run natively, started and stopped around the
# tests that need them.
add_test(NAME win32.wire_servers_start
  COMMAND bash ${WIN32_TESTS}/wire-fixture.sh start ${LAUNCHER_HOST_BUILD} ${WIN32_TESTS}/wire ${CMAKE_BINARY_DIR})
add_test(NAME win32.wire_servers_stop COMMAND bash ${WIN32_TESTS}/wire-fixture.sh stop ${CMAKE_BINARY_DIR})
set_tests_properties(win32.wire_servers_start PROPERTIES FIXTURES_SETUP win32_world)
set_tests_properties(win32.wire_servers_stop PROPERTIES FIXTURES_CLEANUP win32_world)

# The signed and damaged files of the signature table, made natively before the tests.
add_test(NAME win32.signed_files
  COMMAND bash ${WIN32_TESTS}/make-signed-files.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${LAUNCHER_HOST_BUILD})
set_tests_properties(win32.signed_files PROPERTIES FIXTURES_SETUP win32_world)

# The shared suites that need no test world of their own, over the Windows build of the
# shared sources. (The others build a temporary world with Linux's test kit: processes,
# Xvfb, descriptors; they run on Linux.)
set(win32_shared_suites
  ${CMAKE_SOURCE_DIR}/tests/config/trevan_texts_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/http/reply_lines_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/http/url_canonicalizer_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/service/account_handover_test.cpp)
add_executable(win32_shared_tests ${win32_shared_suites})
target_link_libraries(win32_shared_tests PRIVATE launcher_service win32_testkit gtest gtest_main)
gtest_discover_tests(win32_shared_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
  TEST_PREFIX "win32." PROPERTIES TIMEOUT 120)

# The launcher's installer check from the command line, over the signature table's programs.
add_test(NAME win32.VerifyInstallerPrintsTheVerdict
  COMMAND bash ${WIN32_TESTS}/verify-installer.sh ${CMAKE_BINARY_DIR})
set_tests_properties(win32.VerifyInstallerPrintsTheVerdict PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED win32_world)

# The user's proxy: tinyproxy and a PAC server started natively around the tests, which
# run alone, since the proxy they set is the whole prefix's.
add_test(NAME win32.proxies_start COMMAND bash ${WIN32_TESTS}/proxy-fixture.sh start ${CMAKE_BINARY_DIR})
add_test(NAME win32.proxies_stop COMMAND bash ${WIN32_TESTS}/proxy-fixture.sh stop ${CMAKE_BINARY_DIR})
set_tests_properties(win32.proxies_start PROPERTIES FIXTURES_SETUP win32_world)
set_tests_properties(win32.proxies_stop PROPERTIES FIXTURES_CLEANUP win32_world)
add_executable(win32_proxy_tests ${WIN32_TESTS}/proxy/user_proxy_test.cpp)
target_link_libraries(win32_proxy_tests PRIVATE launcher_platform gtest gtest_main)
gtest_discover_tests(win32_proxy_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "win32."
  PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE FIXTURES_REQUIRED win32_world)
