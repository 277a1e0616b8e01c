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
# The skin test compares the images the build made with the reference images.
if(TARGET tools_tests AND TARGET skin_images)
  add_dependencies(tools_tests skin_images)
endif()
# The skin generator's own pieces are tested in place, and the tool itself run on bad input.
if(TARGET tools_tests AND TARGET skin-build)
  target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/skin_build/skin_list.cpp
    ${CMAKE_SOURCE_DIR}/tools/skin_build/svg_template.cpp)
  target_compile_definitions(tools_tests PRIVATE SKIN_BUILD_TOOL="$<TARGET_FILE:skin-build>")
  add_dependencies(tools_tests skin-build)
endif()
# The page comparison's measure is tested in place.
if(TARGET tools_tests)
  target_sources(tools_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/image_compare/image_difference.cpp)
endif()
