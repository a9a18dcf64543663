# Writes linker options that give a program exactly the shared libraries PROGRAM needs, in its order.
# The linker drops unused libraries by default, so a program that does nothing keeps them only when
# they are named with --no-as-needed; --as-needed is restored for what the compiler adds after them.
#   cmake -DREADELF=... -DPROGRAM=... -DOUTPUT=... -P SharedLibraryOptions.cmake
execute_process(COMMAND "${READELF}" --dynamic "${PROGRAM}"
  OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Could not read the dynamic section of ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" needed_entries "${dynamic_section}")
set(options "-Wl,--no-as-needed")
foreach(entry IN LISTS needed_entries)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${entry}")
  list(APPEND options "-l:${library}")
endforeach()
list(APPEND options "-Wl,--as-needed")
list(JOIN options "\n" text)
file(WRITE "${OUTPUT}" "${text}\n")
