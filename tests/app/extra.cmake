# The package test builds the customer's package, a Release build of its own; under the
# sanitizers the plain suite's run of it is enough.
if(TARGET app_tests AND LAUNCHER_SANITIZE)
  target_compile_definitions(app_tests PRIVATE LAUNCHER_SANITIZED)
endif()
# The screen-reader test starts the desktop's accessibility bus itself.
if(TARGET app_tests)
  find_program(AT_SPI_BUS_LAUNCHER at-spi-bus-launcher PATHS /usr/libexec /usr/lib/at-spi2-core NO_CACHE)
  if(NOT AT_SPI_BUS_LAUNCHER)
    set(AT_SPI_BUS_LAUNCHER "")
  endif()
  target_compile_definitions(app_tests PRIVATE AT_SPI_BUS_LAUNCHER="${AT_SPI_BUS_LAUNCHER}")
endif()
