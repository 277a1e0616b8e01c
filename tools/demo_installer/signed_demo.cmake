# The demo installer signed at build time, for the native and the Windows build alike:
#   demo_installer_signed(PROGRAM_TARGET SIGNER [SIGNER_OPTION...])
# SIGNER signs it on the build machine: pellanor-sign (an appended CMS trailer) in the
# native build, sign-authenticode.sh (Authenticode) in the Windows build; the options go to
# it before the files. The
# throw-away PKI is made in the build folder when it is missing; the CA certificate is
# demo/pki/ca.pem, the signed program demo/files/_launcher_PellanorAutoInstall.exe, made by
# the target demo-installer-signed of the default build. The publisher is LAUNCHER_PUBLISHER.
function(demo_installer_signed program signer)
  set(pki_dir ${CMAKE_BINARY_DIR}/demo/pki)
  set(files_dir ${CMAKE_BINARY_DIR}/demo/files)
  set(signed ${files_dir}/_launcher_PellanorAutoInstall.exe)

  add_custom_command(
    OUTPUT ${pki_dir}/ca.pem ${pki_dir}/publisher.pem ${pki_dir}/publisher.key
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/sign_installer/make-test-pki.sh ${pki_dir} "${LAUNCHER_PUBLISHER}"
    COMMENT "Making the throw-away demo signing PKI"
    VERBATIM)

  add_custom_command(
    OUTPUT ${signed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${files_dir}
    COMMAND ${signer} --cert ${pki_dir}/publisher.pem --key ${pki_dir}/publisher.key ${ARGN}
            $<TARGET_FILE:${program}> ${signed}
    DEPENDS ${program} ${signer} ${pki_dir}/publisher.pem ${pki_dir}/publisher.key
    COMMENT "Signing the demo installer"
    VERBATIM)

  add_custom_target(demo-installer-signed ALL DEPENDS ${signed})
endfunction()
