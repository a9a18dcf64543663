# Every symbol of ours the dashboard's web engine module leaves to the program must be one the program
# exports; otherwise the module fails to load and the dashboard never shows. Run as
#   cmake -DNM=... -DMODULE=... -DPROGRAM=... -P CheckModuleSymbols.cmake
foreach(input NM MODULE PROGRAM)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "${input} is not set")
  endif()
endforeach()

execute_process(COMMAND "${NM}" -D --undefined-only --format=posix "${MODULE}"
  OUTPUT_VARIABLE needed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
execute_process(COMMAND "${NM}" -D --defined-only --format=posix "${PROGRAM}"
  OUTPUT_VARIABLE exported RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read ${PROGRAM}")
endif()

# Each line: name, type, and more; ours are in the orv namespace.
string(REGEX MATCHALL "[^\n]*3orv[^\n]*" needed "${needed}")
set(missing "")
set(checked 0)
foreach(line IN LISTS needed)
  string(REGEX REPLACE " .*" "" name "${line}")
  math(EXPR checked "${checked} + 1")
  string(FIND "${exported}" "\n${name} " at)
  if(at EQUAL -1)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "the module needs nothing of ours: the check no longer sees its symbols")
endif()
if(missing)
  list(JOIN missing "\n  " shown)
  message(FATAL_ERROR "the program does not export what the module needs:\n  ${shown}")
endif()
message(STATUS "${checked} symbols of the module found in the program")
