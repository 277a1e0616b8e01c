# The shared sources of support/ config/ http/ download/ service/, compiled for Windows; their
# file-system calls go through the platform layer's sys functions (platform/sys.h).
function(launcher_windows_library name folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

launcher_windows_library(launcher_support support launcher_platform)
launcher_windows_library(launcher_config config launcher_support launcher_platform)
launcher_windows_library(launcher_http http launcher_config launcher_support launcher_platform)
launcher_windows_library(launcher_download download launcher_http launcher_config launcher_support)
launcher_windows_library(launcher_service service launcher_download launcher_http launcher_config launcher_support)
