# Authenticode signing of the Windows program and package with osslsigncode.
#
# A shop names its code-signing certificate and key, either as one PKCS#12 file
# (LAUNCHER_SIGN_PKCS12) or as a private key and its certificate with the chain
# (LAUNCHER_SIGN_KEY, LAUNCHER_SIGN_CERTS, PEM or DER). A key under a password names a file
# holding it (LAUNCHER_SIGN_PASSWORD_FILE): the password itself is never a cache value. With
# LAUNCHER_SIGN_TIMESTAMP_URL (an RFC 3161 time-stamp server) the signature outlives the
# certificate. A build that names no certificate signs with a throw-away one made in its own
# folder (signing/pki, its anchor signing/pki/ca.pem), as the tests need: that one is trusted
# by nobody and is not for customers.
set(LAUNCHER_SIGN_PKCS12 "" CACHE FILEPATH "PKCS#12 file with the code-signing certificate and key")
set(LAUNCHER_SIGN_KEY "" CACHE FILEPATH "Private key of the code-signing certificate (with LAUNCHER_SIGN_CERTS)")
set(LAUNCHER_SIGN_CERTS "" CACHE FILEPATH "Code-signing certificate and its chain, PEM (with LAUNCHER_SIGN_KEY)")
set(LAUNCHER_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of the key or PKCS#12 file")
set(LAUNCHER_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server for the signatures")

find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "osslsigncode not found: the Windows program is signed with it "
                      "(scripts/install-deps --windows installs it)")
endif()

foreach(var LAUNCHER_SIGN_PKCS12 LAUNCHER_SIGN_KEY LAUNCHER_SIGN_CERTS LAUNCHER_SIGN_PASSWORD_FILE)
  if(${var} AND NOT EXISTS "${${var}}")
    message(FATAL_ERROR "${var} names ${${var}}, which does not exist")
  endif()
endforeach()
if(LAUNCHER_SIGN_PKCS12 AND (LAUNCHER_SIGN_KEY OR LAUNCHER_SIGN_CERTS))
  message(FATAL_ERROR "Name the signer either as LAUNCHER_SIGN_PKCS12 or as LAUNCHER_SIGN_KEY and "
                      "LAUNCHER_SIGN_CERTS, not both")
endif()
if((LAUNCHER_SIGN_KEY AND NOT LAUNCHER_SIGN_CERTS) OR (LAUNCHER_SIGN_CERTS AND NOT LAUNCHER_SIGN_KEY))
  message(FATAL_ERROR "LAUNCHER_SIGN_KEY and LAUNCHER_SIGN_CERTS go together")
endif()
if(LAUNCHER_SIGN_TIMESTAMP_URL AND NOT LAUNCHER_SIGN_TIMESTAMP_URL MATCHES "^https?://[^ ]+$")
  message(FATAL_ERROR "LAUNCHER_SIGN_TIMESTAMP_URL must be an http:// or https:// address")
endif()

set(SIGNING_DEPENDS "")
if(LAUNCHER_SIGN_PKCS12)
  set(SIGNER_OPTIONS -pkcs12 ${LAUNCHER_SIGN_PKCS12})
  set(SIGNING_DEPENDS ${LAUNCHER_SIGN_PKCS12})
elseif(LAUNCHER_SIGN_KEY)
  set(SIGNER_OPTIONS -certs ${LAUNCHER_SIGN_CERTS} -key ${LAUNCHER_SIGN_KEY})
  set(SIGNING_DEPENDS ${LAUNCHER_SIGN_CERTS} ${LAUNCHER_SIGN_KEY})
else()
  set(SIGNING_PKI ${CMAKE_BINARY_DIR}/signing/pki)
  add_custom_command(OUTPUT ${SIGNING_PKI}/publisher.pem ${SIGNING_PKI}/publisher.key ${SIGNING_PKI}/ca.pem
    COMMAND bash ${CMAKE_SOURCE_DIR}/tools/sign_installer/make-test-pki.sh ${SIGNING_PKI} ${LAUNCHER_PUBLISHER}
            >/dev/null 2>&1
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/sign_installer/make-test-pki.sh
    COMMENT "Making the throw-away code-signing certificate of this build")
  add_custom_target(signing_certificate DEPENDS ${SIGNING_PKI}/publisher.pem)
  set(SIGNER_OPTIONS -certs ${SIGNING_PKI}/publisher.pem -key ${SIGNING_PKI}/publisher.key)
  message(STATUS "No code-signing certificate named: signing with a throw-away one (${SIGNING_PKI})")
endif()
if(LAUNCHER_SIGN_PASSWORD_FILE)
  list(APPEND SIGNER_OPTIONS -readpass ${LAUNCHER_SIGN_PASSWORD_FILE})
endif()
if(LAUNCHER_SIGN_TIMESTAMP_URL)
  list(APPEND SIGNER_OPTIONS -ts ${LAUNCHER_SIGN_TIMESTAMP_URL})
endif()

# The command that signs FILE in place, for a rule or a post-build step.
set(SIGN_WINDOWS_FILE bash ${CMAKE_SOURCE_DIR}/cmake/sign_windows_file.sh)

# Signs a target's file as its last build step (after the debugging information was split off).
function(launcher_sign_target target description)
  if(TARGET signing_certificate)
    add_dependencies(${target} signing_certificate)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${SIGN_WINDOWS_FILE} $<TARGET_FILE:${target}> ${description} ${SIGNER_OPTIONS}
    VERBATIM)
endfunction()
