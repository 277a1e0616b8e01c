# The tool tests exercise our loopback servers, not the launcher's libraries: link only the
# test kit, libcurl (the client side of the tests) and libcrypto (sealing as a client does).
if(TARGET tools_tests)
  set_property(TARGET tools_tests PROPERTY LINK_LIBRARIES ${TESTKIT} GTest::gtest GTest::gtest_main
    PkgConfig::CURL OpenSSL::Crypto Threads::Threads)
  add_dependencies(tools_tests pellanor-standin pellanor-responder)
endif()
# Every test program that uses the test kit may start the stand-in or the responder.
if(TARGET testkit AND TARGET pellanor-standin AND TARGET pellanor-responder)
  add_dependencies(testkit pellanor-standin pellanor-responder)
endif()
