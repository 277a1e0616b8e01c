# The Windows build (cross-compiled with cmake/mingw-w64.cmake): the same shared sources
# over the Windows platform layer in platform/win32/, and its tests under Wine.
#
# Programs that run on the build machine (the resource embedder, the stand-in service the
# transport tests talk to) come from a native build of this tree, LAUNCHER_HOST_BUILD.
set(LAUNCHER_HOST_BUILD "" CACHE PATH "Native build folder of this tree (its resource table and tools)")
if(NOT LAUNCHER_HOST_BUILD OR NOT EXISTS ${LAUNCHER_HOST_BUILD}/generated/resource_table.cpp)
  message(FATAL_ERROR "LAUNCHER_HOST_BUILD must name a native build folder with generated/resource_table.cpp "
                      "(make windows builds one first)")
endif()

add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)

add_library(launcher_resources STATIC ${LAUNCHER_HOST_BUILD}/generated/resource_table.cpp)
target_include_directories(launcher_resources PUBLIC ${CMAKE_SOURCE_DIR})

find_library(GCRYPT_LIB NAMES libgcrypt.a gcrypt REQUIRED)
find_library(GPG_ERROR_LIB NAMES libgpg-error.a gpg-error REQUIRED)

# The platform layer: the shared sources of platform/ and the Windows ones beside them.
file(GLOB win32_platform_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/win32/*.cpp)
add_library(launcher_platform STATIC ${CMAKE_SOURCE_DIR}/platform/resource.cpp
  ${CMAKE_SOURCE_DIR}/platform/command_line_quoting.cpp ${CMAKE_SOURCE_DIR}/platform/signature_trailer.cpp
  ${CMAKE_SOURCE_DIR}/platform/http_target.cpp ${CMAKE_SOURCE_DIR}/platform/hex_text.cpp
  ${CMAKE_SOURCE_DIR}/platform/lock_name.cpp ${CMAKE_SOURCE_DIR}/platform/debug_output_copy.cpp
  ${CMAKE_SOURCE_DIR}/platform/absolute_path.cpp ${CMAKE_SOURCE_DIR}/platform/modulus_fingerprint.cpp
  ${CMAKE_SOURCE_DIR}/platform/proxy_login.cpp ${CMAKE_SOURCE_DIR}/platform/signature_policy.cpp
  ${CMAKE_SOURCE_DIR}/platform/unique_fd.cpp ${CMAKE_SOURCE_DIR}/platform/http_exchange.cpp
  ${CMAKE_SOURCE_DIR}/platform/crypto_shared.cpp
  ${win32_platform_srcs})
# (platform/user_folders.cpp is the Linux form; platform/win32/user_folders.cpp replaces it.)
target_include_directories(launcher_platform PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(launcher_platform PUBLIC launcher_resources ${GCRYPT_LIB} ${GPG_ERROR_LIB}
  bcrypt winhttp crypt32 wintrust ws2_32 user32 shell32 shlwapi ole32 advapi32 windowscodecs)

include(${CMAKE_CURRENT_LIST_DIR}/windows_shared.cmake OPTIONAL)

include(${CMAKE_SOURCE_DIR}/tests/win32/tests.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_app.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_demo.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)
