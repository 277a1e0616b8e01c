# A shop's build: the LAUNCHER_* cache variables and their configure-time checks.
#
# Included by the top-level CMakeLists.txt. Also runs on its own, for a quick check of a
# shop's values without configuring a build:
#   cmake -DLAUNCHER_PUBLIC_KEY=... -DLAUNCHER_TRUST_ANCHORS=... -P cmake/shop_settings.cmake
# Every bad value stops with a message that names the variable and what is wrong with it.

set(LAUNCHER_SWITCH_HOST "switch.pellanor.example" CACHE STRING "Default switch host")
set(LAUNCHER_SWITCH_HOST_PATTERN "switch%d.pellanor.example" CACHE STRING "Numbered switch host, one %d")
set(LAUNCHER_LOGISTICS_HOST "logistics.pellanor.example" CACHE STRING "Default logistics host")
set(LAUNCHER_UPDATE_HOST "update.pellanor.example" CACHE STRING "Default update host")
set(LAUNCHER_PUBLIC_KEY "" CACHE STRING "Service RSA modulus, 256 hex digits (empty: launcher.ini must name one)")
set(LAUNCHER_PUBLISHER "Pellanor Installer" CACHE STRING "Common name the installer's signer must carry")
set(LAUNCHER_TRUST_ANCHORS "" CACHE FILEPATH "PEM file of CA certificates compiled in as trust anchors")
set(LAUNCHER_LOCALISATION_COLUMN "Trevan" CACHE STRING "Column of the localisation table the wizard shows")
set(LAUNCHER_HAS_HOME_AND_FORM OFF CACHE BOOL "The page flow starts with a Home page and a form page")
set(LAUNCHER_AUTH_LOGIN_PASSWORD ON CACHE BOOL "The wizard asks for login and password (off: an access code)")

get_filename_component(_shop_source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

function(_shop_fail variable why)
  message(FATAL_ERROR "${variable}: ${why}")
endfunction()

# The modulus the credentials are sealed with: 256 hexadecimal digits of an odd 1024-bit
# number. Empty means no built-in key.
function(_shop_check_public_key)
  set(key "${LAUNCHER_PUBLIC_KEY}")
  if(key STREQUAL "")
    return()
  endif()
  string(LENGTH "${key}" length)
  if(NOT length EQUAL 256)
    _shop_fail(LAUNCHER_PUBLIC_KEY "must be 256 hexadecimal digits (the 1024-bit RSA modulus), got ${length} characters")
  endif()
  if(NOT key MATCHES "^[0-9A-Fa-f]+$")
    _shop_fail(LAUNCHER_PUBLIC_KEY "must be 256 hexadecimal digits (the 1024-bit RSA modulus), found other characters")
  endif()
  if(NOT key MATCHES "^[89A-Fa-f]" OR NOT key MATCHES "[13579BbDdFf]$")
    _shop_fail(LAUNCHER_PUBLIC_KEY "is not an RSA modulus: a 1024-bit modulus starts with a digit of 8 or more and is odd")
  endif()
endfunction()

# The CA certificates compiled in: a readable PEM file with at least one certificate.
# Empty means none compiled in (launcher.ini "TrustAnchors" must then name a file).
function(_shop_check_trust_anchors)
  set(file "${LAUNCHER_TRUST_ANCHORS}")
  if(file STREQUAL "")
    set(LAUNCHER_TRUST_ANCHORS_PEM "" PARENT_SCOPE)
    return()
  endif()
  if(NOT IS_ABSOLUTE "${file}")
    _shop_fail(LAUNCHER_TRUST_ANCHORS "must be an absolute path, got \"${file}\"")
  endif()
  if(NOT EXISTS "${file}")
    _shop_fail(LAUNCHER_TRUST_ANCHORS "names no file: ${file}")
  endif()
  if(IS_DIRECTORY "${file}")
    _shop_fail(LAUNCHER_TRUST_ANCHORS "names a folder, not a PEM file: ${file}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${file}" OUTPUT_VARIABLE pem ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    _shop_fail(LAUNCHER_TRUST_ANCHORS "cannot be read: ${file}")
  endif()
  if(NOT pem MATCHES "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----")
    _shop_fail(LAUNCHER_TRUST_ANCHORS "holds no PEM certificate: ${file}")
  endif()
  find_program(_shop_openssl openssl)
  if(_shop_openssl)
    execute_process(COMMAND "${_shop_openssl}" x509 -noout -in "${file}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc EQUAL 0)
      _shop_fail(LAUNCHER_TRUST_ANCHORS "its first certificate does not parse: ${file}")
    endif()
  endif()
  set(LAUNCHER_TRUST_ANCHORS_PEM "${pem}" PARENT_SCOPE)
endfunction()

function(_shop_check_texts)
  foreach(variable LAUNCHER_SWITCH_HOST LAUNCHER_LOGISTICS_HOST LAUNCHER_UPDATE_HOST LAUNCHER_SWITCH_HOST_PATTERN
          LAUNCHER_PUBLISHER LAUNCHER_LOCALISATION_COLUMN)
    if("${${variable}}" STREQUAL "")
      _shop_fail(${variable} "must not be empty")
    endif()
    # The values become C string literals.
    if("${${variable}}" MATCHES "[\"\\\\]")
      _shop_fail(${variable} "must hold no double quote or backslash")
    endif()
  endforeach()
  # The column must be one of the localisation table's, or every text would be empty.
  file(STRINGS "${_shop_source_dir}/resources/PellanorLauncher.csv" header LIMIT_COUNT 1)
  # file(STRINGS) escapes the ";" separators; unescaped, the line is a CMake list.
  string(REPLACE "\r" "" header "${header}")
  string(REPLACE "\\;" ";" header "${header}")
  list(FIND header "${LAUNCHER_LOCALISATION_COLUMN}" at)
  if(at LESS 2)
    _shop_fail(LAUNCHER_LOCALISATION_COLUMN "\"${LAUNCHER_LOCALISATION_COLUMN}\" is not a shop column of resources/PellanorLauncher.csv")
  endif()
endfunction()

# The access-code flow has its field on the form page only: without the Home and form pages
# the wizard would show no field at all, and Return would do nothing.
function(_shop_check_flow)
  if(NOT LAUNCHER_AUTH_LOGIN_PASSWORD AND NOT LAUNCHER_HAS_HOME_AND_FORM)
    _shop_fail(LAUNCHER_AUTH_LOGIN_PASSWORD "OFF (an access code) needs LAUNCHER_HAS_HOME_AND_FORM=ON: without the Home and form pages the wizard has no field to type the code into")
  endif()
endfunction()

_shop_check_texts()
_shop_check_public_key()
_shop_check_trust_anchors()
_shop_check_flow()

if(LAUNCHER_HAS_HOME_AND_FORM)
  set(LAUNCHER_HAS_HOME_AND_FORM_VALUE true)
else()
  set(LAUNCHER_HAS_HOME_AND_FORM_VALUE false)
endif()
if(LAUNCHER_AUTH_LOGIN_PASSWORD)
  set(LAUNCHER_AUTH_LOGIN_PASSWORD_VALUE true)
else()
  set(LAUNCHER_AUTH_LOGIN_PASSWORD_VALUE false)
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  message(STATUS "Shop settings usable")
endif()
