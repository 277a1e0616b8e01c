# The shared sources of support/ config/ http/ download/ service/, compiled for Windows with
# the POSIX facade of the platform layer included ahead of each (see its header).
function(launcher_windows_library name folder)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/platform/win32/include)
  target_compile_options(${name} PRIVATE -include ${CMAKE_SOURCE_DIR}/platform/win32/posix_facade.h)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

launcher_windows_library(launcher_support support launcher_platform)
launcher_windows_library(launcher_config config launcher_support launcher_platform)
launcher_windows_library(launcher_http http launcher_config launcher_support launcher_platform)
launcher_windows_library(launcher_download download launcher_http launcher_config launcher_support)
launcher_windows_library(launcher_service service launcher_download launcher_http launcher_config launcher_support)
