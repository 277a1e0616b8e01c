# The protocol tests talk to the stand-in service.
if(TARGET service_tests AND TARGET pellanor-standin)
  add_dependencies(service_tests pellanor-standin)
endif()
