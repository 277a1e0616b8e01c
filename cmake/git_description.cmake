# Writes OUTPUT (a header) with the checkout's git description, "" outside a checkout.
# Run at every build; the header is rewritten only when the description changed, so an
# unchanged checkout recompiles nothing.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" describe --always --dirty --tags
  OUTPUT_VARIABLE description
  ERROR_QUIET
  RESULT_VARIABLE result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT result EQUAL 0)
  set(description "")
endif()
set(text "// Generated at build time: the git description of the checkout, empty outside one.\n#pragma once\n#define LAUNCHER_GIT_DESCRIPTION \"${description}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
