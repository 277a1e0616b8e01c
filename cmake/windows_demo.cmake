# The demo installer for Windows: the same program as the native build's (tools/demo_installer/,
# with its Windows window), so the Windows wizard can run end to end under Wine against the
# native stand-in service. It is signed with Authenticode at build time (osslsigncode, as
# the service's real installer is signed) under a throw-away PKI made in this build folder:
# demo/pki/ca.pem and demo/files/_launcher_PellanorAutoInstall.exe, the names of the native
# build.
set(DEMO_INSTALLER_SIGNER ${CMAKE_SOURCE_DIR}/tools/sign_installer/sign-authenticode.sh)

# A program of the GUI subsystem, as the real installer is: started by the wizard, it opens
# no console window.
add_executable(pellanor-demo-installer WIN32 ${CMAKE_SOURCE_DIR}/tools/demo_installer/main.cpp
  ${CMAKE_SOURCE_DIR}/tools/demo_installer/message_window_win32.cpp)
target_link_libraries(pellanor-demo-installer PRIVATE launcher_platform user32)

include(${CMAKE_SOURCE_DIR}/tools/demo_installer/signed_demo.cmake)
demo_installer_signed(pellanor-demo-installer ${DEMO_INSTALLER_SIGNER})

# The Windows tests start the signed installer.
add_dependencies(win32_platform_tests demo-installer-signed)
